/*
 * Builds and tears down the world server object, copies the configuration into its members and
 * picks the clock that paces it. The constructor publishes the object through global hooks
 * (instance pointer, outbox, guild clock) before it fills the handler tables, and the destructor
 * takes those hooks back. Settings flow from the file into mConfig and from there into members.
 * The clock helpers use the injected FrameClock when one is set and the engine timer otherwise, so
 * their callers need not tell the two apart.
 */
#include "Projects/Worldhost/Worldhost.h"

#include "Projects/Worldhost/FrameClock.h"
#include "Projects/Worldhost/Login/LoginBudget.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Scenes/ListedInfos.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/GuildClock.h"
#include "Projects/Worldhost/WorldhostOutbox.h"

Worldhost* Worldhost::mInstance = nullptr;

// This runs before any configuration is read: settings such as mServerID and mMaxPlayers hold 0
// until applyConfig() replaces them.
Worldhost::Worldhost()
    : mServerID(0),
      mServerPort(0),
      mPythonEngineOk(false),
      mServerStartTime(0),
      mServerFrame(0),
      mServerMinute(0),
      mMaxClients(0),
      mMaxPlayers(0),
      mLastSendDataSize(0),
      mLastRecvDataSize(0),
      mSendDataSize(0),
      mRecvDataSize(0),
      mTotalLoginCount(0),
      mTotalProtocolCallCount(0),
      mMaxLoading(0),
      mLogger("Server"),
      mProtocolDebug(false),
      mIsNormalExit(true),
      mLoadedArena(false),
      mPlayerOnlineTime(0),
      mVitalityPerTime(0),
      mMaxVitality(0),
      mMaxVigor(0),
      mSingleBossPoint(0),
      mTeamWaitTime(0),
      mPingTime(0),
      mWorldChatLevel(0),
      mGoldMoneyConvertParam(0),
      mCanMakePayments(true),
      mInitSceneID(0),
      mInitBattleID(0),
      mStayTime(0),
      mSecondRoleDungeonID(0),
      mThirdRoleDungeonID(0),
      mThirdRoleLevel(0),
      mThirdRoleVipLevel(0),
      mRaidMaterialType(0),
      mRaidMaterialID(0),
      mRaidCostGold(0),
      mMaxGuildNumPerPage(0),
      mMaxGuildMemberNumPerPage(0),
      mMaxGuildApplicationNumPerPage(0),
      mMaxGuildActivityNumPerPage(0),
      mMaxGuildEventNumPerPage(0),
      mIsOpenActiveKey(true),
      mShowVipExperience(true),
      mOfflinePlayerClearTime(0),
      mLoadPlayerForPythonCounter(0),
      mArenaLoadingCount(0),
      mArenaLoadingTime(0),
      mActiveKeyCooldown(0),
      mPayProcessingIdx(0),
      mProtocolTrace("./PLogs/"),
      mNextLostTimeCheck(0),
      mLastLostTime(0),
      mFrameClock(nullptr),
      mShutdownWorld(nullptr) {
    mInstance = this;
    mOutbox = std::make_unique<WorldhostOutbox>(*this);
    // The registry holds a bare pointer while mOutbox owns the object, so the destructor has to
    // unregister it before the members go.
    WorldOutbox::setInstance(mOutbox.get());
    // The guild rules read the world's calendar clock (the one setWallClock sets).
    GuildClock::set([this] { return calendarNow(); });
    // Both tables are plain arrays whose entries have no value until set. Clearing must come
    // before the init calls below, or it would wipe the handlers they enter.
    for (ModifiedAttribute& entry : mHandleModifiedAttribute) entry = nullptr;
    for (HandleProtocol& entry : mHandleProtocol) entry = nullptr;
    initTimeEventHandlers();
    mListedInfos = std::make_unique<ListedInfos>();
    mLoginBudget = std::make_unique<LoginBudget>();
    initProtocolHandlers();
    initModifiedAttributeHandlers();
}

Worldhost::~Worldhost() {
    // Answers still queued go to this object while it is whole.
    mHttpQueue.shutdown();
    // Cleared after the queue's shutdown, so code run by a late answer still finds the instance.
    mInstance = nullptr;
    // A different outbox may have been registered since, as tests do; that one stays in place.
    if (WorldOutbox::getInstance() == mOutbox.get()) WorldOutbox::setInstance(nullptr);
    // The clock set by the constructor captures this, so it must be replaced before the object is
    // gone.
    GuildClock::set({});
    mRoomIndex.reset();
    mDungeonIndex.reset();
}

// Only the battle point has a hook.
void Worldhost::initModifiedAttributeHandlers() {
    // The type is the table index, so it must lie below kModifiedAttributeCount (35).
    mHandleModifiedAttribute[MAT_BattlePoint] = &Worldhost::handleModifiedAttribute_BattlePoint;
}

