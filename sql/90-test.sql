-- Test database of the database layer: fixed sample rows and procedures that exercise every
-- parameter and result type, several result sets, NULLs, refused column types and statement
-- errors. Nothing here is written by the tests, so test processes can share it. Re-runnable.

CREATE DATABASE IF NOT EXISTS gs_test CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE gs_test;

CREATE TABLE IF NOT EXISTS sample (
    id INT NOT NULL,
    name VARCHAR(32) NULL,
    data BLOB NULL,
    big BIGINT NULL,
    ratio FLOAT NULL,
    PRIMARY KEY (id)
) ENGINE = InnoDB;

REPLACE INTO sample (id, name, data, big, ratio) VALUES
    (1, 'first', X'00010203FF', 8589934592, 1.5),
    (2, 'second', X'', -5, -0.25),
    (3, NULL, NULL, NULL, NULL);

DELIMITER //

-- Hands every parameter back as one row with the parameters' own column types.
CREATE OR REPLACE PROCEDURE echoTyped(
    IN pInt INT, IN pBig BIGINT, IN pFloat FLOAT, IN pText VARCHAR(255), IN pBlob BLOB)
BEGIN
    SELECT pInt, pBig, pFloat, pText, pBlob;
END //

-- Two result sets: the rows with names, then the row count and the NULL row.
CREATE OR REPLACE PROCEDURE twoSelects()
BEGIN
    SELECT id, name, data FROM sample WHERE id <= 2 ORDER BY id;
    SELECT id, name, data, big, ratio FROM sample WHERE id = 3;
END //

-- A first result set whose column type the layer refuses (DATETIME), then a readable one.
CREATE OR REPLACE PROCEDURE unreadableThenReadable()
BEGIN
    SELECT NOW() AS now, id FROM sample WHERE id = 1;
    SELECT id, name FROM sample WHERE id = 2;
END //

-- Rows of sample from pFrom on, for result sets of a chosen size.
CREATE OR REPLACE PROCEDURE sampleFrom(IN pFrom INT)
BEGIN
    SELECT id, name FROM sample WHERE id >= pFrom ORDER BY id;
END //

-- Fails as a statement when pValue is negative; otherwise selects it.
CREATE OR REPLACE PROCEDURE failIfNegative(IN pValue INT)
BEGIN
    IF pValue < 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'negative value refused';
    END IF;
    SELECT pValue;
END //

-- The server's id of the calling connection (to find it from another connection).
CREATE OR REPLACE PROCEDURE whoAmI()
BEGIN
    SELECT CAST(CONNECTION_ID() AS SIGNED) AS connectionId;
END //

-- The simplest round trip, for measuring statements per second.
CREATE OR REPLACE PROCEDURE ping(IN pValue INT)
BEGIN
    SELECT pValue;
END //

DELIMITER ;
