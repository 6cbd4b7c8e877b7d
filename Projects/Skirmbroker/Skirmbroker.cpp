/*
 * Runs the broker's start, its frame loop and the bookkeeping of placed battles. startup() opens
 * both listeners; after that a due frame in update() drains the world side, then the battle side,
 * then runs the time events. The listener callbacks just queue connects and disconnects, which the
 * matching pump applies before it reads messages. A battle sits in two tables at once, by world
 * server and game index in mGames and by battle server in mGamesOnSkirmhost. Placing, forgetting
 * and offline clean-up must keep these two and the slot counts in step.
 */
#include "Projects/Skirmbroker/Skirmbroker.h"

#include <cstring>
#include <ctime>
#include <sstream>

#include "Engine/ConfigFile.h"
#include "Engine/Net/Server.h"
#include "Engine/ScopedLock.h"
#include "Engine/TimerImpl.h"
#include "Projects/Public/BattleProtocolData.h"

using Engine::Int32;
using Engine::Int64;
using Engine::UInt64;

namespace {

// Listener settings shared by both ports.
constexpr Int32 kMaxPackSize = 4194304;
constexpr Int32 kSendBufferSize = 2097152;
constexpr Int32 kRecvBufferSize = 2097152;
constexpr Engine::UInt64 kPortRetryMs = 2000;
constexpr Int32 kServerConnected = 512;
constexpr Int32 kServerDisconnected = 513;
constexpr const char* kDefaultAllowedHosts = "127.0.0.1";

// Splits at commas and trims spaces and tabs around an item: "hostA, ,hostB " gives "hostA" and
// "hostB". A blank item has no first non-blank character and is skipped, so an empty text gives an
// empty list.
std::vector<std::string> splitHosts(const std::string& text) {
    std::vector<std::string> hosts;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        size_t first = item.find_first_not_of(" \t");
        size_t last = item.find_last_not_of(" \t");
        if (first != std::string::npos) hosts.push_back(item.substr(first, last - first + 1));
    }
    return hosts;
}

}  // namespace

// pumpMessages() tests for the ping id before it looks into a handler table, and pingPeers() sends
// the same single byte on both links. Both rely on one constant fitting all four families.
static_assert(GC2S_Ping == Skirmbroker::kPingID && BC2S_Ping == Skirmbroker::kPingID &&
                  GS2C_Ping == Skirmbroker::kPingID && BS2C_Ping == Skirmbroker::kPingID,
              "every battle-link family pings with id 0");

Skirmbroker* Skirmbroker::mInstance = nullptr;

// The handler tables are plain arrays without initialisers, so they are cleared before the init
// calls fill in the known ids. A null entry is how pumpMessages() recognises a message to drop.
Skirmbroker::Skirmbroker(std::unique_ptr<Engine::TimerImpl> clock)
    : mTimer(std::move(clock)), mLogger("Skirmbroker") {
    mInstance = this;
    for (HandleProtocol& h : mHandleProtocolG) h = nullptr;
    for (HandleProtocol& h : mHandleProtocolB) h = nullptr;
    initProtocolHandlersG();
    initProtocolHandlersB();
    initTimeEventHandlers();
}

Skirmbroker::~Skirmbroker() {
    // The listeners go first: their threads may still raise connection events into us. The
    // flag is cleared under the locks, so an event either finished before or sees it clear.
    {
        Engine::ScopedLock world(mWorldhostsMutex);
        Engine::ScopedLock battle(mSkirmhostsMutex);
        mRunning = false;
    }
    // Members are destroyed in reverse order of declaration, which would take the event queues
    // away before the listeners that push into them. Resetting the listeners here ends them while
    // the queues still exist.
    mWorldhost.reset();
    mSkirmhost.reset();
    // A broker built later has taken over mInstance, and its pointer must survive the end of this
    // one.
    if (mInstance == this) mInstance = nullptr;
}

