-- The world server's game and gift-code databases. Their tables come with the features
-- that store rows in them. Re-runnable.

CREATE DATABASE IF NOT EXISTS Game CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
CREATE DATABASE IF NOT EXISTS ActiveKeys CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
