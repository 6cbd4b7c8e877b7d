#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/LogLimiter.h"
#include "Engine/Mutex.h"
#include "Engine/Net/ServerEventQueue.h"
#include "Engine/ServerApplication.h"
#include "Engine/Timer.h"
#include "Engine/TimerImpl.h"
#include "Engine/Types.h"
#include "Projects/Public/BProtocols.h"
#include "Projects/Skirmhost/BattleClientSet.h"
#include "Projects/Skirmhost/BattleOutbox.h"
#include "Projects/Skirmhost/Combat/BattleEventSystem.h"
#include "Projects/Skirmhost/Combat/BattleSystemConfig.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectManager.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillManager.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObjectManager.h"
#include "Projects/Skirmhost/GameSet.h"
#include "Projects/Skirmhost/Map/MapSet.h"
#include "Projects/Skirmhost/Protocols.h"

namespace Engine {
namespace Net {
class Client;
class Server;
}  // namespace Net
}  // namespace Engine

class BattleClient;
class FGReconnectThread;
class Game;

// The battle server: one link to the broker, over which it logs in, receives the battles placed
// on it and reports their events, and one listener for the players' own connections. Runs
// every battle in 20 ms frames on the main thread.
//
// Threads: the main thread runs start-up and the frame; the listener's network threads raise
// player connection events (netCallbackC), which are queued for the frame; the reconnect thread
// rebuilds a lost broker link. Lock order: mGameClientsMutex, then mClientMutex. mClientMutex
// guards mClient and every call into it (sends included); the frame takes it to fetch the
// broker's messages, releases it, and runs their handlers without it. Battle state is touched
// by the main thread only. A replaced broker link is destroyed by the main thread between
// frames, never while a frame may be sending on it.
class Skirmhost : public Engine::ServerApplication, public BattleOutbox {
public:
    // `clock` replaces the wall clock of the frame loop (tests); null means the wall clock.
    explicit Skirmhost(std::unique_ptr<Engine::TimerImpl> clock = nullptr);
    ~Skirmhost() override;

    static Skirmhost* getInstance() { return mInstance; }

    [[nodiscard]] bool startup(int argc, char** argv) override;
    bool update() override;
    void onShutdown() override;

    // BattleOutbox
    bool sendDataToClient(Engine::Int32 clientID, const char* data, Engine::Int32 length) override;
    void sendDataToClients(const Engine::Int32* clientIDs, Engine::Int32 count, const char* data,
                           Engine::Int32 length) override;
    bool sendDataToManager(const char* data, Engine::Int32 length) override;
    bool sendDataForSync(Engine::Int32 worldhostID, Engine::Int32 gameIndex, const char* data,
                         Engine::Int32 length) override;
    void shutdownClient(Engine::Int32 clientID) override;
    Engine::UInt64 getCurServerFrame() const override { return mServerFrame; }

    // Fatal-signal handler, offered for installation: stops the loop and writes one core dump
    // (gcore) the first time; a later signal ends the process. Signal 31 only stops the loop.
    void onCrashDump(int signo);

    // Start-up pieces, also used by tests that drive the frame without a broker.
    [[nodiscard]] bool startPools(Engine::Int32 maxGames, Engine::Int32 maxClients);
    // Restarts the frame count at the clock's present reading.
    void resetFrameClock();

    // Called on the reconnect thread.
    void reconnectToSkirmbroker(FGReconnectThread& thread);

    static void netCallbackC(void* param, Engine::Int32 clientID, Engine::Int32 event);
    // The frame's first step with the player listener: the events queued by netCallbackC
    // since the last frame, applied in order.
    void applyClientEvents();
    static void netCallbackB(void* param, Engine::Int32 event);