// The first byte of a message is the index into this table. Ids not entered here stay null and
// their messages are dropped, so a new world-side message needs its line here.
void Skirmbroker::initProtocolHandlersG() {
    mHandleProtocolG[GC2S_Login] = &Skirmbroker::processProtocolG_Login;
    mHandleProtocolG[GC2S_StartGame] = &Skirmbroker::processProtocolG_StartGame;
    mHandleProtocolG[GC2S_EndGame] = &Skirmbroker::processProtocolG_EndGame;
    mHandleProtocolG[GC2S_GameOver] = &Skirmbroker::processProtocolG_GameOver;
    mHandleProtocolG[GC2S_PlayerJoinGame] = &Skirmbroker::processProtocolG_PlayerJoinGame;
    mHandleProtocolG[GC2S_PlayerQuitGame] = &Skirmbroker::processProtocolG_PlayerQuitGame;
    mHandleProtocolG[GC2S_PlayerRequestRevive] = &Skirmbroker::processProtocolG_PlayerRequestRevive;
    mHandleProtocolG[GC2S_PlayerBuff] = &Skirmbroker::processProtocolG_PlayerBuff;
}

void Skirmbroker::initProtocolHandlersB() {
    mHandleProtocolB[BC2S_Login] = &Skirmbroker::processProtocolB_Login;
    mHandleProtocolB[BC2S_StartGame] = &Skirmbroker::processProtocolB_StartGame;
    mHandleProtocolB[BC2S_EndGame] = &Skirmbroker::processProtocolB_EndGame;
    mHandleProtocolB[BC2S_GameOver] = &Skirmbroker::processProtocolB_GameOver;
    mHandleProtocolB[BC2S_GameDataSync] = &Skirmbroker::processProtocolB_GameDataSync;
    mHandleProtocolB[BC2S_PlayerJoinGame] = &Skirmbroker::processProtocolB_PlayerJoinGame;
    mHandleProtocolB[BC2S_PlayerQuitGame] = &Skirmbroker::processProtocolB_PlayerQuitGame;
    mHandleProtocolB[BC2S_PlayerDead] = &Skirmbroker::processProtocolB_PlayerDead;
    mHandleProtocolB[BC2S_PlayerRequestRevive] = &Skirmbroker::processProtocolB_PlayerRequestRevive;
    mHandleProtocolB[BC2S_ActorDead] = &Skirmbroker::processProtocolB_ActorDead;
    mHandleProtocolB[BC2S_PlayerRevive] = &Skirmbroker::processProtocolB_PlayerRevive;
    mHandleProtocolB[BC2S_PlayerBuff] = &Skirmbroker::processProtocolB_PlayerBuff;
}

// The key is the period in seconds, which processTimeEvent() turns into frames. Two events cannot
// share a period: the second would replace the first in the map.
void Skirmbroker::initTimeEventHandlers() {
    mHandleTimeEvent[3] = &Skirmbroker::handleTimeEvent_Second_3;
    mHandleTimeEvent[10] = &Skirmbroker::handleTimeEvent_Second_10;
    mHandleTimeEvent[60] = &Skirmbroker::handleTimeEvent_Minute;
}

