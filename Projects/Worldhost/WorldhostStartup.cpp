// The world server's start-up: configuration, scripts, databases, settings tables, links,
// preloads of the shared state, listeners and the wait for a whole minute.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <functional>

#include "Engine/ScopedLock.h"
#include "Engine/ServerHeap.h"
#include "Engine/TabFile.h"
#include "Engine/ThreadPriority.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/SettingsLoader.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/WorldRandom.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

const char* const kReloadConfigFile = "Common/ReloadConfig.txt";
const char* const kServerDefaultFolder = "data/python_settings/";
const char* const kGuildBattleConfig = "settings/guild/activity/guildbattle/guildbattle.config";
const char* const kDataEyeStore = "./dataEye/serversdk";
constexpr Engine::Int32 kDataEyeMaxLogSize = 50;
constexpr Engine::Int32 kDataEyeMaxCacheSize = 20;
// Room and dungeon index pools: slots each, one list.
constexpr Engine::Int32 kRoomIndexSlots = 10000;
constexpr Engine::Int32 kDungeonIndexSlots = 10000000;
constexpr Engine::Int32 kRoomCount = 10;
// Game listener: connections beyond MaxClients (for the full-server answer), and buffers.
constexpr Engine::Int32 kExtraConnections = 200;
constexpr Engine::Int32 kMaxPackSize = 204800;
constexpr Engine::Int32 kMaxSendSize = 102400;
constexpr Engine::Int32 kMaxRecvSize = 10240;
// The arena player preload gives up after this long without a load coming back, in s.
constexpr Engine::Int32 kArenaLoadingSeconds = 299;
constexpr int kSecondsPerMinute = 60;
constexpr Engine::UInt64 kMsPerSecond = 1000;
// Heap the frame's thread takes for each player a crowd brings in (his objects, his messages,
// his saves and reports on their way out): about 20 KiB in a storm of 5,000 logins. That much
// for every player place is faulted in at start-up, not page by page during the first storm.
constexpr std::size_t kHeapPerPlayer = 24 * 1024;
// How far the frame thread's nice value is lowered below that of the threads it started.
constexpr int kFramePrioritySteps = 10;

}  // namespace

