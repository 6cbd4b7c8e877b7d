/*
 * Loads the world server's settings into one object and checks that the server can run with them.
 * The path is chosen first, then read fills the members from the parsed file, and validate looks
 * only at those members, so it must come after read. Bad values are treated in two ways: some
 * limits and chat rates are quietly replaced by their default while reading, whereas divisors and
 * missing secrets are kept as found, so that validate can log them and refuse. Links and databases
 * go through shared helpers that hold the texts to one length limit.
 */
#include "Projects/Worldhost/WorldhostConfig.h"

namespace {

// The web centre's base on the operator's network; a real deployment sets its own.
constexpr const char* kDefaultWebCenterUrl = "http://127.0.0.1:8080/";
// Host of the four links and the three databases when their section names none.
constexpr const char* kDefaultHost = "127.0.0.1";
constexpr const char* kDefaultDBUser = "root";
constexpr const char* kDefaultGameDatabase = "Game";
// Replaces kDefaultGameDatabase for the [ActiveKey] section only.
constexpr const char* kDefaultActiveKeyDatabase = "ActiveKeys";
constexpr Engine::Int32 kDefaultDBPort = 3306;
constexpr Engine::Int32 kDefaultDBWorkers = 1;
// The links share one default host, so each needs a port of its own.
constexpr Engine::Int32 kDefaultAuthPort = 8181;
constexpr Engine::Int32 kDefaultPayPort = 9191;
constexpr Engine::Int32 kDefaultGMPort = 9393;
constexpr Engine::Int32 kDefaultBrokerPort = 8093;
// Connections of one address that are not logged in, at most: room for the players behind
// one carrier's address who log in at the same moment, and well below MaxClients, so that
// one address holding silent connections cannot take every slot until LoginTimeout.
constexpr Engine::Int32 kDefaultMaxPendingLoginsPerAddress = 100;

// Turns a configuration text into a bounded string. A null pointer becomes an empty text, because
// building a std::string from null is undefined.
std::string field(const char* value) {
    std::string text = value ? value : "";
    // The cut is silent and counts bytes: a host name of 70 bytes keeps its first 63, with no log
    // line.
    if (text.size() > WorldhostConfig::kMaxField) text.resize(WorldhostConfig::kMaxField);
    return text;
}

// Reads the endpoint of one link; only the default port differs between callers. The port is taken
// as written, without a range check.
WorldhostConfig::LinkConfig readLink(const Engine::ConfigFile& cfg, const char* section,
                                     Engine::Int32 port) {
    WorldhostConfig::LinkConfig link;
    link.mHostname = field(cfg.getString(section, "Hostname", kDefaultHost));
    link.mHostport = cfg.getInteger(section, "Hostport", port);
    return link;
}

// A count that must be at least 1: below that, the default.
Engine::Int32 atLeastOne(Engine::Int32 value, Engine::Int32 fallback) {
    // With a fallback of 2, the values 0 and -3 both give 2, while 1 is kept.
    return value >= 1 ? value : fallback;
}

}  // namespace

// The result points into argv or at a constant, so the caller must not free it. An empty argument
// counts as given and is returned as it is.
const char* WorldhostConfig::pathFromArgs(int argc, char** argv) {
    return (argc > 1 && argv != nullptr && argv[1] != nullptr) ? argv[1] : kDefaultPath;
}

// Reads one section on top of the given defaults, key by key: a section that holds only a Password
// still gets its host, user, database, port and worker count from them.
WorldhostConfig::DatabaseConfig WorldhostConfig::readDatabase(const Engine::ConfigFile& cfg,
                                                              const char* section,
                                                              const DatabaseConfig& defaults) {
    DatabaseConfig db;
    db.mHostname = field(cfg.getString(section, "Hostname", defaults.mHostname.c_str()));
    db.mUsername = field(cfg.getString(section, "Username", defaults.mUsername.c_str()));
    // The null default tells an absent key from one present with an empty value, which counts as a
    // password.
    const char* password = cfg.getString(section, "Password", nullptr);
    // A password in the defaults would satisfy the section too; read passes defaults without one,
    // so there each section must carry its own.
    db.mHasPassword = password != nullptr || defaults.mHasPassword;
    db.mPassword = password != nullptr ? field(password) : defaults.mPassword;
    db.mDatabase = field(cfg.getString(section, "Database", defaults.mDatabase.c_str()));
    db.mHostport = cfg.getInteger(section, "Hostport", defaults.mHostport);
    // Kept even when below 1, so that validate can name the section and refuse it.
    db.mWorkerNum = cfg.getInteger(section, "WorkerNum", defaults.mWorkerNum);
    return db;
}