bool Skirmbroker::startup(int, char**) {
    Engine::ConfigFile config;
    if (!config.load(kConfigFile)) {
        mLogger.error("Load config failed.");
        mLogger.error("Start server failed.");
        return false;
    }
    mWHHostport = config.getInteger("Main", "WHHostport", 8093);
    mGMaxClients = config.getInteger("Main", "WHMaxClients", 20);
    mSHHostport = config.getInteger("Main", "SHHostport", 8094);
    mBMaxClients = config.getInteger("Main", "SHMaxClients", 20);
    mAllowedHosts = splitHosts(config.getString("Main", "AllowedHosts", kDefaultAllowedHosts));
    // Checked before a listener exists, so a failed start has nothing to undo.
    if (mGMaxClients <= 0 || mBMaxClients <= 0) {
        mLogger.error("WHMaxClients and SHMaxClients must be positive.");
        mLogger.error("Start server failed.");
        return false;
    }

    mLogger.log("Starting service...");
    mWorldhost.reset(new Engine::Net::Server(mGMaxClients, kMaxPackSize, kSendBufferSize,
                                             kRecvBufferSize, false, true));
    mSkirmhost.reset(new Engine::Net::Server(mBMaxClients, kMaxPackSize, kSendBufferSize,
                                             kRecvBufferSize, false, true));

    // Set before the listeners start, because the callbacks discard events while the flag is
    // clear; a peer that connects at once would otherwise get no entry in the connection table.
    // The callbacks are installed ahead of startService() for the same reason.
    mRunning = true;
    mWorldhost->setCallback(this, &Skirmbroker::netCallbackG);
    mSkirmhost->setCallback(this, &Skirmbroker::netCallbackB);
    mWorldhost->trackReadyClients();
    mSkirmhost->trackReadyClients();
    // Only listed hosts may connect (a battle server names the host players are sent to);
    // the listeners turn the others away at accept, before they take a slot.
    const bool hostsOk = mWorldhost->setAllowedPeers(mAllowedHosts);
    // The world side's result was stored first so that a bad list there does not short-circuit the
    // call for the battle side. Bad entries are logged but do not stop the start.
    if (!mSkirmhost->setAllowedPeers(mAllowedHosts) || !hostsOk)
        mLogger.error("AllowedHosts has bad entries.");

    // Any failure to start counts as a busy port and is retried every 2000 ms without a limit, so
    // startup() does not return until both ports are open. The battle port is tried once the world
    // port is open.
    while (!mWorldhost->startService(mWHHostport)) {
        mLogger.log("Port in using...");
        mTimer.sleep(kPortRetryMs);
    }
    while (!mSkirmhost->startService(mSHHostport)) {
        mLogger.log("Port in using...");
        mTimer.sleep(kPortRetryMs);
    }
    mLogger.log("Start service OK... ");

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Minutes since local midnight: 13:45 gives 13 * 60 + 45 = 825. From here on the value is
    // raised by counted frames, not read from the clock again.
    mServerMinute = static_cast<UInt64>(local.tm_hour) * 60 + local.tm_min;
    // Taken after the port waits, so time spent retrying is not seen as lag: a 10 s wait would
    // otherwise leave 500 frames to catch up on.
    mServerStartTime = mTimer.now();
    mServerFrame = 0;
    return true;
}

// Runs at most one frame per call. d is how far the clock is past the start of the current frame,
// and the frame runs once d exceeds 20 ms. After a stall the frames are made up back to back: if
// they take no time themselves, d = 100 runs frames at 100, 80, 60 and 40, then waits at 20.
bool Skirmbroker::update() {
    UInt64 elapsed = mTimer.now() - mServerStartTime;
    Int64 d = static_cast<Int64>(elapsed) - static_cast<Int64>(mServerFrame * kFrameMs);
    // The clock is behind the frame count. The sleep covers the gap plus one frame: d = -5 sleeps
    // 20 + 5 = 25 ms.
    if (d < 0) {
        mLogger.error("Time error. Wait...");
        mTimer.sleep(static_cast<UInt64>(kFrameMs - d));
        return true;
    }
    // The bound is inclusive, which is why the wake time below has an extra 1 ms: frame 0 sleeps
    // until start + 21, where d = 21 gets through. Waking at start + 20 would end up here again.
    if (d <= kFrameMs) {
        // Asleep until the frame is due (the lag past a whole frame), not polling the clock
        // through its last millisecond.
        mTimer.sleepUntil(mServerStartTime + (mServerFrame + 1) * kFrameMs + 1);
        return true;
    }
    // Raised before the time events run, so they first see frame 1. Frame 0 is a multiple of every
    // period and would fire all of them at once.
    ++mServerFrame;
    processClientProtocolsG();
    processClientProtocolsB();
    processTimeEvent(elapsed);
    return true;
}