bool Worldhost::startup(int argc, char** argv) {
    installSignalHandlers();
    mLogger.log("Starting server...");
    if (!TLogInit()) {
        mLogger.log("TLogInit error...");
        return false;
    }
    Engine::ConfigFile cfg;
    if (!cfg.load(WorldhostConfig::pathFromArgs(argc, argv))) {
        mLogger.error("Loading config failed.");
        return failStartup();
    }
    mLogger.log("Config loaded.");
    applyConfig(cfg);
    if (!mConfig.validate(mLogger)) return failStartup();

    mFileModified[kReloadConfigFile] =
        std::make_unique<FileModifiedInfo>(0, &Worldhost::onReloadConfigModified);
    // GM tool handlers wait for the whole start-up.
    Engine::ScopedLock worldLock(mPythonMutex);

    if (!startupPythonEngine(argc, argv)) return failStartup();
    {
        PythonEngine::GIL gil;
        // A singleton module that does not load (raises, exits, lacks its Instance) would
        // leave every script event unanswered: the world does not start without them.
        if (!PythonEngine::initPyObjs()) return failStartup();
    }
    // Without request workers the web-centre reports are dropped; the world runs on.
    (void)mHttpQueue.startup(mConfig.mHttpQueueWorkers, this);
    mServerDefault.startup(mServerID, kServerDefaultFolder);

    const WorldhostConfig::DatabaseConfig& game = mConfig.mGameDatabase;
    if (!mGameDB.startup(mServerID, game.mWorkerNum, game.mHostname.c_str(), game.mUsername.c_str(),
                         game.mPassword.c_str(), game.mDatabase.c_str(), game.mHostport) ||
        !mMailDB.startup(mServerID, game.mWorkerNum, game.mHostname.c_str(), game.mUsername.c_str(),
                         game.mPassword.c_str(), game.mDatabase.c_str(), game.mHostport)) {
        return failStartup();
    }
    const WorldhostConfig::DatabaseConfig& keys = mConfig.mActiveKeyDatabase;
    if (!mActiveKeyManager.startup(mServerID, keys.mWorkerNum, keys.mHostname.c_str(),
                                   keys.mUsername.c_str(), keys.mPassword.c_str(),
                                   keys.mDatabase.c_str(), keys.mHostport)) {
        mLogger.log("No active key found.");
        return false;
    }
    mLogger.log("Active keys found.");

    mLogger.log("Loading ui closed...");
    (void)loadUIClosed("settings/uiclosed.txt");
    mSessionManager.init(mConfig.mSessionValidTime);
    mLogger.log("Loading chat forbidden text...");
    // Chat lines wait in their queue when the worker is missing.
    (void)mChatSystem.start();

    Engine::ConfigFile guildBattleCfg;
    if (!loadSettingsTables(cfg, guildBattleCfg)) return failStartup();

    mSkirmbroker.loadConfig(guildBattleCfg);
    mGuildManager.setMoneyLimitation(mConfig.mCreateGuildMoney);
    mGuildManager.setGoldMoneyLimitation(mConfig.mCreateGuildGoldMoney);
    mGuildManager.setLevelLimitation(mConfig.mCreateGuildLevel);
    mGuildManager.setApplicationMaxNum(mConfig.mMaxApplicationNum);
    mGuildManager.setGuildApplicationMaxNum(mConfig.mMaxGuildApplicationNum);

    if (!startupStep(
            "Loading activity manager info...",
            [this] { return mActivityManager.loadConfig("settings/activity/activities.txt"); }) ||
        !startupStep("Loading double reward info...",
                     [this] {
                         const bool ok =
                             mDoubleRewardManager.loadConfig("settings/doublereward.txt");
                         mDoubleRewardManager.update();
                         return ok;
                     }) ||
        !startupStep(
            "Loading SharedAttribute info...",
            [this] { return mSharedAttrConfig.loadConfig("settings/sharedattribute.txt"); }) ||
        !startupStep("Connecting to log database...", [this] {
            const WorldhostConfig::DatabaseConfig& log = mConfig.mLogDatabase;
            return mDBLogger.startup(log.mWorkerNum, log.mHostname.c_str(), log.mUsername.c_str(),
                                     log.mPassword.c_str(), log.mDatabase.c_str(), log.mHostport,
                                     true);
        })) {
        return failStartup();
    }
    if (mConfig.mOpenDataEye == 1 && !startupStep("Startup dataEye...", [this] {
            return mDataEye.startup(mConfig.mDataEyeKey.c_str(), mServerName.c_str(), kDataEyeStore,
                                    kDataEyeMaxLogSize, kDataEyeMaxCacheSize);
        })) {
        return failStartup();
    }

    if (!mSkirmbroker.startup(mServerID, mConfig.mSkirmbroker.mHostname.c_str(),
                              mConfig.mSkirmbroker.mHostport, this)) {
        mLogger.error("Connect to battle manager failed.");
        return false;
    }
    addServerID(mServerID);
    {
        PythonEngine::GIL gil;
        PythonEngine::invoke(MSG_SERVER_STARTUP, boost::python::object(0),
                             boost::python::object(0));
        mActivityManager.update(calendarNow());
        PythonEngine::invoke(MSG_ACTIVITY_STARTOVER, boost::python::object(0),
                             boost::python::object(0));
    }
    if (!mGMClient.startup(mServerID, mServerName.c_str(), mConfig.mGMClient.mHostname.c_str(),
                           mConfig.mGMClient.mHostport)) {
        mLogger.error("Connect to gm server failed.");
        return false;
    }
    if (!mAuthClient.startup(mConfig.mAuthClient.mHostname.c_str(), mConfig.mAuthClient.mHostport))
        return failStartup();
    if (!mPayClient.startup(mServerID, mConfig.mPayClient.mHostname.c_str(),
                            mConfig.mPayClient.mHostport)) {
        return failStartup();
    }
    // Two slots a connection: a closed one keeps its slot until its player is saved.
    (void)mGameClientSet.startup(2 * mMaxClients);

    if (!preloadSharedState()) return failStartup();

    mLogger.log("Starting service...");
    mServer = std::make_unique<Engine::Net::Server>(mMaxClients + kExtraConnections, kMaxPackSize,
                                                    kMaxSendSize, kMaxRecvSize,
                                                    mConfig.mOpenNetDebug == 1, true);
    mServer->setCallback(this, &Worldhost::netCallback);
    trackClientArrivals(*mServer);
    // The frame hands its sends to the server's thread in order instead of packing the rings
    // itself: a login's notices to a line cost the frame a copy each.
    mServer->queueCommits();
    if (!mServer->startService(static_cast<Engine::UInt16>(mConfig.mServicePort))) {
        mLogger.error("Start service failed.");
        return failStartup();
    }
    if (mConfig.mOpenDebug == 1) {
        mLogger.log("Startup debug service...");
        if (!openDebugConsole(mConfig.mOpenDebug, mConfig.mDebugServicePort,
                              mConfig.mDebugMaxClients, mConfig.mDebugSecret)) {
            mDebugServer.reset();
            return false;
        }
        mLogger.log("Startup debug service ok.");
    }

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    waitForWholeMinute(mConfig.mNoWaitTime, local.tm_sec);

    now = std::time(nullptr);
    localtime_r(&now, &local);
    mServerMinute = static_cast<Engine::UInt64>(local.tm_hour * 60 + local.tm_min);
    mServerStartTime = clockNow();
    // What start-up made stays for the server's life: the interpreter's collections during
    // play need not scan it again and again (they stalled frames for milliseconds).
    PythonEngine::freezeStartupObjects();
    Engine::reserveThreadHeap(static_cast<std::size_t>(std::max(mMaxPlayers, 0)) * kHeapPerPlayer);
    // Last, so that the threads start-up made keep the ordinary priority: in a login storm
    // they, the database and every other program of the machine want the cores too, and the
    // frame must keep its pace.
    if (!Engine::raiseCallingThreadPriority(kFramePrioritySteps))
        mLogger.log("The frame thread keeps its priority: %s", std::strerror(errno));
    mLogger.log("====================Worldhost startup ok====================");
    processStatusLog();
    return true;
}

