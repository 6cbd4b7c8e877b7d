-- Gift-code database of the world server: gift codes with their rewards, the gift kinds each
-- account has taken, and the invitation codes of the characters. Re-runnable.
--
-- A code is redeemed once, and an account takes one code of each gift kind: the redemption is
-- one conditional update of the code's row and one insert on the (account, kind) key, in one
-- transaction, so that concurrent redemptions of one code leave exactly one winner.

CREATE DATABASE IF NOT EXISTS `ActiveKeys` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE `ActiveKeys`;

CREATE TABLE IF NOT EXISTS GiftKey (
    code VARCHAR(64) NOT NULL,
    kind INT NOT NULL DEFAULT 0,
    channel INT NOT NULL DEFAULT 0,
    head VARCHAR(255) NOT NULL DEFAULT '',
    body VARCHAR(1024) NOT NULL DEFAULT '',
    resources VARCHAR(1024) NOT NULL DEFAULT '',
    items VARCHAR(1024) NOT NULL DEFAULT '',
    validity INT NOT NULL DEFAULT 604800,
    usedAccount VARCHAR(128) NULL,
    usedServer INT NULL,
    usedTime DATETIME NULL,
    PRIMARY KEY (code)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS GiftKeyUse (
    account VARCHAR(128) NOT NULL,
    kind INT NOT NULL,
    code VARCHAR(64) NOT NULL,
    PRIMARY KEY (account, kind)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS Invitation (
    account VARCHAR(128) NOT NULL,
    code VARCHAR(128) NOT NULL,
    upCode VARCHAR(128) NULL,
    count INT NOT NULL DEFAULT 0,
    extra INT NOT NULL DEFAULT 0,
    PRIMARY KEY (account),
    KEY byCode (code)
) ENGINE = InnoDB;

DELIMITER //

-- Result sets: the result (1 redeemed, 2 no such code, 3 code used, 4 the account has a code
-- of this kind already); an empty set; the player (redeemed only); the reward (redeemed only).
CREATE OR REPLACE PROCEDURE useActiveKey(
    IN pCode VARCHAR(64), IN pServer INT, IN pName VARCHAR(64), IN pUUID VARCHAR(64),
    IN pAccount VARCHAR(128), IN pCreateTime INT)
BEGIN
    DECLARE vKind INT DEFAULT NULL;
    DECLARE vResult INT DEFAULT 0;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    SELECT kind INTO vKind FROM GiftKey WHERE code = pCode FOR UPDATE;
    IF vKind IS NULL THEN
        SET vResult = 2;
    ELSE
        UPDATE GiftKey SET usedAccount = pAccount, usedServer = pServer, usedTime = NOW()
            WHERE code = pCode AND usedAccount IS NULL;
        IF ROW_COUNT() = 0 THEN
            SET vResult = 3;
        ELSE
            INSERT IGNORE INTO GiftKeyUse (account, kind, code) VALUES (pAccount, vKind, pCode);
            IF ROW_COUNT() = 0 THEN
                SET vResult = 4;
            ELSE
                SET vResult = 1;
            END IF;
        END IF;
    END IF;
    IF vResult = 1 THEN
        COMMIT;
    ELSE
        ROLLBACK;
    END IF;
    SELECT vResult;
    SELECT 0 FROM DUAL WHERE FALSE;
    SELECT pName, pUUID FROM DUAL WHERE vResult = 1;
    SELECT channel, head, body, resources, items, validity FROM GiftKey
        WHERE code = pCode AND vResult = 1;
END //

CREATE OR REPLACE PROCEDURE createInvitationCode(IN pAccount VARCHAR(128), IN pCode VARCHAR(128))
BEGIN
    INSERT IGNORE INTO Invitation (account, code) VALUES (pAccount, pCode);
END //

-- The character of myCode was invited by upCode: once per character, counted for the inviter.
CREATE OR REPLACE PROCEDURE commitInvitation(IN pMyCode VARCHAR(128), IN pUpCode VARCHAR(128))
BEGIN
    DECLARE vChanged INT DEFAULT 0;
    START TRANSACTION;
    UPDATE Invitation SET upCode = pUpCode
        WHERE code = pMyCode AND upCode IS NULL AND pUpCode <> pMyCode
          AND EXISTS (SELECT 1 FROM (SELECT code FROM Invitation WHERE code = pUpCode) AS up);
    SET vChanged = ROW_COUNT();
    IF vChanged > 0 THEN
        UPDATE Invitation SET count = count + 1 WHERE code = pUpCode;
    END IF;
    COMMIT;
    SELECT vChanged;
END //

CREATE OR REPLACE PROCEDURE countInvitation(IN pAccount VARCHAR(128))
BEGIN
    SELECT account, count, extra FROM Invitation WHERE account = pAccount;
END //

CREATE OR REPLACE PROCEDURE checkInvitation(IN pCode VARCHAR(128))
BEGIN
    SELECT account, code, 1 FROM Invitation WHERE code = pCode;
END //

DELIMITER ;