void Skirmbroker::onShutdown() {}

// Periods are counted in frames: 3, 10 and 60 seconds are 150, 500 and 3000 frames. A stall skips
// no event, since update() makes up the frames one by one. The map is ordered by period, so at
// frame 3000 the log line still shows the minute before it is raised.
void Skirmbroker::processTimeEvent(UInt64) {
    for (const auto& entry : mHandleTimeEvent) {
        UInt64 period = static_cast<UInt64>(entry.first) * kFramesPerSecond;
        if (mServerFrame % period == 0) (this->*entry.second)();
    }
}

// Connections that have not logged in are pinged too, since the ping tables are filled at connect.
void Skirmbroker::handleTimeEvent_Second_3() {
    Engine::ScopedLock world(mWorldhostsMutex);
    Engine::ScopedLock battle(mSkirmhostsMutex);
    UInt64 now = mTimer.now();
    pingPeers(*mWorldhost, mWorldhostsPing, now);
    pingPeers(*mSkirmhost, mSkirmhostsPing, now);
}

void Skirmbroker::pingPeers(Engine::Net::Server& server, std::map<Int32, PingInfo>& pings,
                            UInt64 now) {
    const char ping = kPingID;
    for (auto& entry : pings) {
        // A peer that still owes an answer gets no further ping, and its mLastPingTime keeps the
        // time of the unanswered one until pumpMessages() sees the reply.
        if (entry.second.mPing) continue;
        entry.second.mLastPingTime = now;
        entry.second.mPing = true;
        server.sendDataDirect(entry.first, &ping, 1);
    }
}

void Skirmbroker::handleTimeEvent_Second_10() {
    mLogger.log("Server Time [%lld:%lld]", static_cast<long long>(mServerMinute),
                static_cast<long long>(mServerFrame));
}

void Skirmbroker::handleTimeEvent_Minute() { ++mServerMinute; }

void Skirmbroker::processClientProtocolsG() {
    Engine::ScopedLock world(mWorldhostsMutex);
    Engine::ScopedLock battle(mSkirmhostsMutex);
    // The ready list before the events: a connection is listed only after its connect event
    // was queued, so every id taken here is known once the events are applied.
    mWorldhost->takeReadyClients(mReadyList);
    applyConnectionEvents(true);
    pumpMessages(*mWorldhost, mReadyList, mAvaliableWorldhosts, mWorldhostsPing, mHandleProtocolG,
                 GC2S_Count);
}

void Skirmbroker::processClientProtocolsB() {
    Engine::ScopedLock world(mWorldhostsMutex);
    Engine::ScopedLock battle(mSkirmhostsMutex);
    // The order matters as on the world side: ready list, then events, then messages. Both pumps
    // share mReadyList and mEventList, which works because they run one after the other on the
    // main thread.
    mSkirmhost->takeReadyClients(mReadyList);
    applyConnectionEvents(false);
    pumpMessages(*mSkirmhost, mReadyList, mAvaliableSkirmhosts, mSkirmhostsPing, mHandleProtocolB,
                 BC2S_Count);
}

void Skirmbroker::applyConnectionEvents(bool world) {
    (world ? mWorldhostEvents : mSkirmhostEvents).take(mEventList);
    for (const Engine::Net::ServerEventQueue::Event& event : mEventList)
        connectionEvent(world, event.connectionID, event.event);
}