void WorldhostConfig::read(const Engine::ConfigFile& cfg) {
    mServerID = cfg.getInteger("Main", "ServerID", 0);
    mServerName = cfg.getString("Main", "ServerName", "");
    mMaxClients = cfg.getInteger("Main", "MaxClients", 2000);
    mLoginTimeout = cfg.getInteger("Main", "LoginTimeout", 60000);
    // A timeout of 0 or -1 is replaced by one minute here, so validate has no check for it.
    if (mLoginTimeout < 1) mLoginTimeout = 60000;
    mMaxPendingLoginsPerAddress =
        cfg.getInteger("Main", "MaxPendingLoginsPerAddress", kDefaultMaxPendingLoginsPerAddress);
    // The default is applied twice: above for an absent key, here for a value below 1.
    if (mMaxPendingLoginsPerAddress < 1)
        mMaxPendingLoginsPerAddress = kDefaultMaxPendingLoginsPerAddress;
    mMaxClientMessagesPerFrame =
        cfg.getInteger("Main", "MaxClientMessagesPerFrame", kDefaultClientMessagesPerFrame);
    // A limit of 0 would leave a connection's messages waiting for good, so it falls back to 64.
    if (mMaxClientMessagesPerFrame < 1) mMaxClientMessagesPerFrame = kDefaultClientMessagesPerFrame;
    mServicePort = cfg.getInteger("Main", "ServicePort", 8888);
    mHttpQueueWorkers = cfg.getInteger("Main", "HttpQueueWorkers", 5);
    // The address does not pass through field, so it is kept whole even beyond kMaxField.
    mWebCenterUrl = cfg.getString("Main", "WebCenterUrl", kDefaultWebCenterUrl);

    mDebugServicePort = cfg.getInteger("Debug", "ServicePort", 18888);
    mDebugMaxClients = cfg.getInteger("Debug", "MaxClients", 5);
    mOpenDebug = cfg.getInteger("Debug", "OpenDebug", 0);
    mDebugSecret = cfg.getString("Debug", "Secret", "");
    mOpenProtocolDebug = cfg.getInteger("Debug", "OpenProtocolDebug", 0);
    mOpenNetDebug = cfg.getInteger("Debug", "OpenNetDebug", 0);

    mSessionValidTime = cfg.getInteger("Game", "SessionValidTime", 43200);
    mMaxItems = cfg.getInteger("Game", "MaxItems", 2000000);
    mMaxRoles = cfg.getInteger("Game", "MaxRoles", 15000);
    mMaxPlayers = cfg.getInteger("Game", "MaxPlayers", 3000);
    mMaxGuild = cfg.getInteger("Game", "MaxGuild", 100);
    mMaxGuildNumPerPage = cfg.getInteger("Game", "MaxGuildNumPerPage", 5);
    mMaxGuildMemberNumPerPage = cfg.getInteger("Game", "MaxGuildMemberNumPerPage", 5);
    mMaxGuildApplicationNumPerPage = cfg.getInteger("Game", "MaxGuildApplicationNumPerPage", 5);
    mMaxGuildActivityNumPerPage = cfg.getInteger("Game", "MaxGuildActivityNumPerPage", 3);
    mMaxGuildEventNumPerPage = cfg.getInteger("Game", "MaxGuildEventNumPerPage", 4);
    mInitVitality = cfg.getInteger("Game", "InitVitality", 120);
    mInitVigor = cfg.getInteger("Game", "InitVigor", 50);
    mInitBagSize = cfg.getInteger("Game", "InitBagSize", 200);
    mInitEnergy = cfg.getInteger("Game", "InitEnergy", 200);
    mPlayerOnlineTime = cfg.getInteger("Game", "PlayerOnlineTime", 6);
    mVitalityPerTime = cfg.getInteger("Game", "VitalityPerTime", 1);
    mMaxVitality = cfg.getInteger("Game", "MaxVitality", 120);
    mMaxVigor = cfg.getInteger("Game", "MaxVigor", 50);
    mSingleBossPoint = cfg.getInteger("Game", "SingleBossPoint", 3);
    mTeamWaitTime = cfg.getInteger("Game", "TeamWaitTime", 60);
    mPingTime = cfg.getInteger("Game", "PingTime", 120000);
    mWorldChatLevel = cfg.getInteger("Game", "WorldChatLevel", 10);
    // The inner default serves an absent key and the outer one a value below 1; change both
    // together, or the two cases will differ.
    mChatLinesPerSecond = atLeastOne(cfg.getInteger("Game", "ChatLinesPerSecond", 2), 2);
    mChatBurst = atLeastOne(cfg.getInteger("Game", "ChatBurst", 10), 10);
    mChatLinesPerFrame = atLeastOne(cfg.getInteger("Game", "ChatLinesPerFrame", 20), 20);
    mOfflinePlayerClearTime = cfg.getInteger("Game", "OfflinePlayerClearTime", 300);

    mOpenDataEye = cfg.getInteger("Extra", "OpenDataEye", 0);
    // The analytics key is a secret of the operator: it lives in the file only.
    const char* key = cfg.getString("Extra", "DataEyeKey", nullptr);
    // Remembered apart from the text, because the string alone cannot tell an absent key from an
    // empty one; validate relies on this flag.
    mHasDataEyeKey = key != nullptr;
    // A std::string must not be assigned a null pointer, hence the test.
    mDataEyeKey = key != nullptr ? key : "";

    mMaxLoading = cfg.getInteger("Game", "MaxLoading", 50);
    mMoneyConvert = cfg.getInteger("Game", "MoneyConvert", 10);
    mInitScene = cfg.getInteger("Game", "InitScene", 10000);
    mInitBattleID = cfg.getInteger("Game", "InitBattleID", 1);
    mStayTime = cfg.getInteger("Game", "StayTime", 600);
    mSecondRoleDungeonID = cfg.getInteger("Game", "SecondRoleDungeonID", 20109);
    mThirdRoleDungeonID = cfg.getInteger("Game", "ThirdRoleDungeonID", 20509);
    mThirdRoleLevel = cfg.getInteger("Game", "ThirdRoleLevel", 60);
    mRaidMaterialType = cfg.getInteger("Game", "RaidMaterialType", 4);
    mRaidMaterialID = cfg.getInteger("Game", "RaidMaterialID", 44011001);
    mRaidCostGold = cfg.getInteger("Game", "RaidCostGold", 1);
    mCreateGuildLevel = cfg.getInteger("Game", "CreateGuildLevel", 20);
    mCreateGuildMoney = cfg.getInteger("Game", "CreateGuildMoney", 1000000);
    mCreateGuildGoldMoney = cfg.getInteger("Game", "CreateGuildGoldMoney", 288);
    mMaxGuildApplicationNum = cfg.getInteger("Game", "MaxGuildApplicationNum", 100);
    mMaxApplicationNum = cfg.getInteger("Game", "MaxApplicationNum", 3);

    mAuthClient = readLink(cfg, "AuthClient", kDefaultAuthPort);
    mPayClient = readLink(cfg, "PayClient", kDefaultPayPort);
    mGMClient = readLink(cfg, "GMClient", kDefaultGMPort);
    mSkirmbroker = readLink(cfg, "Skirmbroker", kDefaultBrokerPort);

    // The password flag of base stays false, which is how validate notices a section without a
    // password.
    DatabaseConfig base;
    base.mHostname = kDefaultHost;
    base.mUsername = kDefaultDBUser;
    base.mDatabase = kDefaultGameDatabase;
    base.mHostport = kDefaultDBPort;
    base.mWorkerNum = kDefaultDBWorkers;
    // The password has no built-in value: the file must carry it. The log and gift-code
    // databases take the same built-in defaults, not the values read for the game database.
    mGameDatabase = readDatabase(cfg, "GameDatabase", base);
    mLogDatabase = readDatabase(cfg, "Log_Normal", base);
    // A copy with another database name, so that base stays as it was for the other two sections.
    DatabaseConfig activeKeyDefaults = base;
    activeKeyDefaults.mDatabase = kDefaultActiveKeyDatabase;
    mActiveKeyDatabase = readDatabase(cfg, "ActiveKey", activeKeyDefaults);
    // Shares the section with the database keys but is no part of DatabaseConfig, so it is read
    // separately.
    mActiveKeyCooldown = cfg.getInteger("ActiveKey", "Cooldown", 5);

    mNoWaitTime = cfg.getInteger("Main", "NoWaitTime", 0);
}

