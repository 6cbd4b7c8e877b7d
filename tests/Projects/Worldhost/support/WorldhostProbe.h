#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ScopedLock.h"
#include "Projects/Worldhost/FrameClock.h"
#include "Projects/Worldhost/Scenes/ListedInfos.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/ShutdownWorld.h"
#include "Projects/Worldhost/Worldhost.h"

// Reaches into a Worldhost for the tests (a friend of the class).
class WorldhostProbe {
public:
    explicit WorldhostProbe(Worldhost& app) : mApp(app) {}

    Engine::UInt64 serverFrame() const { return mApp.mServerFrame; }
    void setServerFrame(Engine::UInt64 frame) { mApp.mServerFrame = frame; }
    void setStartTime(Engine::UInt64 start) { mApp.mServerStartTime = start; }
    void setLoadedArena(bool loaded) { mApp.mLoadedArena = loaded; }
    bool clientsLocked() const { return mApp.mClientsMutex.isLocked(); }
    Engine::Mutex& clientsMutex() { return mApp.mClientsMutex; }
    bool worldLocked() const { return mApp.mPythonMutex.isLocked(); }
    bool debugClientsLocked() const { return mApp.mDebugClientsMutex.isLocked(); }
    bool protocolDebug() const { return mApp.mProtocolDebug; }
    Engine::Int32 goldMoneyConvertParam() const { return mApp.mGoldMoneyConvertParam; }
    Engine::Int32 playerOnlineTime() const { return mApp.mPlayerOnlineTime; }
    Engine::Int32 maxLoading() const { return mApp.mMaxLoading; }
    const std::string& webCenterUrl() const { return mApp.mWebCenterUrl; }
    const std::unordered_map<std::string, Engine::Int32>& offlinePlayers() const {
        return mApp.mOfflinePlayers;
    }
    // The frame reads only the connections the server lists as ready: the tests' servers
    // list them from here on (they are set before any client connects).
    void setServer(std::unique_ptr<Engine::Net::Server> server) {
        if (server) Worldhost::trackClientArrivals(*server);
        mApp.mServer = std::move(server);
    }
    Engine::Net::Server* server() { return mApp.mServer.get(); }
    GoldMoneyUsage& goldMoneyUsage() { return mApp.mGoldMoneyUsage; }
    RandomSystem& randomSystem() { return mApp.mRandomSystem; }

    // Client connections
    void setRunning(bool running) { mApp.mRunning = running; }
    void setMaxClients(Engine::Int32 maxClients) { mApp.mMaxClients = maxClients; }
    void setPingTime(Engine::Int32 pingTime) { mApp.mPingTime = pingTime; }
    void setProtocolDebug(bool on) { mApp.mProtocolDebug = on; }
    void addServerID(Engine::Int32 serverID) { mApp.addServerID(serverID); }
    GameClientSet& clients() { return mApp.mGameClientSet; }
    PlayerSet& players() { return mApp.mPlayerSet; }
    AuthClient& authClient() { return mApp.mAuthClient; }
    size_t servedCount() {
        Engine::ScopedLock lock(mApp.mClientsMutex);
        return mApp.mAvaliableClients.size();
    }
    // The frame's drain of client messages, under the client-table lock as in a frame.
    void drainClients() {
        Engine::ScopedLock lock(mApp.mClientsMutex);
        mApp.processClientProtocols();
    }
    // Client messages the frames have read so far, and the most of one connection's a frame.
    Engine::Int32 clientMessagesRead() const { return mApp.mTotalProtocolCallCount; }
    void setClientMessagesPerFrame(Engine::Int32 share) {
        mApp.mConfig.mMaxClientMessagesPerFrame = share;
    }
    void runTimeEvents(Engine::UInt64 frame, Engine::UInt64 elapseTime) {
        Engine::ScopedLock lock(mApp.mClientsMutex);
        mApp.mServerFrame = frame;
        mApp.processTimeEvent(elapseTime);
    }
    std::list<Engine::Int32>& waitingClients() { return mApp.mWaitingClients; }
    std::unordered_map<Engine::Int32, Engine::Int32>& loadingClients() {
        return mApp.mLoadingClients;
    }
    bool hasProtocolHandler(Engine::Int32 id) const { return mApp.mHandleProtocol[id] != nullptr; }
    // Runs the Playing-state handler registered for the message's id; false when none is or
    // when the handler drops the message.
    bool handle(GameClient* client, const char* data, int length) {
        const Engine::UInt8 id = static_cast<Engine::UInt8>(data[0]);
        if (id >= Worldhost::kProtocolCount || mApp.mHandleProtocol[id] == nullptr) return false;
        return (mApp.*mApp.mHandleProtocol[id])(client, data, length);
    }
    // One message of a playing client through the Playing-state dispatch table.
    void dispatchPlaying(GameClient* client, const std::string& message) {
        mApp.processClientProtocols_Playing(client, message.data(),
                                            static_cast<int>(message.size()));
    }

