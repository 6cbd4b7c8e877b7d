#include "Engine/ScopedLock.h"
#include "Projects/Worldhost/LiveShutdownWorld.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/ShutdownWorld.h"
#include "Projects/Worldhost/Worldhost.h"

void Worldhost::onShutdown() {
    observeShutdown("Server::shutdown");
    if (mServer) mServer->shutdown();
    if (mIsNormalExit.load()) {
        // Script code and world objects need the world lock and the interpreter's lock.
        PythonEngine::Lock lock(mPythonMutex);
        if (mPythonEngineOk) {
            observeShutdown("PythonEngine::invoke(MSG_SERVER_SHUTDOWN)");
            PythonEngine::invoke(MSG_SERVER_SHUTDOWN, boost::python::object(0),
                                 boost::python::object(0));
        }
        LiveShutdownWorld live(*this);
        saveWorld(mShutdownWorld ? *mShutdownWorld : live);
    }
    releaseComponents();
}

void Worldhost::saveWorld(ShutdownWorld& world) {
    Engine::Int32 saved = 0;
    // Hands finished results back between batches, so the result stream never piles up.
    auto pauseEveryBatch = [&world, &saved]() {
        if (saved % kSavesPerDrain == 0) world.drainGameDB();
    };
    for (Engine::Int32 index : world.getPlayerIndices()) {
        ++saved;
        if (world.hasPlayer(index)) {
            const Engine::Int32 clientID = world.getPlayerClientID(index);
            if (clientID != -1) {
                world.sendShutdownNotice(clientID);
                world.takePlayerOffline(index);
            }
            world.savePlayer(index);
        }
        pauseEveryBatch();
    }
    for (Engine::Int32 slot : world.getGuildSlots()) {
        ++saved;
        if (world.getGuildMemberCount(slot) >= 1) world.saveGuild(slot);
        pauseEveryBatch();
    }
    if (mLoadedArena) {
        const Engine::Int32 maxRank = world.getArenaMaxRank();
        for (Engine::Int32 rank = 0; rank < maxRank; ++rank) world.saveArenaRank(rank);
    }
}

// Every step tolerates a component that never started (failed start-up). Threads are
// stopped without the world lock, so a GM request waiting for it can finish.
void Worldhost::releaseComponents() {
    {
        PythonEngine::Lock lock(mPythonMutex);
        observeShutdown("PlayerSet::clearPlayers");
        mPlayerSet.clearPlayers();
        observeShutdown("RoleSet::clearRoles");
        mRoleSet.clearRoles();
    }
    observeShutdown("RoleTemplateSet::clearAllTemplates");
    mRoleTemplateSet.clearAllTemplates();
    observeShutdown("SkillSet::clearTemplates");
    mSkillSet.clearTemplates();
    observeShutdown("TalentSet::clearTemplates");
    mTalentSet.clearTemplates();
    observeShutdown("RewardSet::clearAllRewards");
    mRewardSet.clearAllRewards();
    {
        // Dungeons, maps and shops drop their twins: script objects die under both locks.
        PythonEngine::Lock lock(mPythonMutex);
        observeShutdown("DungeonSet::clearAllDungeons");
        mDungeonSet.clearAllDungeons();
        observeShutdown("MapSet::clearAllMaps");
        mMapSet.clearAllMaps();
        observeShutdown("NpcSet::clearAllTalkNpc");
        mNpcSet.clearAllTalkNpc();
        observeShutdown("ShopSet::clearAllShops");
        mShopSet.clearAllShops();
        // The settings store's cached values are script objects too.
        observeShutdown("ServerDefault::shutdown");
        mServerDefault.shutdown();
    }
    observeShutdown("ChatSystem::stop");
    mChatSystem.stop();
    {
        PythonEngine::Lock lock(mPythonMutex);
        observeShutdown("ItemSet::clearItems");
        mItemSet.clearItems();
    }
    observeShutdown("ItemTemplateSet::clearAllTemplates");
    mItemTemplateSet.clearAllTemplates();
    {
        // The registries may hold the only reference to an activity object: releasing it
        // runs script code.
        PythonEngine::Lock lock(mPythonMutex);
        observeShutdown("ActivityManager::clearActivities");
        mActivityManager.clearActivities();
        observeShutdown("GuildActivityManager::clearActivities");
        mGuildActivityManager.clearActivities();
    }
    observeShutdown("MailSystem::clearMail");
    mMailSystem.clearMail();
    observeShutdown("DataEye::shutdown");
    mDataEye.shutdown();
    observeShutdown("GameDB::shutdown");
    mGameDB.shutdown();
    observeShutdown("MailDB::shutdown");
    mMailDB.shutdown();
    observeShutdown("GMClient::shutdown");
    mGMClient.shutdown();
    observeShutdown("AuthClient::shutdown");
    mAuthClient.shutdown();
    observeShutdown("PayClient::shutdown");
    mPayClient.shutdown();
    {
        PythonEngine::Lock lock(mPythonMutex);
        // Guilds and their members drop their twins while the interpreter still runs.
        mGuildSet.clearData();
        observeShutdown("PythonEngine::clearPyObjs");
        PythonEngine::clearPyObjs();
        // Script loads still waiting hold the scripts' callbacks: they must go before the
        // interpreter does.
        mLoadPlayerForPythonRequest.clear();
        mLoadPlayerForPython.clear();
    }
    observeShutdown("shutdownPythonEngine");
    shutdownPythonEngine();
    observeShutdown("TLogDestroy");
    TLogDestroy();
}

void Worldhost::observeShutdown(const char* step) {
    if (mShutdownObserver) mShutdownObserver(step);
}

bool Worldhost::startupPythonEngine(Engine::Int32 argc, char** argv) {
    // startInterpreter logs "Initializing python engine..." on this logger.
    if (!PythonEngine::startInterpreter(argc, argv, mLogger)) return false;
    mPythonEngineOk = true;
    return true;
}

void Worldhost::shutdownPythonEngine() {
    if (!mPythonEngineOk) return;
    // The interpreter is finalised with the world lock held and its own lock free.
    Engine::ScopedLock lock(mPythonMutex);
    PythonEngine::stopInterpreter(mLogger);
    mPythonEngineOk = false;
}
