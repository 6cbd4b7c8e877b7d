#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Net/ServerEventQueue.h"
#include "Engine/ServerApplication.h"
#include "Engine/Timer.h"
#include "Engine/TimerImpl.h"
#include "Engine/Types.h"
#include "Projects/Public/BProtocols.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Public/GProtocols.h"

namespace Engine {

namespace Net {
class Server;
}
}  // namespace Engine

// The battle broker: world servers and battle servers connect to its two listeners; it places
// each requested battle on the first battle server (in id order) with a free slot and relays
// the battle's events between the two.
//
// Threads: the main thread runs the frame (both receive pumps, every message handler, the
// time events, and the connection events, which the listeners' network threads only queue
// for it, with the clean-up after a lost peer). Lock order: mWorldhostsMutex, then mSkirmhostsMutex. Every
// path that reads or changes broker state takes both, in that order, because world-side
// handlers place battles on battle servers and battle-side handlers send to world servers:
// the battle tables are shared by both sides.
class Skirmbroker : public Engine::ServerApplication {
public:
    // `clock` replaces the wall clock of the frame loop (tests); null means the wall clock.
    explicit Skirmbroker(std::unique_ptr<Engine::TimerImpl> clock = nullptr);
    ~Skirmbroker() override;

    static Skirmbroker* getInstance() { return mInstance; }

    [[nodiscard]] bool startup(int argc, char** argv) override;
    bool update() override;
    void onShutdown() override;

    struct Skirmhost {
        Engine::Int32 mServerID = -1;
        Engine::Int32 mClientID = -1;  // connection id on the battle listener
        std::string mHostname;         // what players connect to
        Engine::Int32 mHostport = 0;
        Engine::Int32 mCurGames = 0;
        Engine::Int32 mMaxGames = 0;
    };

    struct Game {
        Engine::Int32 mGameIndex = 0;
        Engine::Int32 mSkirmhostID = -1;
        Engine::Int32 mBattleGameIndex = -1;  // -1 until the battle server confirms the start
    };

    struct PingInfo {
        Engine::UInt64 mLastPingTime = 0;
        bool mPing = false;  // a ping is outstanding
    };

    typedef void (Skirmbroker::*HandleProtocol)(Engine::Int32 connection, const char* data,
                                                Engine::Int32 length);
    typedef void (Skirmbroker::*HandleTimeEvent)();

    // Callers hold both locks.
    Engine::Int32 getWorldhostID(Engine::Int32 connection) const;
    Engine::Int32 getSkirmhostID(Engine::Int32 connection) const;
    bool sendDataToWorldhost(Engine::Int32 serverID, const char* data, Engine::Int32 length);
    bool sendDataToSkirmhost(Engine::Int32 serverID, const char* data, Engine::Int32 length);
    void startOneGame(Engine::Int32 worldhostID, Engine::Int32 gameIndex, const char* desc,
                      Engine::Int32 descLength);

    static void netCallbackG(void* param, Engine::Int32 connection, Engine::Int32 event);
    static void netCallbackB(void* param, Engine::Int32 connection, Engine::Int32 event);
    void handleWorldhostOffline(Engine::Int32 serverID);
    void handleSkirmhostOffline(Engine::Int32 serverID);

    void processClientProtocolsG();
    void processClientProtocolsB();
    void processTimeEvent(Engine::UInt64 elapsed);

    // Listening ports, valid after startup (tests read them).
    Engine::Int32 worldPort() const { return mWHHostport; }
    Engine::Int32 battlePort() const { return mSHHostport; }
    Engine::UInt64 serverFrame() const { return mServerFrame; }