    // Login road
    // The world pools a login needs (players, roles, items, pets), count slots each.
    bool initWorldPools(Engine::Int32 count) {
        return mApp.mItemSet.initItems(count) && mApp.mRoleSet.initRoles(count) &&
               mApp.mPetSet.initPets(count) && mApp.mPlayerSet.initPlayers(count);
    }
    // The login steps of a frame, in frame order, under the frame's two locks.
    void loginFrame() {
        Engine::ScopedLock clients(mApp.mClientsMutex);
        PythonEngine::Lock world(mApp.mPythonMutex);
        mApp.mAuthClient.update();
        mApp.processDB_LoadOfflinePlayer();
        mApp.processWaiting();
        mApp.processAuth();
        mApp.processClientProtocols();
    }
    // A whole frame, as the frame loop runs it.
    void runFrame() { mApp.runFrame(mApp.clockNow() - mApp.mServerStartTime); }
    // The summary of the limited client lines whose minute is over.
    void flushClientLog() { mApp.flushClientLog(); }
    // The login slice before a frame due `dueInMs` from now on the world's clock.
    bool serveLoginsBeforeFrame(Engine::UInt64 dueInMs) {
        return mApp.serveLoginsBeforeFrame(mApp.clockNow() + dueInMs);
    }
    void processWaiting() { mApp.processWaiting(); }
    // Connections not logged in: admitted, swept by a frame at elapsed ms, counted.
    bool admitPendingLogin(Engine::Int32 clientID) { return mApp.admitPendingLogin(clientID); }
    void closeSilentClients(Engine::UInt64 elapsed) { mApp.closeSilentClients(elapsed); }
    size_t pendingLogins() const { return mApp.mPendingLogins.size(); }
    Engine::UInt64 elapsedNow() { return mApp.clockNow() - mApp.mServerStartTime; }
    void setLoginLimits(Engine::Int32 timeoutMs, Engine::Int32 perAddress) {
        mApp.mConfig.mLoginTimeout = timeoutMs;
        mApp.mConfig.mMaxPendingLoginsPerAddress = perAddress;
    }
    void processChat() { mApp.processChat(); }
    void setMaxLoading(Engine::Int32 maxLoading) { mApp.mMaxLoading = maxLoading; }
    void setSingleBossPoint(Engine::Int32 points) { mApp.mSingleBossPoint = points; }
    // Scenes: the initial scene and StayTime, and a scene-index pool of that many slots.
    void setSceneSettings(Engine::Int32 initScene, Engine::Int32 stayTime) {
        mApp.mInitSceneID = initScene;
        mApp.mStayTime = stayTime;
    }
    void initSceneIndexes(Engine::Int32 slots) {
        mApp.mDungeonIndex = std::make_unique<SceneIndexPool>(slots);
    }
    // What the snapshots of a round of login work list.
    ListedInfos& listedInfos() { return *mApp.mListedInfos; }
    void setRegeneration(Engine::Int32 stepMinutes, Engine::Int32 perStep,
                         Engine::Int32 maxVitality, Engine::Int32 maxVigor) {
        mApp.mPlayerOnlineTime = stepMinutes;
        mApp.mVitalityPerTime = perStep;
        mApp.mMaxVitality = maxVitality;
        mApp.mMaxVigor = maxVigor;
    }
    SessionManager& sessions() { return mApp.mSessionManager; }
    Arena& arena() { return mApp.mArena; }
    bool isNameUsed(const char* name) const { return mApp.isNameUsed(name); }

    // Start-up waits
    void waitForWholeMinute(Engine::Int32 noWaitTime, int second) {
        mApp.waitForWholeMinute(noWaitTime, second);
    }
    bool waitForLoad(const char* what, const std::function<bool()>& loading) {
        return mApp.waitForLoad(what, loading);
    }

    Engine::DBLogger& dbLogger() { return mApp.mDBLogger; }

    // GM actions
    VipManager& vipManager() { return mApp.mVipManager; }
    bool loadUIClosed(const char* path) { return mApp.loadUIClosed(path); }

    // World-object pools and their saves
    GameDB& gameDB() { return mApp.mGameDB; }
    RoleSet& roles() { return mApp.mRoleSet; }
    ItemSet& items() { return mApp.mItemSet; }
    ItemTemplateSet& itemTemplates() { return mApp.mItemTemplateSet; }
    PetSet& pets() { return mApp.mPetSet; }