bool Worldhost::failStartup() {
    mLogger.error("Start server failed.");
    return false;
}

bool Worldhost::startupStep(const char* line, const std::function<bool()>& operation) {
    if (line != nullptr) mLogger.log("%s", line);
    if (operation()) return true;
    mLogger.error("failed!");
    return false;
}

bool Worldhost::loadSettingsTables(Engine::ConfigFile& cfg, Engine::ConfigFile& guildBattleCfg) {
    struct Step {
        const char* mLine;  // null: no progress line
        std::function<bool()> mOperation;
    };
    const WorldhostConfig& c = mConfig;
    const Step steps[] = {
        {"Loading role name filter data...",
         [this] { return mNameFilter.loadConfig("settings/namefilter.txt"); }},
        {"Loading normal text filter data...",
         [this] { return mNormalTextFilter.loadConfig("settings/textfilter.txt"); }},
        // Maps and dungeons are made with their twins: under the interpreter's lock.
        {"Loading map data...",
         [this] {
             PythonEngine::GIL gil;
             return mMapSet.loadMaps("settings/maps.txt");
         }},
        {"Loading PowerCos data...", [this] { return mPower.loadConfig("settings/powercos.txt"); }},
        // One seed per run for every draw of the world (rolls, special ids, rewards).
        {nullptr,
         [] {
             WorldRandom::seed(WorldRandom::freshSeed());
             return true;
         }},
        {"Loading item templates...",
         [this] { return mItemTemplateSet.loadTemplates("settings/Item/"); }},
        {"Loading item strengthening templates...",
         [this] { return mItemStrengthen.loadConfig("settings/Item/"); }},
        {"Loading item combine info...",
         [this] { return mItemCombine.loadConfig("settings/Item/itemcombine.txt"); }},
        {"Creating item set...", [this, &c] { return mItemSet.initItems(c.mMaxItems); }},
        {"Loading pet templates...", [this] { return mPetTemplateSet.loadTemplates("settings/"); }},
        {"Loading pet strengthen info...",
         [this] { return mPetStrengthen.loadConfig("settings/"); }},
        {"Loading pet talent template ...",
         [this] { return mPetTalentTemplate.loadConfig("settings/"); }},
        {"Creating pet set...", [this, &c] { return mPetSet.initPets(c.mMaxRoles); }},
        {"Loading role templates...",
         [this] { return mRoleTemplateSet.loadTemplates("settings/"); }},
        {"Creating room ...", [this] { return mRoomMgr.initRooms(kRoomCount); }},
        {nullptr,
         [this] {
             // The index pools come before the role set's line.
             mRoomIndex = std::make_unique<Engine::MultiList<int>>(kRoomIndexSlots, 1);
             mDungeonIndex = std::make_unique<SceneIndexPool>(kDungeonIndexSlots);
             return true;
         }},
        {"Creating role set...", [this, &c] { return mRoleSet.initRoles(c.mMaxRoles); }},
        {"Loading player level up info...", [this] { return loadPlayerLevelUpInfo(); }},
        {"Loading player level up info...",
         [] { return Item::loadAttrPercentInfo("settings/Item/itempercent.txt"); }},
        {"Loading skill info...",
         [this] { return mSkillSet.loadTemplates("settings/skillinfo.txt"); }},
        {"Loading skill upgrade info...",
         [this] { return mSkillStrengthen.loadConfig("settings/"); }},
        {"Loading talent info...",
         [this] { return mTalentSet.loadTemplates("settings/talent.txt"); }},
        {"Loading talent upgrade info...",
         [this] { return mTalentStrengthen.loadConfig("settings/"); }},
        {"Creating player set...",
         [this, &c] {
             const bool ok = mPlayerSet.initPlayers(mMaxPlayers);
             mPlayerSet.setInitBagSize(c.mInitBagSize);
             mPlayerSet.setInitVitality(c.mInitVitality);
             mPlayerSet.setInitVigor(c.mInitVigor);
             mPlayerSet.setInitEnergy(c.mInitEnergy);
             return ok;
         }},
        {"Loading dungeon set...",
         [this] {
             PythonEngine::GIL gil;
             return mDungeonSet.loadDungeons("settings/dungeon.txt");
         }},
        {"Loading randomSystem config...",
         [this] {
             const bool cost = mRandomSystem.loadCost("settings/lotteryprice.txt");
             const bool configs = mRandomSystem.loadConfigs("settings/lottery.txt");
             return cost && configs;
         }},
        {"Loading vip buy num info...",
         [this] { return mVipManager.loadBuyNumConfig("settings/vip/buynum.txt"); }},
        {"Loading vip level info...",
         [this] { return mVipManager.loadVipLevelConfig("settings/vip/viplevel.txt"); }},
        {"Loading goldmoney usage info...",
         [this] { return mGoldMoneyUsage.loadCostConfig("settings/vip/buyprice.txt"); }},
        {"Loading arena config...",
         [this, &cfg] { return mArena.loadArenaCfg(cfg) && mArena.checkMaxRank(); }},
        {"Loading arena reward info...",
         [this] { return mArena.loadRewards("settings/arenareward.txt"); }},
        {"Loading arena robot name...",
         [this] { return mArena.loadRobots("settings/namerobot.txt"); }},
        {"Creating arena data...", [this] { return mArena.initData(); }},
        {"Loading role strengthen info...",
         [this] { return mRoleStrengthen.loadConfig("settings/"); }},
        {"Creating guild set...",
         [this, &c, &cfg] {
             const bool ok = mGuildSet.initData(c.mMaxGuild);
             mGuildSet.loadConfig(cfg);
             return ok;
         }},
        {"Loading guild info...",
         [] { return Guild::loadLevelInfo("settings/guild/guildlevel.txt"); }},
        {nullptr,
         [] {
             return Guild::loadBuildGuildLimit("settings/guild/activity/guildbuild/buildguild.txt");
         }},
        {nullptr,
         [this] { return mGuildManager.loadConfig("settings/guild/activity/guildbuild/"); }},
        {nullptr, [&guildBattleCfg] { return guildBattleCfg.load(kGuildBattleConfig); }},
    };
    for (const Step& step : steps) {
        if (!startupStep(step.mLine, step.mOperation)) return false;
    }
    return true;
}