void Skirmbroker::pumpMessages(Engine::Net::Server& server, const std::vector<Int32>& ready,
                               const std::map<Int32, Int32>& connections,
                               std::map<Int32, PingInfo>& pings, const HandleProtocol* handlers,
                               Int32 handlerCount) {
    UInt64 now = mTimer.now();
    // Handlers never add or remove connections.
    for (const Int32 connection : ready) {
        // A connection whose disconnect was applied just before may still be in the ready list.
        // Its entry is gone, so its messages no longer reach a handler.
        if (connections.count(connection) == 0) continue;
        // One place in the ready list can stand for several messages, so the connection is read
        // until recvData() gives none.
        for (;;) {
            Int32 length = 0;
            const char* data = server.recvData(connection, length);
            if (data == nullptr || length <= 0) break;
            // Read as unsigned because it becomes an index: where char is signed, a byte of 200
            // would turn into -56 and pass the upper bound below.
            Engine::UInt8 id = static_cast<Engine::UInt8>(data[0]);
            if (id == kPingID) {
                auto ping = pings.find(connection);
                if (ping != pings.end()) {
                    ping->second.mPing = false;
                    ping->second.mLastPingTime = now;
                }
            } else if (id < handlerCount && handlers[id] != nullptr) {
                HandleProtocol handler = handlers[id];
                (this->*handler)(connection, data, length);
            }
        }
    }
}

// Static, as the listener calls it with the pointer handed to setCallback(), which is the broker.
// It touches no broker table and so takes neither lock.
void Skirmbroker::netCallbackG(void* param, Int32 connection, Int32 event) {
    Skirmbroker* self = static_cast<Skirmbroker*>(param);
    // The listener's compression thread: queued, the frame applies it.
    if (self->mRunning) self->mWorldhostEvents.push(connection, event);
}

void Skirmbroker::netCallbackB(void* param, Int32 connection, Int32 event) {
    Skirmbroker* self = static_cast<Skirmbroker*>(param);
    if (self->mRunning) self->mSkirmhostEvents.push(connection, event);
}

// A connect opens the entries keyed by connection id, with server id -1 until a login fills it in.
// A disconnect closes them after the peer's battles have been dealt with. Other event codes are
// ignored.
void Skirmbroker::connectionEvent(bool world, Int32 connection, Int32 event) {
    if (!mRunning) return;
    const char* kind = world ? "Worldhost" : "Skirmhost";
    auto& available = world ? mAvaliableWorldhosts : mAvaliableSkirmhosts;
    auto& pings = world ? mWorldhostsPing : mSkirmhostsPing;
    if (event == kServerConnected) {
        available[connection] = -1;
        mLogger.log("%s %d connected.", kind, connection);
        PingInfo info;
        info.mLastPingTime = mTimer.now();
        pings[connection] = info;
    } else if (event == kServerDisconnected) {
        auto it = available.find(connection);
        if (it == available.end()) return;
        // Copied because the entry holding it is erased below. A peer lost before its login still
        // has -1: the offline handler then logs and returns, and there is no server record to
        // erase.
        Int32 serverID = it->second;
        if (world) {
            handleWorldhostOffline(serverID);
            if (serverID != -1) mWorldhosts.erase(serverID);
        } else {
            handleSkirmhostOffline(serverID);
            if (serverID != -1) mSkirmhosts.erase(serverID);
        }
        available.erase(it);
        pings.erase(connection);
        mLogger.log("%s %d disconnected.", kind, connection);
    }
}

// The result -1 covers both an unknown connection and one that has not logged in, so callers need
// a single test.
Int32 Skirmbroker::getWorldhostID(Int32 connection) const {
    auto it = mAvaliableWorldhosts.find(connection);
    return it == mAvaliableWorldhosts.end() ? -1 : it->second;
}

Int32 Skirmbroker::getSkirmhostID(Int32 connection) const {
    auto it = mAvaliableSkirmhosts.find(connection);
    return it == mAvaliableSkirmhosts.end() ? -1 : it->second;
}

// Looks up the server's current connection at the time of sending. The result is false when the
// server is not logged in or the listener returns anything but 0.
bool Skirmbroker::sendDataToWorldhost(Int32 serverID, const char* data, Int32 length) {
    auto it = mWorldhosts.find(serverID);
    if (it == mWorldhosts.end()) return false;
    return mWorldhost->sendDataDirect(it->second, data, length) == 0;
}