    static constexpr Engine::Int32 kFrameMs = 20;
    static constexpr Engine::Int32 kFramesPerSecond = 50;
    static constexpr const char* kConfigFile = "sh.config";
    // How long a broker login waits for its answer.
    static constexpr Engine::Int64 kLoginTimeoutMs = 3000;
    // Pause after a failed connect or a refused login before the next try.
    static constexpr Engine::UInt64 kRetryPauseMs = 1000;
    // How far the frame thread's nice value is lowered below that of the threads it started.
    static constexpr int kFramePrioritySteps = 10;

    typedef void (Skirmhost::*HandleProtocolB)(const char* data, Engine::Int32 length);
    typedef void (Skirmhost::*HandleProtocolC)(BattleClient& client, const char* data,
                                               Engine::Int32 length);
    typedef void (Skirmhost::*HandleTimeEvent)(Engine::UInt64 elapsed);

private:
    void initProtocolHandlersB();
    void initProtocolHandlersC();
    void initTimeEventHandlers();

    // Broker link (Skirmhost.cpp).
    std::unique_ptr<Engine::Net::Client> newLink();
    bool connectLink(Engine::Net::Client& link);
    Engine::Int32 loginToSkirmbroker();
    void retireLink();  // caller holds mClientMutex
    void destroyRetiredLinks();
    void startReconnect();  // caller holds mClientMutex
    // Stops the reconnect thread, the broker link and the listener; once, from onShutdown()
    // or else from the destructor.
    void stopService();

    // Frame.
    void processGames(Engine::Int32 elapsedTime);
    void handleGameOver(Game& game);
    void processTimeEvent(Engine::UInt64 elapsed);
    // The once-a-second step of the battles whose turn this frame is.
    void processGamesPerSecond(Engine::UInt64 elapsed);
    void handleTimeEvent_Second(Engine::UInt64 elapsed);
    void handleTimeEvent_Second_3(Engine::UInt64 elapsed);
    void handleTimeEvent_Second_10(Engine::UInt64 elapsed);
    void handleTimeEvent_Minute(Engine::UInt64 elapsed);
    void handelTimeEvent_Minute_10(Engine::UInt64 elapsed);

    // Broker messages (BrokerHandlers.cpp).
    void processClientProtocolsB();
    Game* findGame(Engine::Int32 worldhostID, Engine::Int32 gameIndex);
    void processProtocolB_StartGame(const char* data, Engine::Int32 length);
    void processProtocolB_EndGame(const char* data, Engine::Int32 length);
    void processProtocolB_GameOver(const char* data, Engine::Int32 length);
    void processProtocolB_PlayerJoinGame(const char* data, Engine::Int32 length);
    void processProtocolB_PlayerQuitGame(const char* data, Engine::Int32 length);
    void processProtocolB_PlayerRequestRevive(const char* data, Engine::Int32 length);
    void processProtocolB_PlayerBuff(const char* data, Engine::Int32 length);

    // Player messages (PlayerHandlers.cpp); callers hold mGameClientsMutex. The connection
    // events queued since the last frame are applied first, in order; then only the
    // connections that received bytes are read, and the closed ones released.
    void processClientProtocolsC();
    void onClientEvent(Engine::Int32 clientID, Engine::Int32 event);
    // The battle and participant bound to this connection, or null.
    Game* boundGame(const BattleClient& client, std::string& uuid);
    void releaseBinding(BattleClient& client);
    void processProtocolC_Login(BattleClient& client, const char* data, Engine::Int32 length);
    void processProtocolC_GameLoaded(BattleClient& client, const char* data, Engine::Int32 length);
    void processProtocolC_MoveTo(BattleClient& client, const char* data, Engine::Int32 length);
    void processProtocolC_StopMove(BattleClient& client, const char* data, Engine::Int32 length);
    void processProtocolC_SwitchActor(BattleClient& client, const char* data, Engine::Int32 length);
    void processProtocolC_CastSkill(BattleClient& client, const char* data, Engine::Int32 length);