// Runs every check instead of stopping at the first failure, so that one start shows all the
// reasons. It changes no value: the caller must act on the result.
bool WorldhostConfig::validate(Engine::ConsoleLogger& logger) const {
    bool ok = true;
    // Pairs a value with the section and key to print, so that another divisor needs only one more
    // row.
    struct Divisor {
        const char* mName;
        Engine::Int32 mValue;
    };
    const Divisor divisors[] = {
        {"[Game] PlayerOnlineTime", mPlayerOnlineTime},
        {"[Game] MoneyConvert", mMoneyConvert},
        {"[GameDatabase] WorkerNum", mGameDatabase.mWorkerNum},
        {"[Log_Normal] WorkerNum", mLogDatabase.mWorkerNum},
        {"[ActiveKey] WorkerNum", mActiveKeyDatabase.mWorkerNum},
    };
    for (const Divisor& divisor : divisors) {
        // Zero would make an integer division undefined; negative values are refused with it.
        if (divisor.mValue < 1) {
            logger.error("Config %s = %d refused: it must be at least 1.", divisor.mName,
                         divisor.mValue);
            ok = false;
        }
    }
    // Holds references, so the passwords are not copied; the table lives only within this call.
    const struct {
        const char* mSection;
        const DatabaseConfig& mConfig;
    } databases[] = {{"GameDatabase", mGameDatabase},
                     {"Log_Normal", mLogDatabase},
                     {"ActiveKey", mActiveKeyDatabase}};
    for (const auto& db : databases) {
        // Tests the flag and not the text, so an empty password passes.
        if (!db.mConfig.mHasPassword) {
            logger.error("Config [%s] Password is missing: set it in the configuration file.",
                         db.mSection);
            ok = false;
        }
    }
    // Only the exact value 1 demands the key: with OpenDataEye = 2 an absent key is accepted.
    if (mOpenDataEye == 1 && !mHasDataEyeKey) {
        logger.error(
            "Config [Extra] DataEyeKey is missing while OpenDataEye = 1: set it in "
            "the configuration file.");
        ok = false;
    }
    return ok;
}
