-- Game-event log database: one row per operation-log record, written by the log writer
-- through insertLog. Re-runnable.

CREATE DATABASE IF NOT EXISTS gs_log CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE gs_log;

-- Times are seconds since the epoch so that every column stays readable by the server's
-- own result layer (integers, floats, texts and blobs only).
CREATE TABLE IF NOT EXISTS event_log (
    id BIGINT NOT NULL AUTO_INCREMENT,
    logTime BIGINT NOT NULL,
    serverAccountID INT NOT NULL,
    account VARCHAR(64) NOT NULL,
    name VARCHAR(64) NOT NULL,
    level INT NOT NULL,
    vipLevel INT NOT NULL,
    logType INT NOT NULL,
    param0 INT NOT NULL,
    param1 INT NOT NULL,
    param2 INT NOT NULL,
    param3 INT NOT NULL,
    description VARCHAR(512) NOT NULL,
    PRIMARY KEY (id),
    KEY idx_account (account),
    KEY idx_type_time (logType, logTime)
) ENGINE = InnoDB;

DELIMITER //
CREATE OR REPLACE PROCEDURE insertLog(
    IN pServerAccountID INT,
    IN pAccount VARCHAR(64),
    IN pName VARCHAR(64),
    IN pLevel INT,
    IN pVipLevel INT,
    IN pLogType INT,
    IN pParam0 INT,
    IN pParam1 INT,
    IN pParam2 INT,
    IN pParam3 INT,
    IN pDescription VARCHAR(512))
BEGIN
    INSERT INTO event_log (logTime, serverAccountID, account, name, level, vipLevel, logType,
                           param0, param1, param2, param3, description)
    VALUES (UNIX_TIMESTAMP(), pServerAccountID, pAccount, pName, pLevel, pVipLevel, pLogType,
            pParam0, pParam1, pParam2, pParam3, pDescription);
END //
DELIMITER ;