    // Frames per second and ms per frame of the loop.
    static constexpr Engine::Int32 kFrameMs = 20;
    static constexpr Engine::Int32 kFramesPerSecond = 50;
    static constexpr const char* kConfigFile = "sb.config";
    // Id 0 is the ping on all four battle-link families.
    static constexpr Engine::UInt8 kPingID = 0;
    // Server id of a connection that has not logged in; a login with this id is refused, since
    // the connection would stay indistinguishable from one that never logged in.
    static constexpr Engine::Int32 kNoServer = -1;

private:
    void initProtocolHandlersG();
    void initProtocolHandlersB();
    void initTimeEventHandlers();
    void connectionEvent(bool world, Engine::Int32 connection, Engine::Int32 event);
    // The frame: the listener's queued connection events, in order. Callers hold both locks.
    void applyConnectionEvents(bool world);
    void answerStartRefused(Engine::Int32 connection, Engine::Int32 gameIndex);
    // The recorded battle, or null. A `holder` other than kNoServer also requires it to sit on
    // that battle server (server ids may be negative; only -1 is never registered).
    Game* findGame(Engine::Int32 worldhostID, Engine::Int32 gameIndex,
                   Engine::Int32 holder = kNoServer);
    void forgetGame(Engine::Int32 worldhostID, Engine::Int32 gameIndex);
    // The battle a logged-in world connection names (its server id into `worldhostID`), or null.
    Game* gameOfWorld(Engine::Int32 connection, Engine::Int32 gameIndex,
                      Engine::Int32& worldhostID);
    // A battle-side message passes when it holds its announced parts (minimum rule), comes from
    // a logged-in battle server and names a battle placed on that very server.
    bool fromHolder(Engine::Int32 connection, Engine::Int32 worldhostID, Engine::Int32 gameIndex,
                    Engine::Int32 length, Engine::Int64 announced);
    // Builds header + tail and sends it on; false when it does not fit or cannot be sent.
    template <typename Record>
    bool relayToWorld(Engine::Int32 worldhostID, const Record& header, const char* tail,
                      Engine::Int32 tailLength);
    template <typename Record>
    bool relayToBattle(Engine::Int32 skirmhostID, const Record& header, const char* tail,
                       Engine::Int32 tailLength);

    // World-side handlers (WorldhostHandlers.cpp).
    void processProtocolG_Login(Engine::Int32 connection, const char* data, Engine::Int32 length);
    void processProtocolG_StartGame(Engine::Int32 connection, const char* data,
                                    Engine::Int32 length);
    void processProtocolG_EndGame(Engine::Int32 connection, const char* data, Engine::Int32 length);
    void processProtocolG_GameOver(Engine::Int32 connection, const char* data,
                                   Engine::Int32 length);
    void processProtocolG_PlayerJoinGame(Engine::Int32 connection, const char* data,
                                         Engine::Int32 length);
    void processProtocolG_PlayerQuitGame(Engine::Int32 connection, const char* data,
                                         Engine::Int32 length);
    void processProtocolG_PlayerRequestRevive(Engine::Int32 connection, const char* data,
                                              Engine::Int32 length);
    void processProtocolG_PlayerBuff(Engine::Int32 connection, const char* data,
                                     Engine::Int32 length);

    // Battle-side handlers (SkirmhostHandlers.cpp).
    void processProtocolB_Login(Engine::Int32 connection, const char* data, Engine::Int32 length);
    void processProtocolB_StartGame(Engine::Int32 connection, const char* data,
                                    Engine::Int32 length);
    void processProtocolB_EndGame(Engine::Int32 connection, const char* data, Engine::Int32 length);
    void processProtocolB_GameOver(Engine::Int32 connection, const char* data,
                                   Engine::Int32 length);
    void processProtocolB_GameDataSync(Engine::Int32 connection, const char* data,
                                       Engine::Int32 length);
    void processProtocolB_PlayerJoinGame(Engine::Int32 connection, const char* data,
                                         Engine::Int32 length);
    void processProtocolB_PlayerQuitGame(Engine::Int32 connection, const char* data,
                                         Engine::Int32 length);
    void processProtocolB_PlayerDead(Engine::Int32 connection, const char* data,
                                     Engine::Int32 length);
    void processProtocolB_PlayerRequestRevive(Engine::Int32 connection, const char* data,
                                              Engine::Int32 length);
    void processProtocolB_ActorDead(Engine::Int32 connection, const char* data,
                                    Engine::Int32 length);
    void processProtocolB_PlayerRevive(Engine::Int32 connection, const char* data,
                                       Engine::Int32 length);
    void processProtocolB_PlayerBuff(Engine::Int32 connection, const char* data,
                                     Engine::Int32 length);