bool Skirmbroker::sendDataToSkirmhost(Int32 serverID, const char* data, Int32 length) {
    auto it = mSkirmhosts.find(serverID);
    if (it == mSkirmhosts.end()) return false;
    return mSkirmhost->sendDataDirect(it->second.mClientID, data, length) == 0;
}

// The pointer leads into an unordered_map node: it stays valid while other battles are added, but
// not once this one is erased, so it must not be used after forgetGame().
Skirmbroker::Game* Skirmbroker::findGame(Int32 worldhostID, Int32 gameIndex, Int32 holder) {
    auto world = mGames.find(worldhostID);
    if (world == mGames.end()) return nullptr;
    auto game = world->second.find(gameIndex);
    if (game == world->second.end()) return nullptr;
    if (holder != kNoServer && game->second.mSkirmhostID != holder) return nullptr;
    return &game->second;
}

Skirmbroker::Game* Skirmbroker::gameOfWorld(Int32 connection, Int32 gameIndex, Int32& worldhostID) {
    worldhostID = getWorldhostID(connection);
    return worldhostID == -1 ? nullptr : findGame(worldhostID, gameIndex);
}

// Takes a battle out of both tables and frees its slot, without telling either server. An
// unrecorded battle is a no-op. The holder is copied first because the record goes at the end.
void Skirmbroker::forgetGame(Int32 worldhostID, Int32 gameIndex) {
    Game* game = findGame(worldhostID, gameIndex);
    if (game == nullptr) return;
    Int32 holder = game->mSkirmhostID;
    auto keys = mGamesOnSkirmhost.find(holder);
    if (keys != mGamesOnSkirmhost.end()) {
        keys->second.erase(BattleProtocol::combineInteger(worldhostID, gameIndex));
    }
    // The slot count is taken from the size of the key set instead of being lowered by one, so it
    // matches the recorded battles: of 3 keys one goes and the count becomes 2.
    auto host = mSkirmhosts.find(holder);
    if (host != mSkirmhosts.end()) {
        host->second.mCurGames =
            keys == mGamesOnSkirmhost.end() ? 0 : static_cast<Int32>(keys->second.size());
    }
    auto world = mGames.find(worldhostID);
    world->second.erase(gameIndex);
    if (world->second.empty()) mGames.erase(world);
}

// Asks the battle servers to end the lost world server's battles but keeps the records. They go on
// holding their slots until the battle server reports the end or game over, and that handler
// forgets them.
void Skirmbroker::handleWorldhostOffline(Int32 serverID) {
    mLogger.log("Game server %d offline.", serverID);
    auto world = mGames.find(serverID);
    if (serverID == -1 || world == mGames.end()) return;
    for (const auto& entry : world->second) {
        BS2CEndGame msg{};
        msg.mProtocol = BS2C_EndGame;
        msg.mWorldhostID = serverID;
        msg.mGameIndex = entry.first;
        sendDataToSkirmhost(entry.second.mSkirmhostID, reinterpret_cast<const char*>(&msg),
                            sizeof(msg));
    }
}

// What a world server hears depends on how far its battle had got: a confirmed one ends with a
// game over of result 0, one still waiting for confirmation is answered as a refused start.
void Skirmbroker::handleSkirmhostOffline(Int32 serverID) {
    mLogger.log("Battle server %d offline.", serverID);
    auto keys = mGamesOnSkirmhost.find(serverID);
    if (serverID == -1 || keys == mGamesOnSkirmhost.end()) return;
    for (Int64 key : keys->second) {
        // The key packs both ids, so a battle stored with combineInteger(7, 3) comes apart as
        // world server 7 and game index 3.
        Int32 worldID = BattleProtocol::extractHighID(key);
        Int32 gameIndex = BattleProtocol::extractLowID(key);
        Game* game = findGame(worldID, gameIndex);
        if (game == nullptr) continue;
        if (game->mBattleGameIndex != -1) {
            GS2CGameOver msg{};
            msg.mProtocol = GS2C_GameOver;
            msg.mGameIndex = gameIndex;
            msg.mResult = 0;
            sendDataToWorldhost(worldID, reinterpret_cast<const char*>(&msg), sizeof(msg));
        } else {
            auto world = mWorldhosts.find(worldID);
            if (world != mWorldhosts.end()) answerStartRefused(world->second, gameIndex);
        }
        // Erased directly and not through forgetGame(), which would remove the key from the very
        // set this loop is walking. The lookup succeeds because findGame() has just found the
        // battle.
        auto games = mGames.find(worldID);
        games->second.erase(gameIndex);
        if (games->second.empty()) mGames.erase(games);
    }
    mGamesOnSkirmhost.erase(keys);
}