    // Guarding the player listener (ClientGuard.cpp); callers hold mGameClientsMutex.
    // Closes the connections that bound no participant within mLoginTimeout of their connect.
    void closeSilentClients(Engine::UInt64 now);
    // Whether a line of this kind about a client's message may be written now; the lines held
    // back are summarised once a minute.
    bool allowClientLog(const char* kind, Engine::Int32 clientID);

    static Skirmhost* mInstance;

    // Set at start-up
    Engine::Int32 mServerID = 1;
    Engine::Timer mTimer;
    Engine::UInt64 mServerStartTime = 0;
    Engine::UInt64 mServerFrame = 0;
    Engine::UInt64 mServerMinute = 0;
    Engine::Int32 mMaxGames = 0;
    std::string mSBHostname;
    Engine::Int32 mSBHostport = 0;
    std::string mGHostname;
    Engine::Int32 mGHostport = 0;
    std::unique_ptr<Engine::Net::Server> mServer;

    // Guarded by mClientMutex
    std::unique_ptr<Engine::Net::Client> mClient;  // absent while the link is being rebuilt
    std::vector<std::unique_ptr<Engine::Net::Client>> mRetiredClients;
    std::unique_ptr<FGReconnectThread> mReconnectThread;
    std::atomic<bool> mStartupDone{false};
    std::atomic<bool> mReconnecting{false};
    std::atomic<bool> mCoreDumped{false};
    bool mStopped = false;  // main thread only

    // Guarded by mGameClientsMutex
    std::map<Engine::Int32, Engine::Int32> mAvaliableGameClients;  // connection id -> slot
    // (connection id, connect time) of the connections that may still have to bind, in
    // connect order.
    std::deque<std::pair<Engine::Int32, Engine::UInt64>> mUnboundClients;
    Engine::Int32 mConnectionCount = 0;
    Engine::Mutex mGameClientsMutex;
    Engine::Mutex mClientMutex;
    // The listener's events (filled by netCallbackC, taken by the frame) and the frame's lists.
    Engine::Net::ServerEventQueue mClientEvents;
    std::vector<Engine::Net::ServerEventQueue::Event> mClientEventList;
    std::vector<Engine::Int32> mReadyClients;
    std::vector<Engine::Int32> mClosedClients;

    // Main thread only
    std::map<Engine::Int64, Engine::Int32> mAllGames;  // battle key -> game slot
    Engine::Int32 mMaxIdleTime = 300000;
    static constexpr Engine::Int32 kDefaultLoginTimeout = 10000;
    Engine::Int32 mLoginTimeout = kDefaultLoginTimeout;  // ms, [Main] LoginTimeout
    // Messages of one player connection a frame handles at most, [Main]
    // MaxClientMessagesPerFrame; the rest wait for the next frames.
    static constexpr Engine::Int32 kDefaultClientMessagesPerFrame = 64;
    Engine::Int32 mMaxClientMessagesPerFrame = kDefaultClientMessagesPerFrame;
    Engine::ConsoleLogger mLogger;
    BattleClientSet mBattleClientSet;
    Engine::LogLimiter mSilentLog{1, 60000};  // by peer address
    Engine::LogLimiter mClientLog{5, 60000};  // by kind of line and connection
    GameSet mGameSet;
    MapSet mMapSet;
    BattleEventSystem mBattleEventSystem;
    BattleSystemConfig mBattleSystemConfig;
    BattleSkillManager mBattleSkillManager;
    BattleSkillObjectManager mBattleSkillObjectManager;
    BattleEffectManager mBattleEffectManager;
    Engine::Int64 mLastSendDataSize = 0;
    Engine::Int64 mLastRecvDataSize = 0;
    Engine::Int64 mSendDataSize = 0;
    Engine::Int64 mRecvDataSize = 0;
    std::vector<char> mSyncBuffer;  // status documents to the broker, sized at first use

    // Set at construction
    std::map<Engine::Int32, HandleTimeEvent> mHandleTimeEvent;
    HandleProtocolC mHandleProtocolC[C2S_Count];
    HandleProtocolB mHandleProtocolB[BS2C_Count];
};
