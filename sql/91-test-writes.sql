-- Tables and procedures that tests write to, for checking that a statement is applied
-- exactly once when its connection is killed under it. Each test writes rows under a tag of
-- its own, so test processes can share them. Re-runnable.

CREATE DATABASE IF NOT EXISTS gs_test CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE gs_test;

-- One row per applied insert; no unique key, so that a second run shows as a second row.
CREATE TABLE IF NOT EXISTS applied (
    id BIGINT NOT NULL AUTO_INCREMENT,
    tag VARCHAR(64) NOT NULL,
    seq INT NOT NULL,
    PRIMARY KEY (id),
    KEY idx_tag (tag, seq)
) ENGINE = InnoDB;

-- One row per tag that counts how often an upsert ran.
CREATE TABLE IF NOT EXISTS upserted (
    tag VARCHAR(64) NOT NULL,
    runs INT NOT NULL,
    PRIMARY KEY (tag)
) ENGINE = InnoDB;

DELIMITER //

-- Inserts a row (committed at once) and then sleeps, so that the connection can be killed
-- from outside once the row is visible and before the call answers.
CREATE OR REPLACE PROCEDURE insertThenSleep(IN pTag VARCHAR(64), IN pSeconds DOUBLE)
BEGIN
    INSERT INTO applied (tag, seq) VALUES (pTag, 0);
    DO SLEEP(pSeconds);
END //

-- Counts a run of the tag; sleeps on the first run only, so that a run again after a kill
-- answers at once.
CREATE OR REPLACE PROCEDURE upsertThenSleep(IN pTag VARCHAR(64), IN pSeconds DOUBLE)
BEGIN
    INSERT INTO upserted (tag, runs) VALUES (pTag, 1) ON DUPLICATE KEY UPDATE runs = runs + 1;
    IF (SELECT runs FROM upserted WHERE tag = pTag) = 1 THEN
        DO SLEEP(pSeconds);
    END IF;
END //

DELIMITER ;
