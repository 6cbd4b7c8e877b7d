-- Game database of the world server: players with their roles, pets, items and buy counts,
-- arena ranks, friends, guilds, server-wide data and mail. Re-runnable.
--
-- Every column the server reads back is NOT NULL and of a kind its readers take: INT for
-- numbers, VARCHAR for texts (a TEXT column would arrive as a blob), MEDIUMBLOB for script
-- state (up to 2 MiB of pickled data). Names, accounts and UUIDs compare byte for byte, as the
-- server's own maps do, so every text uses the binary collation. Saves are upserts on the
-- identity of their row.

CREATE DATABASE IF NOT EXISTS `Game` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
USE `Game`;

CREATE TABLE IF NOT EXISTS Player (
    uuid VARCHAR(64) NOT NULL,
    serverID INT NOT NULL,
    oldServerID INT NOT NULL,
    account VARCHAR(64) NOT NULL,
    name VARCHAR(64) NOT NULL,
    guildName VARCHAR(64) NOT NULL,
    channel INT NOT NULL,
    icon INT NOT NULL,
    vitality INT NOT NULL,
    vigor INT NOT NULL,
    experience INT NOT NULL,
    level INT NOT NULL,
    vipLevel INT NOT NULL,
    bagSize INT NOT NULL,
    money INT NOT NULL,
    goldMoney INT NOT NULL,
    goldMoneyPurchased INT NOT NULL,
    energy INT NOT NULL,
    spar INT NOT NULL,
    createTime INT NOT NULL,
    loginTime INT NOT NULL,
    logoutTime INT NOT NULL,
    playedTime INT NOT NULL,
    sceneID INT NOT NULL,
    battleID INT NOT NULL,
    arenaPoint INT NOT NULL,
    bossPoint INT NOT NULL,
    forbiddenLogin INT NOT NULL,
    forbiddenChat INT NOT NULL,
    randomCount VARCHAR(2048) NOT NULL,
    randomCD VARCHAR(2048) NOT NULL,
    pythonData MEDIUMBLOB NOT NULL,
    PRIMARY KEY (uuid),
    UNIQUE KEY uk_server_name (serverID, name),
    KEY idx_account (account)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS BuyNum (
    uuid VARCHAR(64) NOT NULL,
    buyType INT NOT NULL,
    value INT NOT NULL,
    PRIMARY KEY (uuid, buyType)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS Role (
    uuid VARCHAR(64) NOT NULL,
    playerUUID VARCHAR(64) NOT NULL,
    roleID INT NOT NULL,
    roleJob INT NOT NULL,
    level INT NOT NULL,
    lifeLv INT NOT NULL,
    attackLv INT NOT NULL,
    defenceLv INT NOT NULL,
    criticalLv INT NOT NULL,
    anticriticalLv INT NOT NULL,
    hitLv INT NOT NULL,
    dodgeLv INT NOT NULL,
    lifeExp INT NOT NULL,
    attackExp INT NOT NULL,
    defenceExp INT NOT NULL,
    criticalExp INT NOT NULL,
    anticriticalExp INT NOT NULL,
    hitExp INT NOT NULL,
    dodgeExp INT NOT NULL,
    skills VARCHAR(4096) NOT NULL,
    talents VARCHAR(4096) NOT NULL,
    casketInfo VARCHAR(4096) NOT NULL,
    pythonData MEDIUMBLOB NOT NULL,
    PRIMARY KEY (uuid),
    KEY idx_player (playerUUID)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS Pet (
    uuid VARCHAR(64) NOT NULL,
    playerUUID VARCHAR(64) NOT NULL,
    petID INT NOT NULL,
    stage INT NOT NULL,
    petOrder INT NOT NULL,
    talents VARCHAR(4096) NOT NULL,
    pythonData MEDIUMBLOB NOT NULL,
    PRIMARY KEY (uuid),
    KEY idx_player (playerUUID)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS Item (
    UUID VARCHAR(64) NOT NULL,
    roleUUID VARCHAR(64) NOT NULL,
    playerUUID VARCHAR(64) NOT NULL,
    itemType INT NOT NULL,
    itemID INT NOT NULL,
    itemNum INT NOT NULL,
    itemAvailableTime INT NOT NULL,
    itemStatus INT NOT NULL,
    itemPosition INT NOT NULL,
    itemQuality INT NOT NULL,
    itemSpar INT NOT NULL,
    itemSuitID INT NOT NULL,
    itemSpecialID INT NOT NULL,
    itemAttrStr VARCHAR(4096) NOT NULL,
    pythonData MEDIUMBLOB NOT NULL,
    PRIMARY KEY (UUID),
    KEY idx_player (playerUUID)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS ArenaInfo (
    serverID INT NOT NULL,
    `rank` INT NOT NULL,
    uuid VARCHAR(64) NOT NULL,
    account VARCHAR(64) NOT NULL,
    name VARCHAR(64) NOT NULL,
    robot INT NOT NULL,
    level INT NOT NULL,
    icon INT NOT NULL,
    battlePoint INT NOT NULL,
    vip INT NOT NULL,
    PRIMARY KEY (serverID, `rank`)
) ENGINE = InnoDB;

-- One row per direction: `name` has `otherName` as a friend.
CREATE TABLE IF NOT EXISTS Friend (
    serverID INT NOT NULL,
    uuid VARCHAR(64) NOT NULL,
    name VARCHAR(64) NOT NULL,
    otherUUID VARCHAR(64) NOT NULL,
    otherName VARCHAR(64) NOT NULL,
    PRIMARY KEY (serverID, name, otherName)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS Guild (
    serverID INT NOT NULL,
    name VARCHAR(64) NOT NULL,
    masterName VARCHAR(64) NOT NULL,
    level INT NOT NULL,
    experience INT NOT NULL,
    announcement VARCHAR(1024) NOT NULL,
    guildmoney INT NOT NULL,
    activetimed INT NOT NULL,
    battle INT NOT NULL,
    battleAuc INT NOT NULL,
    pythonData MEDIUMBLOB NOT NULL,
    PRIMARY KEY (serverID, name)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS GuildMember (
    serverID INT NOT NULL,
    name VARCHAR(64) NOT NULL,
    guildName VARCHAR(64) NOT NULL,
    post INT NOT NULL,
    level INT NOT NULL,
    vipLevel INT NOT NULL,
    Icon INT NOT NULL,
    meritorious INT NOT NULL,
    mTotalmeritorious INT NOT NULL,
    joinTime INT NOT NULL,
    logoutTime INT NOT NULL,
    gotReward INT NOT NULL,
    gotRewardTime INT NOT NULL,
    pythonData MEDIUMBLOB NOT NULL,
    PRIMARY KEY (serverID, name)
) ENGINE = InnoDB;

-- Events load oldest first: `seq` keeps the order of first insertion, and an update of an
-- event keeps its place (an upsert, never a delete and insert).
CREATE TABLE IF NOT EXISTS GuildEvent (
    seq BIGINT NOT NULL AUTO_INCREMENT,
    serverID INT NOT NULL,
    uuid VARCHAR(64) NOT NULL,
    guildName VARCHAR(64) NOT NULL,
    account VARCHAR(64) NOT NULL,
    name VARCHAR(64) NOT NULL,
    level INT NOT NULL,
    vipLevel INT NOT NULL,
    job INT NOT NULL,
    eventType INT NOT NULL,
    param0 INT NOT NULL,
    param1 INT NOT NULL,
    param2 INT NOT NULL,
    paramDescription VARCHAR(512) NOT NULL,
    PRIMARY KEY (seq),
    UNIQUE KEY uk_event (serverID, uuid)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS GuildApplication (
    serverID INT NOT NULL,
    guildName VARCHAR(64) NOT NULL,
    name VARCHAR(64) NOT NULL,
    level INT NOT NULL,
    vipLevel INT NOT NULL,
    job INT NOT NULL,
    Icon INT NOT NULL,
    applyTime INT NOT NULL,
    message VARCHAR(512) NOT NULL,
    PRIMARY KEY (serverID, guildName, name)
) ENGINE = InnoDB;

-- Server-wide values kept by key.
CREATE TABLE IF NOT EXISTS GlobalData (
    serverID INT NOT NULL,
    dataKey INT NOT NULL,
    intValue INT NOT NULL,
    textValue VARCHAR(1024) NOT NULL,
    data MEDIUMBLOB NOT NULL,
    PRIMARY KEY (serverID, dataKey)
) ENGINE = InnoDB;

-- Mail. A mail to one receiver carries its own read flag (1 new, 0 read); a mail to every
-- player of a server (toAll 1) is one row, and each receiver's read and deleted marks are
-- rows of MailMark. validTime is an end time in seconds since the epoch, 0 for never.
CREATE TABLE IF NOT EXISTS Mail (
    id INT NOT NULL AUTO_INCREMENT,
    serverID INT NOT NULL,
    toAll INT NOT NULL,
    readFlag INT NOT NULL,
    createTime INT NOT NULL,
    validTime INT NOT NULL,
    senderUUID VARCHAR(64) NOT NULL,
    senderName VARCHAR(64) NOT NULL,
    recverUUID VARCHAR(64) NOT NULL,
    recverName VARCHAR(64) NOT NULL,
    head VARCHAR(256) NOT NULL,
    body VARCHAR(4096) NOT NULL,
    resources VARCHAR(1024) NOT NULL,
    items VARCHAR(1024) NOT NULL,
    PRIMARY KEY (id),
    KEY idx_recver (recverUUID),
    KEY idx_server_all (serverID, toAll)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS MailMark (
    mailID INT NOT NULL,
    recverUUID VARCHAR(64) NOT NULL,
    readFlag INT NOT NULL,
    deleted INT NOT NULL,
    PRIMARY KEY (mailID, recverUUID)
) ENGINE = InnoDB;

DELIMITER //

-- Accounts and names -------------------------------------------------------------------------

CREATE OR REPLACE PROCEDURE loadAccAndName(IN pServerID INT)
BEGIN
    SELECT uuid, account, name, oldServerID FROM Player WHERE serverID = pServerID
    ORDER BY account, oldServerID;
END //

-- Players ------------------------------------------------------------------------------------

-- Answers a status (BIGINT 1 when found, 0 otherwise); when found, the player row, its roles,
-- pets, items and buy counts follow.
CREATE OR REPLACE PROCEDURE loadPlayer(IN pServerID INT, IN pName VARCHAR(255))
BEGIN
    DECLARE vUUID VARCHAR(64) DEFAULT NULL;
    DECLARE vHasData BIGINT DEFAULT 0;
    SELECT uuid INTO vUUID FROM Player WHERE serverID = pServerID AND name = pName;
    IF vUUID IS NOT NULL THEN
        SET vHasData = 1;
    END IF;
    SELECT vHasData AS hasData;
    IF vUUID IS NOT NULL THEN
        SELECT uuid, serverID, oldServerID, account, name, guildName, channel, icon, vitality,
               vigor, experience, level, vipLevel, bagSize, money, goldMoney,
               goldMoneyPurchased, energy, spar, createTime, loginTime, logoutTime, playedTime,
               sceneID, battleID, arenaPoint, bossPoint, forbiddenLogin, forbiddenChat,
               randomCount, randomCD, pythonData
        FROM Player WHERE uuid = vUUID;
        SELECT uuid, playerUUID, roleID, roleJob, level, lifeLv, attackLv, defenceLv,
               criticalLv, anticriticalLv, hitLv, dodgeLv, lifeExp, attackExp, defenceExp,
               criticalExp, anticriticalExp, hitExp, dodgeExp, skills, talents, casketInfo,
               pythonData
        FROM Role WHERE playerUUID = vUUID ORDER BY roleID, uuid;
        SELECT uuid, playerUUID, petID, stage, petOrder, talents, pythonData
        FROM Pet WHERE playerUUID = vUUID ORDER BY petID, uuid;
        SELECT UUID, roleUUID, playerUUID, itemType, itemID, itemNum, itemAvailableTime,
               itemStatus, itemPosition, itemQuality, itemSpar, itemSuitID, itemSpecialID,
               itemAttrStr, pythonData
        FROM Item WHERE playerUUID = vUUID ORDER BY itemStatus, itemPosition, UUID;
        SELECT uuid, buyType, value FROM BuyNum WHERE uuid = vUUID ORDER BY buyType;
    END IF;
END //

CREATE OR REPLACE PROCEDURE savePlayerData(
    IN pUUID VARCHAR(64), IN pServerID INT, IN pOldServerID INT, IN pAccount VARCHAR(64),
    IN pName VARCHAR(64), IN pGuildName VARCHAR(64), IN pChannel INT, IN pIcon INT,
    IN pVitality INT, IN pVigor INT, IN pExperience INT, IN pLevel INT, IN pVipLevel INT,
    IN pBagSize INT, IN pMoney INT, IN pGoldMoney INT, IN pGoldMoneyPurchased INT,
    IN pEnergy INT, IN pSpar INT, IN pCreateTime INT, IN pLoginTime INT, IN pLogoutTime INT,
    IN pPlayedTime INT, IN pSceneID INT, IN pBattleID INT, IN pArenaPoint INT,
    IN pBossPoint INT, IN pForbiddenLogin INT, IN pForbiddenChat INT,
    IN pRandomCount VARCHAR(2048), IN pRandomCD VARCHAR(2048), IN pPythonData MEDIUMBLOB)
BEGIN
    -- An empty script state never replaces a stored one: a pickle is never empty, so an
    -- empty blob means the state could not be produced.
    INSERT INTO Player VALUES (pUUID, pServerID, pOldServerID, pAccount, pName, pGuildName,
        pChannel, pIcon, pVitality, pVigor, pExperience, pLevel, pVipLevel, pBagSize, pMoney,
        pGoldMoney, pGoldMoneyPurchased, pEnergy, pSpar, pCreateTime, pLoginTime, pLogoutTime,
        pPlayedTime, pSceneID, pBattleID, pArenaPoint, pBossPoint, pForbiddenLogin,
        pForbiddenChat, pRandomCount, pRandomCD, pPythonData)
    ON DUPLICATE KEY UPDATE serverID = pServerID, oldServerID = pOldServerID,
        account = pAccount, name = pName, guildName = pGuildName, channel = pChannel,
        icon = pIcon, vitality = pVitality, vigor = pVigor, experience = pExperience,
        level = pLevel, vipLevel = pVipLevel, bagSize = pBagSize, money = pMoney,
        goldMoney = pGoldMoney, goldMoneyPurchased = pGoldMoneyPurchased, energy = pEnergy,
        spar = pSpar, createTime = pCreateTime, loginTime = pLoginTime,
        logoutTime = pLogoutTime, playedTime = pPlayedTime, sceneID = pSceneID,
        battleID = pBattleID, arenaPoint = pArenaPoint, bossPoint = pBossPoint,
        forbiddenLogin = pForbiddenLogin, forbiddenChat = pForbiddenChat,
        randomCount = pRandomCount, randomCD = pRandomCD,
        pythonData = IF(LENGTH(pPythonData) = 0, pythonData, pPythonData);
END //

CREATE OR REPLACE PROCEDURE saveBuyNum(IN pUUID VARCHAR(64), IN pBuyType INT, IN pValue INT)
BEGIN
    INSERT INTO BuyNum VALUES (pUUID, pBuyType, pValue)
    ON DUPLICATE KEY UPDATE value = pValue;
END //

CREATE OR REPLACE PROCEDURE saveRoleData(
    IN pUUID VARCHAR(64), IN pPlayerUUID VARCHAR(64), IN pRoleID INT, IN pRoleJob INT,
    IN pLevel INT, IN pLifeLv INT, IN pAttackLv INT, IN pDefenceLv INT, IN pCriticalLv INT,
    IN pAnticriticalLv INT, IN pHitLv INT, IN pDodgeLv INT, IN pLifeExp INT,
    IN pAttackExp INT, IN pDefenceExp INT, IN pCriticalExp INT, IN pAnticriticalExp INT,
    IN pHitExp INT, IN pDodgeExp INT, IN pSkills VARCHAR(4096), IN pTalents VARCHAR(4096),
    IN pCasketInfo VARCHAR(4096), IN pPythonData MEDIUMBLOB)
BEGIN
    INSERT INTO Role VALUES (pUUID, pPlayerUUID, pRoleID, pRoleJob, pLevel, pLifeLv,
        pAttackLv, pDefenceLv, pCriticalLv, pAnticriticalLv, pHitLv, pDodgeLv, pLifeExp,
        pAttackExp, pDefenceExp, pCriticalExp, pAnticriticalExp, pHitExp, pDodgeExp, pSkills,
        pTalents, pCasketInfo, pPythonData)
    ON DUPLICATE KEY UPDATE playerUUID = pPlayerUUID, roleID = pRoleID, roleJob = pRoleJob,
        level = pLevel, lifeLv = pLifeLv, attackLv = pAttackLv, defenceLv = pDefenceLv,
        criticalLv = pCriticalLv, anticriticalLv = pAnticriticalLv, hitLv = pHitLv,
        dodgeLv = pDodgeLv, lifeExp = pLifeExp, attackExp = pAttackExp,
        defenceExp = pDefenceExp, criticalExp = pCriticalExp,
        anticriticalExp = pAnticriticalExp, hitExp = pHitExp, dodgeExp = pDodgeExp,
        skills = pSkills, talents = pTalents, casketInfo = pCasketInfo,
        pythonData = IF(LENGTH(pPythonData) = 0, pythonData, pPythonData);
END //

CREATE OR REPLACE PROCEDURE savePetData(
    IN pUUID VARCHAR(64), IN pPlayerUUID VARCHAR(64), IN pPetID INT, IN pStage INT,
    IN pOrder INT, IN pTalents VARCHAR(4096), IN pPythonData MEDIUMBLOB)
BEGIN
    INSERT INTO Pet VALUES (pUUID, pPlayerUUID, pPetID, pStage, pOrder, pTalents, pPythonData)
    ON DUPLICATE KEY UPDATE playerUUID = pPlayerUUID, petID = pPetID, stage = pStage,
        petOrder = pOrder, talents = pTalents,
        pythonData = IF(LENGTH(pPythonData) = 0, pythonData, pPythonData);
END //

CREATE OR REPLACE PROCEDURE saveItemData(
    IN pUUID VARCHAR(64), IN pRoleUUID VARCHAR(64), IN pPlayerUUID VARCHAR(64),
    IN pItemType INT, IN pItemID INT, IN pItemNum INT, IN pItemAvailableTime INT,
    IN pItemStatus INT, IN pItemPosition INT, IN pItemQuality INT, IN pItemSpar INT,
    IN pItemSuitID INT, IN pItemSpecialID INT, IN pItemAttrStr VARCHAR(4096),
    IN pPythonData MEDIUMBLOB)
BEGIN
    INSERT INTO Item VALUES (pUUID, pRoleUUID, pPlayerUUID, pItemType, pItemID, pItemNum,
        pItemAvailableTime, pItemStatus, pItemPosition, pItemQuality, pItemSpar, pItemSuitID,
        pItemSpecialID, pItemAttrStr, pPythonData)
    ON DUPLICATE KEY UPDATE roleUUID = pRoleUUID, playerUUID = pPlayerUUID,
        itemType = pItemType, itemID = pItemID, itemNum = pItemNum,
        itemAvailableTime = pItemAvailableTime, itemStatus = pItemStatus,
        itemPosition = pItemPosition, itemQuality = pItemQuality, itemSpar = pItemSpar,
        itemSuitID = pItemSuitID, itemSpecialID = pItemSpecialID, itemAttrStr = pItemAttrStr,
        pythonData = IF(LENGTH(pPythonData) = 0, pythonData, pPythonData);
END //

-- Arena --------------------------------------------------------------------------------------

CREATE OR REPLACE PROCEDURE saveArenaInfoData(
    IN pServerID INT, IN pRank INT, IN pUUID VARCHAR(64), IN pAccount VARCHAR(64),
    IN pName VARCHAR(64), IN pRobot INT, IN pLevel INT, IN pIcon INT, IN pBattlePoint INT,
    IN pVip INT)
BEGIN
    INSERT INTO ArenaInfo VALUES (pServerID, pRank, pUUID, pAccount, pName, pRobot, pLevel,
        pIcon, pBattlePoint, pVip)
    ON DUPLICATE KEY UPDATE uuid = pUUID, account = pAccount, name = pName, robot = pRobot,
        level = pLevel, icon = pIcon, battlePoint = pBattlePoint, vip = pVip;
END //

CREATE OR REPLACE PROCEDURE loadAllArenaData(IN pServerID INT)
BEGIN
    SELECT serverID, `rank`, uuid, account, name, robot, level, icon, battlePoint, vip
    FROM ArenaInfo WHERE serverID = pServerID ORDER BY `rank`;
END //

-- Writes two places of the ladder in one transaction: a swap of their occupants is stored
-- whole or not at all, so that no player is left at two places or at none.
CREATE OR REPLACE PROCEDURE switchArenaRank(IN pServerID INT,
    IN pRank INT, IN pUUID VARCHAR(64), IN pAccount VARCHAR(64), IN pName VARCHAR(64),
    IN pRobot INT, IN pLevel INT, IN pIcon INT, IN pBattlePoint INT, IN pVip INT,
    IN pOtherRank INT, IN pOtherUUID VARCHAR(64), IN pOtherAccount VARCHAR(64),
    IN pOtherName VARCHAR(64), IN pOtherRobot INT, IN pOtherLevel INT, IN pOtherIcon INT,
    IN pOtherBattlePoint INT, IN pOtherVip INT)
BEGIN
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    INSERT INTO ArenaInfo VALUES (pServerID, pRank, pUUID, pAccount, pName, pRobot, pLevel,
        pIcon, pBattlePoint, pVip)
    ON DUPLICATE KEY UPDATE uuid = pUUID, account = pAccount, name = pName, robot = pRobot,
        level = pLevel, icon = pIcon, battlePoint = pBattlePoint, vip = pVip;
    INSERT INTO ArenaInfo VALUES (pServerID, pOtherRank, pOtherUUID, pOtherAccount,
        pOtherName, pOtherRobot, pOtherLevel, pOtherIcon, pOtherBattlePoint, pOtherVip)
    ON DUPLICATE KEY UPDATE uuid = pOtherUUID, account = pOtherAccount, name = pOtherName,
        robot = pOtherRobot, level = pOtherLevel, icon = pOtherIcon,
        battlePoint = pOtherBattlePoint, vip = pOtherVip;
    COMMIT;
END //

-- Friends ------------------------------------------------------------------------------------

CREATE OR REPLACE PROCEDURE addFriend(IN pServerID INT, IN pUUID VARCHAR(64),
    IN pName VARCHAR(64), IN pOtherUUID VARCHAR(64), IN pOtherName VARCHAR(64))
BEGIN
    INSERT INTO Friend VALUES (pServerID, pUUID, pName, pOtherUUID, pOtherName)
    ON DUPLICATE KEY UPDATE uuid = pUUID, otherUUID = pOtherUUID;
END //

CREATE OR REPLACE PROCEDURE removeFriend(IN pServerID INT, IN pName VARCHAR(64),
    IN pOtherName VARCHAR(64))
BEGIN
    DELETE FROM Friend WHERE serverID = pServerID AND name = pName AND otherName = pOtherName;
END //

-- The relations, then the display data of every player named in them.
CREATE OR REPLACE PROCEDURE loadAllFriends(IN pServerID INT)
BEGIN
    SELECT uuid, name, otherUUID, otherName FROM Friend WHERE serverID = pServerID
    ORDER BY name, otherName;
    SELECT p.uuid, p.account, p.name, p.guildName, p.icon, p.level, p.vipLevel
    FROM Player p
    WHERE p.serverID = pServerID
      AND (EXISTS (SELECT 1 FROM Friend f WHERE f.serverID = pServerID AND f.name = p.name)
           OR EXISTS (SELECT 1 FROM Friend f
                      WHERE f.serverID = pServerID AND f.otherName = p.name))
    ORDER BY p.name;
END //

-- Guilds -------------------------------------------------------------------------------------

CREATE OR REPLACE PROCEDURE loadAllGuilds(IN pServerID INT)
BEGIN
    SELECT serverID, name, masterName, level, experience, announcement, guildmoney,
           activetimed, battle, battleAuc, pythonData
    FROM Guild WHERE serverID = pServerID ORDER BY name;
    SELECT serverID, name, guildName, post, level, vipLevel, Icon, meritorious,
           mTotalmeritorious, joinTime, logoutTime, gotReward, gotRewardTime, pythonData
    FROM GuildMember WHERE serverID = pServerID ORDER BY guildName, name;
    SELECT serverID, uuid, guildName, account, name, level, vipLevel, job, eventType, param0,
           param1, param2, paramDescription
    FROM GuildEvent WHERE serverID = pServerID ORDER BY seq;
    SELECT serverID, guildName, name, level, vipLevel, job, Icon, applyTime, message
    FROM GuildApplication WHERE serverID = pServerID ORDER BY guildName, applyTime, name;
END //

CREATE OR REPLACE PROCEDURE saveGuild(
    IN pServerID INT, IN pName VARCHAR(64), IN pMasterName VARCHAR(64), IN pLevel INT,
    IN pExperience INT, IN pAnnouncement VARCHAR(1024), IN pGuildMoney INT,
    IN pActiveTimed INT, IN pBattle INT, IN pBattleAuc INT, IN pPythonData MEDIUMBLOB)
BEGIN
    INSERT INTO Guild VALUES (pServerID, pName, pMasterName, pLevel, pExperience,
        pAnnouncement, pGuildMoney, pActiveTimed, pBattle, pBattleAuc, pPythonData)
    ON DUPLICATE KEY UPDATE masterName = pMasterName, level = pLevel,
        experience = pExperience, announcement = pAnnouncement, guildmoney = pGuildMoney,
        activetimed = pActiveTimed, battle = pBattle, battleAuc = pBattleAuc,
        pythonData = IF(LENGTH(pPythonData) = 0, pythonData, pPythonData);
END //

CREATE OR REPLACE PROCEDURE saveGuildMember(
    IN pServerID INT, IN pName VARCHAR(64), IN pGuildName VARCHAR(64), IN pPost INT,
    IN pLevel INT, IN pVipLevel INT, IN pIcon INT, IN pMeritorious INT,
    IN pTotalMeritorious INT, IN pJoinTime INT, IN pLogoutTime INT, IN pGotReward INT,
    IN pGotRewardTime INT, IN pPythonData MEDIUMBLOB)
BEGIN
    INSERT INTO GuildMember VALUES (pServerID, pName, pGuildName, pPost, pLevel, pVipLevel,
        pIcon, pMeritorious, pTotalMeritorious, pJoinTime, pLogoutTime, pGotReward,
        pGotRewardTime, pPythonData)
    ON DUPLICATE KEY UPDATE guildName = pGuildName, post = pPost, level = pLevel,
        vipLevel = pVipLevel, Icon = pIcon, meritorious = pMeritorious,
        mTotalmeritorious = pTotalMeritorious, joinTime = pJoinTime,
        logoutTime = pLogoutTime, gotReward = pGotReward, gotRewardTime = pGotRewardTime,
        pythonData = IF(LENGTH(pPythonData) = 0, pythonData, pPythonData);
END //

CREATE OR REPLACE PROCEDURE saveGuildEvent(
    IN pServerID INT, IN pUUID VARCHAR(64), IN pGuildName VARCHAR(64),
    IN pAccount VARCHAR(64), IN pName VARCHAR(64), IN pLevel INT, IN pVipLevel INT,
    IN pJob INT, IN pEventType INT, IN pParam0 INT, IN pParam1 INT, IN pParam2 INT,
    IN pParamDescription VARCHAR(512))
BEGIN
    INSERT INTO GuildEvent (serverID, uuid, guildName, account, name, level, vipLevel, job,
        eventType, param0, param1, param2, paramDescription)
    VALUES (pServerID, pUUID, pGuildName, pAccount, pName, pLevel, pVipLevel, pJob,
        pEventType, pParam0, pParam1, pParam2, pParamDescription)
    ON DUPLICATE KEY UPDATE guildName = pGuildName, account = pAccount, name = pName,
        level = pLevel, vipLevel = pVipLevel, job = pJob, eventType = pEventType,
        param0 = pParam0, param1 = pParam1, param2 = pParam2,
        paramDescription = pParamDescription;
END //

CREATE OR REPLACE PROCEDURE saveGuildApplication(
    IN pServerID INT, IN pGuildName VARCHAR(64), IN pName VARCHAR(64), IN pLevel INT,
    IN pVipLevel INT, IN pJob INT, IN pIcon INT, IN pApplyTime INT, IN pMessage VARCHAR(512))
BEGIN
    INSERT INTO GuildApplication VALUES (pServerID, pGuildName, pName, pLevel, pVipLevel,
        pJob, pIcon, pApplyTime, pMessage)
    ON DUPLICATE KEY UPDATE level = pLevel, vipLevel = pVipLevel, job = pJob, Icon = pIcon,
        applyTime = pApplyTime, message = pMessage;
END //

CREATE OR REPLACE PROCEDURE deleteGuild(IN pServerID INT, IN pName VARCHAR(64))
BEGIN
    DELETE FROM Guild WHERE serverID = pServerID AND name = pName;
END //

CREATE OR REPLACE PROCEDURE deleteGuildEvent(IN pServerID INT, IN pUUID VARCHAR(64))
BEGIN
    DELETE FROM GuildEvent WHERE serverID = pServerID AND uuid = pUUID;
END //

CREATE OR REPLACE PROCEDURE deleteGuildApplication(IN pServerID INT,
    IN pGuildName VARCHAR(64), IN pName VARCHAR(64))
BEGIN
    DELETE FROM GuildApplication
    WHERE serverID = pServerID AND guildName = pGuildName AND name = pName;
END //

-- Only the row of the guild left: a member who has joined another guild meanwhile keeps his
-- new row, whichever worker runs first.
CREATE OR REPLACE PROCEDURE deleteGuildMember(IN pServerID INT, IN pName VARCHAR(64),
    IN pGuildName VARCHAR(64))
BEGIN
    DELETE FROM GuildMember
    WHERE serverID = pServerID AND name = pName AND guildName = pGuildName;
END //

-- Server-wide data ---------------------------------------------------------------------------

CREATE OR REPLACE PROCEDURE saveGlobalData(IN pServerID INT, IN pDataKey INT,
    IN pIntValue INT, IN pTextValue VARCHAR(1024), IN pData MEDIUMBLOB)
BEGIN
    INSERT INTO GlobalData VALUES (pServerID, pDataKey, pIntValue, pTextValue, pData)
    ON DUPLICATE KEY UPDATE intValue = pIntValue, textValue = pTextValue, data = pData;
END //

-- Mail ---------------------------------------------------------------------------------------

-- A mail to one receiver. A mail that names only its receiver (as a GM tool mail does) takes
-- the UUID of the player of that name on the server; without such a player it is not stored.
CREATE OR REPLACE PROCEDURE saveMail(
    IN pServerID INT, IN pCreateTime INT, IN pValidTime INT, IN pSenderUUID VARCHAR(64),
    IN pSenderName VARCHAR(64), IN pRecverUUID VARCHAR(64), IN pRecverName VARCHAR(64),
    IN pHead VARCHAR(256), IN pBody VARCHAR(4096), IN pResources VARCHAR(1024),
    IN pItems VARCHAR(1024))
BEGIN
    DECLARE vRecverUUID VARCHAR(64) DEFAULT pRecverUUID;
    IF vRecverUUID = '' THEN
        SET vRecverUUID = NULL;
        SELECT uuid INTO vRecverUUID FROM Player
        WHERE serverID = pServerID AND name = pRecverName;
    END IF;
    IF vRecverUUID IS NOT NULL THEN
        INSERT INTO Mail (serverID, toAll, readFlag, createTime, validTime, senderUUID,
            senderName, recverUUID, recverName, head, body, resources, items)
        VALUES (pServerID, 0, 1, pCreateTime, pValidTime, pSenderUUID, pSenderName,
            vRecverUUID, pRecverName, pHead, pBody, pResources, pItems);
    END IF;
END //

CREATE OR REPLACE PROCEDURE saveMailAll(
    IN pServerID INT, IN pCreateTime INT, IN pValidTime INT, IN pHead VARCHAR(256),
    IN pBody VARCHAR(4096), IN pResources VARCHAR(1024), IN pItems VARCHAR(1024))
BEGIN
    INSERT INTO Mail (serverID, toAll, readFlag, createTime, validTime, senderUUID,
        senderName, recverUUID, recverName, head, body, resources, items)
    VALUES (pServerID, 1, 1, pCreateTime, pValidTime, '', '', '', '', pHead, pBody,
        pResources, pItems);
END //

-- The receiver's own mails and his server's mails to all that he has not deleted, each with
-- its read flag for him; expired mails are left out. The row counts are INT.
CREATE OR REPLACE PROCEDURE checkMail(IN pRecverUUID VARCHAR(64))
BEGIN
    DECLARE vNow INT DEFAULT UNIX_TIMESTAMP();
    DECLARE vCount INT DEFAULT 0;
    SELECT COUNT(*) INTO vCount
    FROM Mail m
    LEFT JOIN MailMark k ON k.mailID = m.id AND k.recverUUID = pRecverUUID
    WHERE (m.validTime = 0 OR m.validTime >= vNow)
      AND ((m.toAll = 0 AND m.recverUUID = pRecverUUID AND m.readFlag = 1)
           OR (m.toAll = 1
               AND m.serverID IN (SELECT serverID FROM Player WHERE uuid = pRecverUUID)
               AND COALESCE(k.deleted, 0) = 0 AND COALESCE(k.readFlag, 1) = 1));
    SELECT vCount AS newNum, pRecverUUID AS recverUUID;
END //

CREATE OR REPLACE PROCEDURE loadMail(IN pRecverUUID VARCHAR(64))
BEGIN
    DECLARE vNow INT DEFAULT UNIX_TIMESTAMP();
    DECLARE vRecverName VARCHAR(64) DEFAULT '';
    SELECT name INTO vRecverName FROM Player WHERE uuid = pRecverUUID;
    SELECT m.id, m.toAll,
           IF(m.toAll = 1, COALESCE(k.readFlag, 1), m.readFlag) AS readFlag,
           m.createTime, m.validTime, m.senderUUID, m.senderName,
           CAST(pRecverUUID AS CHAR(64)) AS recverUUID,
           IF(m.toAll = 1, vRecverName, m.recverName) AS recverName,
           m.head, m.body, m.resources, m.items
    FROM Mail m
    LEFT JOIN MailMark k ON k.mailID = m.id AND k.recverUUID = pRecverUUID
    WHERE (m.validTime = 0 OR m.validTime >= vNow)
      AND ((m.toAll = 0 AND m.recverUUID = pRecverUUID)
           OR (m.toAll = 1
               AND m.serverID IN (SELECT serverID FROM Player WHERE uuid = pRecverUUID)
               AND COALESCE(k.deleted, 0) = 0))
    ORDER BY m.id;
END //

CREATE OR REPLACE PROCEDURE readMail(IN pMailID INT, IN pRecverUUID VARCHAR(64))
BEGIN
    UPDATE Mail SET readFlag = 0
    WHERE id = pMailID AND toAll = 0 AND recverUUID = pRecverUUID;
    INSERT INTO MailMark (mailID, recverUUID, readFlag, deleted)
    SELECT id, pRecverUUID, 0, 0 FROM Mail WHERE id = pMailID AND toAll = 1
    ON DUPLICATE KEY UPDATE readFlag = 0;
END //

CREATE OR REPLACE PROCEDURE deleteMail(IN pMailID INT, IN pRecverUUID VARCHAR(64))
BEGIN
    DELETE FROM Mail WHERE id = pMailID AND toAll = 0 AND recverUUID = pRecverUUID;
    INSERT INTO MailMark (mailID, recverUUID, readFlag, deleted)
    SELECT id, pRecverUUID, 0, 1 FROM Mail WHERE id = pMailID AND toAll = 1
    ON DUPLICATE KEY UPDATE deleted = 1;
END //

-- Removes the server's expired mails and their marks; a valid time of 0 never expires.
CREATE OR REPLACE PROCEDURE clearMail(IN pServerID INT)
BEGIN
    DECLARE vNow INT DEFAULT UNIX_TIMESTAMP();
    DELETE k FROM MailMark k JOIN Mail m ON m.id = k.mailID
    WHERE m.serverID = pServerID AND m.validTime <> 0 AND m.validTime < vNow;
    DELETE FROM Mail WHERE serverID = pServerID AND validTime <> 0 AND validTime < vNow;
END //

DELIMITER ;

-- Ledger of settled purchases: one row per transaction id of the payment server that has
-- been credited. A replayed confirmation finds its row and credits nothing.
CREATE TABLE IF NOT EXISTS PaySettled (
    transactionID VARCHAR(128) NOT NULL,
    serverID INT NOT NULL,
    playerUUID VARCHAR(64) NOT NULL,
    goldMoney INT NOT NULL,
    settleTime INT NOT NULL,
    PRIMARY KEY (transactionID)
) ENGINE = InnoDB;

DELIMITER //

-- One row with the number of ledger rows of the transaction id (0 or 1).
CREATE OR REPLACE PROCEDURE loadPaySettled(IN pTransactionID VARCHAR(128))
BEGIN
    -- Through an INT variable: the server reads the column as a 32-bit number.
    DECLARE vCount INT DEFAULT 0;
    SELECT COUNT(*) INTO vCount FROM PaySettled WHERE transactionID = pTransactionID;
    SELECT vCount;
END //

-- Records the transaction id and writes the credited player's gold money, purchased gold and
-- VIP level in one transaction. An id already recorded changes nothing.
CREATE OR REPLACE PROCEDURE settlePay(IN pTransactionID VARCHAR(128), IN pServerID INT,
    IN pUUID VARCHAR(64), IN pAmount INT, IN pGoldMoney INT, IN pGoldMoneyPurchased INT,
    IN pVipLevel INT)
BEGIN
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    INSERT IGNORE INTO PaySettled VALUES (pTransactionID, pServerID, pUUID, pAmount,
        UNIX_TIMESTAMP());
    IF ROW_COUNT() = 1 THEN
        UPDATE Player SET goldMoney = pGoldMoney, goldMoneyPurchased = pGoldMoneyPurchased,
            vipLevel = pVipLevel
        WHERE uuid = pUUID;
    END IF;
    COMMIT;
END //

DELIMITER ;