    // Debug console
    bool openDebugConsole(Engine::Int32 openDebug, Engine::Int32 port, Engine::Int32 maxClients,
                          const std::string& secret) {
        return mApp.openDebugConsole(openDebug, port, maxClients, secret);
    }
    void closeStaleDebugClients(Engine::Int64 now) { mApp.closeStaleDebugClients(now); }
    bool hasDebugServer() const { return mApp.mDebugServer != nullptr; }
    Engine::UInt16 debugPort() const {
        return mApp.mDebugServer ? mApp.mDebugServer->getListenPort() : 0;
    }
    size_t debugClientCount() {
        Engine::ScopedLock lock(mApp.mDebugClientsMutex);
        return mApp.mAvaliableDebugClients.size();
    }
    // Console connections accepted before the frames run.
    size_t earlyDebugClientCount() {
        Engine::ScopedLock lock(mApp.mDebugClientsMutex);
        return mApp.mEarlyDebugClients.size();
    }
    Engine::Mutex& worldMutex() { return mApp.mPythonMutex; }
    // The frame's console pass, under the frame's locks (and the interpreter's, when it runs).
    void drainDebugClients() {
        Engine::ScopedLock clients(mApp.mClientsMutex);
        PythonEngine::Lock world(mApp.mPythonMutex);
        mApp.processDebugClientProtocols();
    }
    void setDebugConnectTime(Engine::Int32 time) {
        Engine::ScopedLock lock(mApp.mDebugClientsMutex);
        for (auto& entry : mApp.mAvaliableDebugClients) entry.second = time;
    }

    // Playing-state dispatch: the handler the table holds for data[0], as a frame calls it;
    // false when the id has no row.
    bool dispatchPlaying(GameClient* client, const char* data, int length) {
        const Engine::UInt8 id = static_cast<Engine::UInt8>(data[0]);
        if (id >= Worldhost::kProtocolCount) return false;
        const Worldhost::HandleProtocol handler = mApp.mHandleProtocol[id];
        if (handler == nullptr) return false;
        (void)(mApp.*handler)(client, data, length);
        return true;
    }
    // Payments
    void setServerID(Engine::Int32 serverID) { mApp.mServerID = serverID; }
    void setGoldMoneyConvertParam(Engine::Int32 value) { mApp.mGoldMoneyConvertParam = value; }
    PayClient& payClient() { return mApp.mPayClient; }
    size_t payProcessingCount() const { return mApp.mPayProcessing.size(); }
    // The frame's payment steps: the link, the database results and finished player loads,
    // then the results.
    void payFrame() {
        mApp.mPayClient.update();
        mApp.mGameDB.update();
        mApp.processDB_LoadOfflinePlayer();
        mApp.processPay();
    }

    // Time events, reload windows and web-centre requests
    void watchFile(const std::string& path) {
        mApp.mFileModified[path] =
            std::make_unique<Worldhost::FileModifiedInfo>(0, &Worldhost::onReloadConfigModified);
    }
    const std::vector<Worldhost::ReloadConfig>& reloadConfigs() const {
        return mApp.mReloadConfigs;
    }
    void processReloadConfig() { mApp.processReloadConfig(); }
    Engine::UInt64 serverMinute() const { return mApp.mServerMinute; }
    void setServerMinute(Engine::UInt64 minute) { mApp.mServerMinute = minute; }
    void setWebCenter(const std::string& url, const std::string& serverName) {
        mApp.mWebCenterUrl = url;
        mApp.mServerName = serverName;
    }
    HttpQueue& httpQueue() { return mApp.mHttpQueue; }
    void setMaxPlayers(Engine::Int32 maxPlayers) { mApp.mMaxPlayers = maxPlayers; }
    size_t httpWaitingCount() const { return mApp.mHttpQueueWaitings.size(); }
    // A served connection bound to a player, as after a login.
    GameClient* addPlayingClient(Engine::Int32 clientID, Engine::Int32 playerIndex) {
        const Engine::Int32 slot = mApp.mGameClientSet.addClient(clientID);
        GameClient* client = mApp.mGameClientSet.getClient(slot);
        if (client == nullptr) return nullptr;
        client->setStatus(GameClient::S_Playing);
        client->setPlayerIndex(playerIndex);
        Engine::ScopedLock lock(mApp.mClientsMutex);
        mApp.serveClient(clientID, slot);
        return client;
    }
    void addOfflinePlayer(const std::string& uuid, Engine::Int32 index) {
        mApp.mOfflinePlayers[uuid] = index;
    }
    void setOfflinePlayerClearTime(Engine::Int32 seconds) {
        mApp.mOfflinePlayerClearTime = seconds;
    }

    // Level work and finished player loads
    void setThirdRoleLevel(Engine::Int32 level) { mApp.mThirdRoleLevel = level; }
    void processOfflinePlayerLoads() { mApp.processDB_LoadOfflinePlayer(); }
    Engine::Int32 arenaLoadingCount() const { return mApp.mArenaLoadingCount; }
    void setArenaLoadingCount(Engine::Int32 count) { mApp.mArenaLoadingCount = count; }
    Engine::Int32 arenaLoadingTime() const { return mApp.mArenaLoadingTime; }