// The broker's own refusal of a start, with result 0, no host name and port 0. It takes a
// connection, not a server id, so callers resolve the id first.
void Skirmbroker::answerStartRefused(Int32 connection, Int32 gameIndex) {
    GS2CStartGame msg{};
    msg.mProtocol = GS2C_StartGame;
    msg.mGameIndex = gameIndex;
    msg.mResult = 0;
    msg.mHostnameLength = 0;
    msg.mHostport = 0;
    mWorldhost->sendDataDirect(connection, reinterpret_cast<const char*>(&msg), sizeof(msg));
}

// Ends in one of two ways: the battle is recorded and waits for the battle server's answer, or the
// world server, if still connected, gets a refusal.
void Skirmbroker::startOneGame(Int32 worldhostID, Int32 gameIndex, const char* desc,
                               Int32 descLength) {
    mLogger.log("Start new game...");
    Skirmhost* chosen = nullptr;
    // Servers fill up one after another, not evenly: with server 1 at 5 of 5 and server 2 at 1 of
    // 5, server 2 is chosen.
    for (auto& entry : mSkirmhosts) {
        if (entry.second.mCurGames < entry.second.mMaxGames) {
            chosen = &entry.second;
            break;
        }
    }
    // count() comes first because operator[] on a missing id would insert an entry with connection
    // 0.
    Int32 worldConnection = mWorldhosts.count(worldhostID) ? mWorldhosts[worldhostID] : -1;
    if (chosen == nullptr) {
        mLogger.log("No battle server found.");
        if (worldConnection != -1) answerStartRefused(worldConnection, gameIndex);
        return;
    }
    ++chosen->mCurGames;
    mLogger.log("Battle server found: %d", chosen->mServerID);

    char buffer[102400];
    BS2CStartGame header{};
    header.mProtocol = BS2C_StartGame;
    header.mWorldhostID = worldhostID;
    header.mGameIndex = gameIndex;
    header.mDataLength = descLength;
    bool sent = false;
    // A description that does not fit the buffer along with its header leaves `sent` false and is
    // refused like a failed send.
    if (static_cast<size_t>(descLength) + sizeof(header) <= sizeof(buffer)) {
        std::memcpy(buffer, &header, sizeof(header));
        std::memcpy(buffer + sizeof(header), desc, static_cast<size_t>(descLength));
        sent = sendDataToSkirmhost(chosen->mServerID, buffer,
                                   static_cast<Int32>(sizeof(header)) + descLength);
    }
    if (!sent) {
        --chosen->mCurGames;
        if (worldConnection != -1) answerStartRefused(worldConnection, gameIndex);
        return;
    }
    // Recorded after the send, so a failure leaves just the slot to give back. The battle server's
    // answer cannot overtake the record, since a later pump on this same thread reads it.
    Game game;
    game.mGameIndex = gameIndex;
    game.mSkirmhostID = chosen->mServerID;
    game.mBattleGameIndex = -1;
    mGames[worldhostID][gameIndex] = game;
    mGamesOnSkirmhost[chosen->mServerID].insert(
        BattleProtocol::combineInteger(worldhostID, gameIndex));
}