// Values are applied only after the file has loaded, so a failed load leaves mConfig and the
// members as they were.
bool Worldhost::loadConfig(int argc, char** argv) {
    const char* path = WorldhostConfig::pathFromArgs(argc, argv);
    Engine::ConfigFile cfg;
    if (!cfg.load(path)) return false;
    applyConfig(cfg);
    return true;
}

// The members are copies: a later change to mConfig does not reach them until this runs again.
void Worldhost::applyConfig(const Engine::ConfigFile& cfg) {
    mConfig.read(cfg);

    mServerID = mConfig.mServerID;
    mServerName = mConfig.mServerName;
    mMaxClients = mConfig.mMaxClients;
    mWebCenterUrl = mConfig.mWebCenterUrl;
    mProtocolDebug = mConfig.mOpenProtocolDebug != 0;
    mMaxPlayers = mConfig.mMaxPlayers;
    mMaxGuildNumPerPage = mConfig.mMaxGuildNumPerPage;
    mMaxGuildMemberNumPerPage = mConfig.mMaxGuildMemberNumPerPage;
    mMaxGuildApplicationNumPerPage = mConfig.mMaxGuildApplicationNumPerPage;
    mMaxGuildActivityNumPerPage = mConfig.mMaxGuildActivityNumPerPage;
    mMaxGuildEventNumPerPage = mConfig.mMaxGuildEventNumPerPage;
    mPlayerOnlineTime = mConfig.mPlayerOnlineTime;
    mVitalityPerTime = mConfig.mVitalityPerTime;
    mMaxVitality = mConfig.mMaxVitality;
    mMaxVigor = mConfig.mMaxVigor;
    mSingleBossPoint = mConfig.mSingleBossPoint;
    mTeamWaitTime = mConfig.mTeamWaitTime;
    mPingTime = mConfig.mPingTime;
    mWorldChatLevel = mConfig.mWorldChatLevel;
    mChatSystem.setRate(mConfig.mChatLinesPerSecond, mConfig.mChatBurst,
                        mConfig.mChatLinesPerFrame);
    mOfflinePlayerClearTime = mConfig.mOfflinePlayerClearTime;
    mMaxLoading = mConfig.mMaxLoading;
    mGoldMoneyConvertParam = mConfig.mMoneyConvert;
    mInitSceneID = mConfig.mInitScene;
    mInitBattleID = mConfig.mInitBattleID;
    mStayTime = mConfig.mStayTime;
    mSecondRoleDungeonID = mConfig.mSecondRoleDungeonID;
    mThirdRoleDungeonID = mConfig.mThirdRoleDungeonID;
    mThirdRoleLevel = mConfig.mThirdRoleLevel;
    mRaidMaterialType = mConfig.mRaidMaterialType;
    mRaidMaterialID = mConfig.mRaidMaterialID;
    mRaidCostGold = mConfig.mRaidCostGold;
    mActiveKeyCooldown = mConfig.mActiveKeyCooldown;
}

// Must be paired with unlockPythonEngine(): the frame runs under the same lock and would wait for
// as long as it is held.
void Worldhost::lockPythonEngine() { PythonEngine::lock(mPythonMutex); }

void Worldhost::unlockPythonEngine() { PythonEngine::unlock(mPythonMutex); }

// extraString reaches only the structured record; the database row is written without it.
void Worldhost::logToDB(const char* account, const char* name, Engine::Int32 level,
                        Engine::Int32 vipLevel, Engine::Int32 type, Engine::Int32 param0,
                        Engine::Int32 param1, Engine::Int32 param2, Engine::Int32 param3,
                        const char* paramDescription, const std::string& extraString) {
    // The log database first, then the structured record; neither reports back.
    mDBLogger.log(mServerID, account, name, level, vipLevel, type, param0, param1, param2, param3,
                  paramDescription);
    Tlog(mServerID, account, name, level, vipLevel, type, param0, param1, param2, param3,
         paramDescription, extraString);
}

Engine::UInt64 Worldhost::clockNow() { return mFrameClock ? mFrameClock->now() : mTimer.now(); }

// A frame clock counts whole milliseconds, so its reading is scaled: 1234 ms gives 1234000.
Engine::UInt64 Worldhost::clockNowMicros() {
    return mFrameClock ? mFrameClock->now() * 1000 : mTimer.nowMicros();
}

void Worldhost::clockSleepUntil(Engine::UInt64 ms) {
    if (!mFrameClock) {
        mTimer.sleepUntil(ms);
        return;
    }
    const Engine::UInt64 now = mFrameClock->now();
    // The times are unsigned, so a passed deadline must not be subtracted: due 1000 at 1005 would
    // wrap to about 1.8e19 ms. It returns at once instead, while due 1000 at 980 sleeps 20 ms.
    if (ms > now) mFrameClock->sleep(ms - now);
}

void Worldhost::clockSleep(Engine::UInt64 ms) {
    if (mFrameClock) {
        mFrameClock->sleep(ms);
    } else {
        mTimer.sleep(ms);
    }
}