    // Dungeons: configuration, the held scene indexes and their pool, the broker's battles.
    void applyConfig(const Engine::ConfigFile& cfg) { mApp.applyConfig(cfg); }
    std::unordered_map<std::string, Engine::Int32>& heldSceneIndexes() {
        return mApp.mCurDungeonIndex;
    }
    void makeSceneIndexPool(Engine::Int32 slots) {
        mApp.mDungeonIndex = std::make_unique<SceneIndexPool>(slots);
    }
    SceneIndexPool* sceneIndexPool() { return mApp.mDungeonIndex.get(); }
    Skirmbroker& broker() { return mApp.mSkirmbroker; }
    // Gift codes: the world's gift-code database link and the frame's step for its answers.
    ActiveKeyManager& activeKeys() { return mApp.mActiveKeyManager; }
    void processActiveKey() { mApp.processActiveKey(); }

    // Matchmaking: the wait, a room-index pool of that many slots, the two queue steps of a
    // frame, and the room of a player's running match (-1 when none).
    void setTeamWaitTime(Engine::Int32 seconds) { mApp.mTeamWaitTime = seconds; }
    void makeRoomIndexPool(Engine::Int32 slots) {
        mApp.mRoomIndex = std::make_unique<Engine::MultiList<int>>(slots, 1);
    }
    void matchFrame() {
        mApp.processPvPQueue();
        mApp.processPvEQueue();
    }
    Engine::Int32 runningMatch(const char* uuid) const {
        auto found = mApp.mFigthing.find(uuid);
        return found != mApp.mFigthing.end() ? found->second : -1;
    }

private:
    Worldhost& mApp;
};

// A clock that only moves when told to; a sleep moves it by the time slept.
class FakeClock : public FrameClock {
public:
    Engine::UInt64 now() override { return mNow; }
    void sleep(Engine::UInt64 ms) override {
        mSleeps.push_back(ms);
        if (mProbe != nullptr)
            mSleptUnlocked = mSleptUnlocked && !mProbe->clientsLocked() && !mProbe->worldLocked();
        mNow += ms;
    }

    Engine::UInt64 mNow = 0;
    std::vector<Engine::UInt64> mSleeps;
    WorldhostProbe* mProbe = nullptr;
    bool mSleptUnlocked = true;
};

// A world for the shutdown saves that records what was asked of it.
class FakeShutdownWorld : public ShutdownWorld {
public:
    struct FakePlayer {
        Engine::Int32 mIndex;
        bool mExists;
        Engine::Int32 mClientID;
    };
    struct FakeGuild {
        Engine::Int32 mSlot;
        Engine::Int32 mMembers;  // -1: no guild in the slot
    };

    std::vector<Engine::Int32> getPlayerIndices() override {
        std::vector<Engine::Int32> indices;
        for (const FakePlayer& player : mPlayers) indices.push_back(player.mIndex);
        return indices;
    }
    bool hasPlayer(Engine::Int32 index) override { return find(index).mExists; }
    Engine::Int32 getPlayerClientID(Engine::Int32 index) override { return find(index).mClientID; }
    void sendShutdownNotice(Engine::Int32 clientID) override {
        record("notice " + std::to_string(clientID));
    }
    void takePlayerOffline(Engine::Int32 index) override {
        record("offline " + std::to_string(index));
    }
    void savePlayer(Engine::Int32 index) override { record("save " + std::to_string(index)); }
    std::vector<Engine::Int32> getGuildSlots() override {
        std::vector<Engine::Int32> slots;
        for (const FakeGuild& guild : mGuilds) slots.push_back(guild.mSlot);
        return slots;
    }
    Engine::Int32 getGuildMemberCount(Engine::Int32 slot) override {
        for (const FakeGuild& guild : mGuilds) {
            if (guild.mSlot == slot) return guild.mMembers;
        }
        return -1;
    }
    void saveGuild(Engine::Int32 slot) override { record("guild " + std::to_string(slot)); }
    Engine::Int32 getArenaMaxRank() override { return mArenaMaxRank; }
    void saveArenaRank(Engine::Int32 rank) override { record("arena " + std::to_string(rank)); }
    void drainGameDB() override { record("drain"); }

    void record(const std::string& what) { mTrace->push_back(what); }

    std::vector<FakePlayer> mPlayers;
    std::vector<FakeGuild> mGuilds;
    Engine::Int32 mArenaMaxRank = 0;
    std::vector<std::string>* mTrace = nullptr;

private:
    FakePlayer find(Engine::Int32 index) {
        for (const FakePlayer& player : mPlayers) {
            if (player.mIndex == index) return player;
        }
        return FakePlayer{index, false, -1};
    }
};