    // One receive pump for either listener, over the connections that received bytes: ping
    // answers clear the ping, ids with a handler go to it, the rest is dropped. Callers hold
    // both locks.
    void pumpMessages(Engine::Net::Server& server, const std::vector<Engine::Int32>& ready,
                      const std::map<Engine::Int32, Engine::Int32>& connections,
                      std::map<Engine::Int32, PingInfo>& pings, const HandleProtocol* handlers,
                      Engine::Int32 handlerCount);
    // Pings every peer of `pings` that has no ping outstanding. Callers hold both locks.
    void pingPeers(Engine::Net::Server& server, std::map<Engine::Int32, PingInfo>& pings,
                   Engine::UInt64 now);

    void handleTimeEvent_Second_3();
    void handleTimeEvent_Second_10();
    void handleTimeEvent_Minute();

    static Skirmbroker* mInstance;

    // Main thread, except where the class comment says otherwise.
    Engine::Timer mTimer;
    Engine::UInt64 mServerStartTime = 0;
    Engine::UInt64 mServerFrame = 0;
    Engine::UInt64 mServerMinute = 0;
    Engine::Int32 mWHHostport = 0;
    Engine::Int32 mGMaxClients = 0;
    Engine::Int32 mSHHostport = 0;
    Engine::Int32 mBMaxClients = 0;
    std::vector<std::string> mAllowedHosts;  // peer addresses both listeners accept
    std::unique_ptr<Engine::Net::Server> mWorldhost;
    std::unique_ptr<Engine::Net::Server> mSkirmhost;

    // Broker state, guarded by mWorldhostsMutex then mSkirmhostsMutex (see the class comment).
    std::map<Engine::Int32, Engine::Int32> mAvaliableWorldhosts;  // connection -> server id / -1
    std::map<Engine::Int32, Engine::Int32> mAvaliableSkirmhosts;
    Engine::Mutex mWorldhostsMutex;
    Engine::Mutex mSkirmhostsMutex;
    // Each listener's connection events, queued by its callback and applied by the frame, and
    // the frame's scratch lists.
    Engine::Net::ServerEventQueue mWorldhostEvents;
    Engine::Net::ServerEventQueue mSkirmhostEvents;
    std::vector<Engine::Net::ServerEventQueue::Event> mEventList;
    std::vector<Engine::Int32> mReadyList;
    std::map<Engine::Int32, Engine::Int32> mWorldhosts;  // server id -> connection
    std::map<Engine::Int32, Skirmhost> mSkirmhosts;      // server id -> record
    Engine::ConsoleLogger mLogger;
    std::map<Engine::Int32, PingInfo> mWorldhostsPing;  // connection -> ping state
    std::map<Engine::Int32, PingInfo> mSkirmhostsPing;
    std::unordered_map<Engine::Int32, std::unordered_map<Engine::Int32, Game>> mGames;
    std::unordered_map<Engine::Int32, std::unordered_set<Engine::Int64>> mGamesOnSkirmhost;

    // Set at construction
    std::map<Engine::Int32, HandleTimeEvent> mHandleTimeEvent;
    HandleProtocol mHandleProtocolG[GC2S_Count];
    HandleProtocol mHandleProtocolB[BC2S_Count];
};

template <typename Record>
bool Skirmbroker::relayToWorld(Engine::Int32 worldhostID, const Record& header, const char* tail,
                               Engine::Int32 tailLength) {
    char buffer[BattleProtocol::kBuildBufferSize];
    Engine::Int32 n = BattleProtocol::compose(buffer, sizeof(buffer), header, tail, tailLength);
    return n > 0 && sendDataToWorldhost(worldhostID, buffer, n);
}

template <typename Record>
bool Skirmbroker::relayToBattle(Engine::Int32 skirmhostID, const Record& header, const char* tail,
                                Engine::Int32 tailLength) {
    char buffer[BattleProtocol::kBuildBufferSize];
    Engine::Int32 n = BattleProtocol::compose(buffer, sizeof(buffer), header, tail, tailLength);
    return n > 0 && sendDataToSkirmhost(skirmhostID, buffer, n);
}