bool Worldhost::loadPlayerLevelUpInfo() { return Player::loadLevelUpInfo("settings/levelup.txt"); }

bool Worldhost::waitForLoad(const char* what, const std::function<bool()>& loading) {
    const Engine::UInt64 start = clockNow();
    for (;;) {
        // A failed query ends the load with an empty set, which later saves would write over
        // the stored rows: start-up stops instead.
        if (!mGameDB.getLoadFailure().empty()) {
            mLogger.error("Start-up load failed: %s", mGameDB.getLoadFailure().c_str());
            return false;
        }
        if (!loading()) return true;
        if (clockNow() - start >= kPreloadWaitMs) {
            mLogger.error("Loading %s took longer than %llu ms.", what,
                          static_cast<unsigned long long>(kPreloadWaitMs));
            return false;
        }
        {
            // Loaded guilds and members get their script twins, which need the interpreter.
            PythonEngine::GIL gil;
            mGameDB.update();
        }
        clockSleep(1);
    }
}

bool Worldhost::preloadSharedState() {
    mLogger.log("Loading accounts and names...");
    if (!mGameDB.loadAccountsAndNames()) {
        mLogger.error("Loading accounts and names could not be queued.");
        return false;
    }
    if (!waitForLoad("accounts and names", [this] { return !mGameDB.isAccAndNameLoaded(); }))
        return false;

    mLogger.log("Loading arena data...");
    mArena.setLoading(true);
    if (!mGameDB.loadAllArenaData()) {
        mLogger.error("Loading arena data could not be queued.");
        return false;
    }
    if (!waitForLoad("arena data", [this] { return mArena.isLoading(); })) return false;
    preloadArenaPlayers();

    mLogger.log("Loading friend data...");
    mFriendManager.setLoading(true);
    if (!mGameDB.loadAllFriends()) {
        mLogger.error("Loading friend data could not be queued.");
        return false;
    }
    if (!waitForLoad("friend data", [this] { return mFriendManager.isLoading(); })) return false;

    mLogger.log("Loading guild data...");
    mGuildSet.setLoading(true);
    if (!mGameDB.loadAllGuilds()) {
        mLogger.error("Loading guild data could not be queued.");
        return false;
    }
    if (!waitForLoad("guild data", [this] { return mGuildSet.isLoading(); })) return false;
    mGuildSet.recalPost();
    mGuildSet.recalRank();
    return true;
}

void Worldhost::preloadArenaPlayers() {
    mArenaLoadingCount = 0;
    mArenaLoadingTime = static_cast<Engine::Int32>(std::time(nullptr));
    for (Engine::Int32 rank = 0; rank < mArena.getMaxRank(); ++rank) {
        const Arena::Info* info = mArena.getInfo(rank);
        if (info == nullptr || !info->mValid || info->mIsRobot) continue;
        // A load that cannot be queued would never come back: it is not waited for.
        if (!mGameDB.loadOfflinePlayer(info->mName, OPLO_ForArena, 0, 0, 0, 0)) {
            mLogger.error("Arena player of rank %d could not be queued.", rank);
            continue;
        }
        ++mArenaLoadingCount;
    }
    while (mArenaLoadingCount > 0 &&
           std::time(nullptr) - mArenaLoadingTime <= kArenaLoadingSeconds) {
        {
            // A loaded player gets his script twin, which needs the interpreter's lock; the
            // start-up already holds the world lock.
            PythonEngine::GIL gil;
            mGameDB.update();
            processDB_LoadOfflinePlayer();
        }
        clockSleep(1);
    }
    mLoadedArena = true;
}

void Worldhost::waitForWholeMinute(Engine::Int32 noWaitTime, int second) {
    if (noWaitTime != 0 || second == 0) return;
    mLogger.log("Wait time...");
    clockSleep(static_cast<Engine::UInt64>(kSecondsPerMinute - second) * kMsPerSecond);
}

// ---- Least bodies until the features that own them arrive ----
