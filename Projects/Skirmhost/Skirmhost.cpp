/*
 * Starts a battle host, keeps its broker link alive and runs its battles in 20 ms frames. Start-up
 * reads the config, creates the pools, opens the player listener and then retries the broker until
 * a login is accepted. After that, each due frame handles broker messages, steps the battles,
 * handles player messages and runs the periodic work. Network callbacks only queue player events
 * or start the reconnect thread, so battle state stays with the frame. The broker link is shared
 * between threads under mClientMutex, and a replaced link is parked first and destroyed later.
 */
#include "Projects/Skirmhost/Skirmhost.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Engine/ConfigFile.h"
#include "Engine/Net/Client.h"
#include "Engine/Net/Server.h"
#include "Engine/ScopedLock.h"
#include "Engine/ThreadPriority.h"
#include "Projects/Public/BattleGameDefine.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmhost/FGReconnectThread.h"
#include "Projects/Skirmhost/Game.h"

using Engine::Int32;
using Engine::Int64;
using Engine::UInt64;

namespace {

// Player listener: packing buffer, send and receive buffers.
constexpr Int32 kPackSize = 2097152;
constexpr Int32 kClientBufferSize = 1048576;
// Broker link buffers.
constexpr Int32 kLinkBufferSize = 1048576;
constexpr Int32 kLoginBufferSize = 1048576;
// Pause between two looks for the login answer, so that waiting does not spin on the link's mutex.
constexpr UInt64 kPollMs = 1;

// This path and the three below are relative, so the process must be started in the directory that
// holds settings/.
constexpr const char* kBattleConfigFile = "settings/Battle/battleConfig.txt";
constexpr const char* kSkillFile = "settings/Battle/skills.txt";
constexpr const char* kSkillObjectFile = "settings/Battle/skillObjs.txt";
constexpr const char* kEffectFile = "settings/Battle/effects.txt";

}  // namespace

Skirmhost* Skirmhost::mInstance = nullptr;

// The instance pointers are set before anything else, so code reached from here on can already
// find the host. Both handler tables have no initialiser in the class and are cleared before they
// are filled; an id without a handler therefore holds null rather than garbage.
Skirmhost::Skirmhost(std::unique_ptr<Engine::TimerImpl> clock)
    : mTimer(std::move(clock)), mLogger("Skirmhost") {
    mInstance = this;
    BattleOutbox::setInstance(this);
    for (HandleProtocolB& h : mHandleProtocolB) h = nullptr;
    for (HandleProtocolC& h : mHandleProtocolC) h = nullptr;
    initProtocolHandlersB();
    initProtocolHandlersC();
    initTimeEventHandlers();
}

// Stops the service only if onShutdown() has not done so already. The global pointers are cleared
// only while they still point here, so destroying an older host does not unhook a newer one.
Skirmhost::~Skirmhost() {
    if (!mStopped) stopService();
    if (BattleOutbox::getInstance() == this) BattleOutbox::setInstance(nullptr);
    if (mInstance == this) mInstance = nullptr;
}

// The message id is the array index, so an id registered here must be below BS2C_Count, the size
// of the table.
void Skirmhost::initProtocolHandlersB() {
    mHandleProtocolB[BS2C_StartGame] = &Skirmhost::processProtocolB_StartGame;
    mHandleProtocolB[BS2C_EndGame] = &Skirmhost::processProtocolB_EndGame;
    mHandleProtocolB[BS2C_GameOver] = &Skirmhost::processProtocolB_GameOver;
    mHandleProtocolB[BS2C_PlayerJoinGame] = &Skirmhost::processProtocolB_PlayerJoinGame;
    mHandleProtocolB[BS2C_PlayerQuitGame] = &Skirmhost::processProtocolB_PlayerQuitGame;
    mHandleProtocolB[BS2C_PlayerRequestRevive] = &Skirmhost::processProtocolB_PlayerRequestRevive;
    mHandleProtocolB[BS2C_PlayerBuff] = &Skirmhost::processProtocolB_PlayerBuff;
}

// Same scheme as the broker table, sized by C2S_Count; these handlers also receive the connection
// the message came from.
void Skirmhost::initProtocolHandlersC() {
    mHandleProtocolC[C2S_Login] = &Skirmhost::processProtocolC_Login;
    mHandleProtocolC[C2S_GameLoaded] = &Skirmhost::processProtocolC_GameLoaded;
    mHandleProtocolC[C2S_MoveTo] = &Skirmhost::processProtocolC_MoveTo;
    mHandleProtocolC[C2S_StopMove] = &Skirmhost::processProtocolC_StopMove;
    mHandleProtocolC[C2S_SwitchActor] = &Skirmhost::processProtocolC_SwitchActor;
    mHandleProtocolC[C2S_CastSkill] = &Skirmhost::processProtocolC_CastSkill;
}

// The key is the period in seconds. processTimeEvent turns it into frames, so key 10 runs every 10
// * 50 = 500 frames.
void Skirmhost::initTimeEventHandlers() {
    mHandleTimeEvent[1] = &Skirmhost::handleTimeEvent_Second;
    mHandleTimeEvent[3] = &Skirmhost::handleTimeEvent_Second_3;
    mHandleTimeEvent[10] = &Skirmhost::handleTimeEvent_Second_10;
    mHandleTimeEvent[60] = &Skirmhost::handleTimeEvent_Minute;
    mHandleTimeEvent[600] = &Skirmhost::handelTimeEvent_Minute_10;
}

// Creates the battle and connection pools, and returns false at the first one that fails.
bool Skirmhost::startPools(Int32 maxGames, Int32 maxClients) {
    mLogger.log("Creating game set...");
    if (!mGameSet.startup(maxGames)) {
        mLogger.error("failed!");
        return false;
    }
    // Set only once the pool exists. The login reports this number to the broker, and
    // processGamesPerSecond uses it as the upper bound of its slots.
    mMaxGames = maxGames;
    mLogger.log("Creating client set...");
    // The lower bound is tested before the doubling. The pool gets two entries per allowed client,
    // 1200 for the default 600, because a closed connection keeps its entry after its disconnect
    // event until it is released.
    if (maxClients < 1 || !mBattleClientSet.startup(2 * maxClients)) {
        mLogger.error("failed!");
        return false;
    }
    return true;
}

// mServerStartTime and mServerFrame must be reset together: update() compares the time since the
// start with the frames already counted, and changing one alone would look like a lead or a lag.
void Skirmhost::resetFrameClock() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Minutes since local midnight, so 14:30 gives 14 * 60 + 30 = 870. From then on the minute
    // event counts it up by frames, not by the wall clock.
    mServerMinute = static_cast<UInt64>(local.tm_hour) * 60 + static_cast<UInt64>(local.tm_min);
    mServerStartTime = mTimer.now();
    mServerFrame = 0;
    BattleGame::Tools::updateCurTime(static_cast<Int64>(mServerStartTime));
}

// Returns false for a bad config, port, pool, data file or listener, but does not give up on the
// broker: it blocks here, trying again, until a login is accepted.
bool Skirmhost::startup(int argc, char** argv) {
    auto fail = [this](const char* line) {
        mLogger.error("%s", line);
        mLogger.error("Start server failed.");
        return false;
    };
    const char* path = argc > 1 && argv[1] != nullptr ? argv[1] : kConfigFile;
    Engine::ConfigFile config;
    if (!config.load(path)) return fail("Load config failed.");
    mServerID = config.getInteger("Main", "ServerID", 1);
    mGHostname = config.getString("Main", "ServiceHostname", "127.0.0.1");
    mGHostport = config.getInteger("Main", "ServicePort", 8085);
    const Int32 maxClients = config.getInteger("Main", "MaxClients", 600);
    const Int32 maxGames = config.getInteger("Main", "MaxGames", 100);
    mSBHostname = config.getString("Skirmhost", "Hostname", "127.0.0.1");
    mSBHostport = config.getInteger("Skirmhost", "Hostport", 8095);
    mMaxIdleTime = config.getInteger("Game", "MaxGameIdleTime", 300000);
    mLoginTimeout = config.getInteger("Main", "LoginTimeout", kDefaultLoginTimeout);
    // A timeout below 1 ms would leave a new connection no time to bind a participant, so the
    // default is used instead.
    if (mLoginTimeout < 1) mLoginTimeout = kDefaultLoginTimeout;
    mMaxClientMessagesPerFrame =
        config.getInteger("Main", "MaxClientMessagesPerFrame", kDefaultClientMessagesPerFrame);
    // At least one message per connection must be allowed in a frame, or player input would never
    // be handled.
    if (mMaxClientMessagesPerFrame < 1) mMaxClientMessagesPerFrame = kDefaultClientMessagesPerFrame;
    config.getInteger("Debugger", "ServicePort", 8086);
    config.getInteger("Debugger", "MaxClients", 2);
    // Both ports are later cast to 16 bits. Without this check 73621 would silently become 73621 -
    // 65536 = 8085.
    if (mGHostport < 1 || mGHostport > 65535 || mSBHostport < 1 || mSBHostport > 65535) {
        return fail("ServicePort and Hostport must be ports (1..65535).");
    }

    if (!startPools(maxGames, maxClients)) return fail("Pools not created.");
    mLogger.log("Loading battle system config...");
    if (!mBattleSystemConfig.loadConfig(kBattleConfigFile)) return fail("failed!");
    mLogger.log("Loading battle skill config...");
    if (!mBattleSkillManager.loadConfig(kSkillFile)) return fail("failed!");
    mLogger.log("Loading battle skill object config...");
    if (!mBattleSkillObjectManager.loadConfig(kSkillObjectFile)) return fail("failed!");
    mLogger.log("Loading battle effect config...");
    if (!mBattleEffectManager.loadConfig(kEffectFile)) return fail("failed!");

    mLogger.log("Starting service...");
    mServer.reset(new Engine::Net::Server(maxClients, kPackSize, kClientBufferSize,
                                          kClientBufferSize, false, true));
    // Must be set before the listener starts, because netCallbackC drops events while it is false
    // and an early player would never get an entry.
    mRunning = true;
    // The callback is installed before startService, so the first connection is already reported.
    mServer->setCallback(this, &Skirmhost::netCallbackC);
    mServer->trackReadyClients();
    // The frame hands its sends to the server's thread in order instead of packing the rings
    // itself: a battle's broadcast costs the frame one copy, not a ring's work per player.
    mServer->queueCommits();
    if (!mServer->startService(static_cast<Engine::UInt16>(mGHostport))) {
        return fail("Start service failed.");
    }

    resetFrameClock();
    for (;;) {
        mLogger.log("Connecting to battle manager...");
        std::unique_ptr<Engine::Net::Client> link = newLink();
        if (!connectLink(*link)) {
            mLogger.error("Connect failed...");
            mTimer.sleep(kRetryPauseMs);
            continue;
        }
        {
            // The link is published under the mutex before the login, since loginToSkirmbroker
            // works on mClient and not on a link passed to it.
            Engine::ScopedLock lock(mClientMutex);
            retireLink();
            mClient = std::move(link);
        }
        if (loginToSkirmbroker() == 1) break;
        mLogger.error("Login to battle manager failed.");
        {
            Engine::ScopedLock lock(mClientMutex);
            retireLink();
        }
        // Called after the block above has released mClientMutex, because it takes that mutex
        // itself.
        destroyRetiredLinks();
        mTimer.sleep(kRetryPauseMs);
    }
    // Last, so that the threads start-up made keep the ordinary priority: with a thousand
    // battles they, the broker link and every other program of the machine want the cores
    // too, and the frame must keep its 20 ms pace.
    if (!Engine::raiseCallingThreadPriority(kFramePrioritySteps))
        mLogger.log("The frame thread keeps its priority: %s", std::strerror(errno));
    // The pause between frames ends on time, and with a short slice the woken frame takes its
    // core at once instead of after the slice of whatever runs there. (Giving the slice back
    // while the frame runs, to keep its core longer, measured worse.)
    (void)Engine::askExactSleeps(true);
    if (!Engine::askShortSlice(true))
        mLogger.log("The frame thread keeps the system's time slice: %s", std::strerror(errno));
    // Until this is set, startReconnect ignores a lost link: the loop above does its own retrying,
    // and a second thread would compete with it for mClient.
    mStartupDone = true;
    mLogger.log("Skirmhost startup ok.");
    return true;
}

std::unique_ptr<Engine::Net::Client> Skirmhost::newLink() {
    std::unique_ptr<Engine::Net::Client> link(
        new Engine::Net::Client(kLinkBufferSize, kLinkBufferSize, true));
    link->setCallback(this, &Skirmhost::netCallbackB);
    return link;
}

bool Skirmhost::connectLink(Engine::Net::Client& link) {
    return link.connectTo(mSBHostname.c_str(), static_cast<Engine::UInt16>(mSBHostport));
}

// Sends the login over mClient and polls for the answer for up to kLoginTimeoutMs. Returns 1 when
// accepted and 0 for a refusal, a lost link, a failed send or a timeout; the caller decides on the
// pause and the retry.
Int32 Skirmhost::loginToSkirmbroker() {
    mLogger.log("Waiting for battle manager server...");
    std::vector<char> buffer(kLoginBufferSize, 0);
    const BC2SLogin login{BC2S_Login, mServerID, mMaxGames, static_cast<Int32>(mGHostname.size()),
                          mGHostport};
    // The host name follows the fixed login record, whose length field tells the broker how many
    // bytes belong to it. A negative result means nothing was composed, and it is caught before
    // the send.
    const Int32 n = BattleProtocol::compose(buffer.data(), buffer.size(), login, mGHostname.data(),
                                            static_cast<Int32>(mGHostname.size()));
    {
        Engine::ScopedLock lock(mClientMutex);
        if (!mClient || n < 0 || !mClient->sendData(buffer.data(), n)) return 0;
    }
    const UInt64 deadline = mTimer.now() + kLoginTimeoutMs;
    while (mTimer.now() < deadline) {
        // Stays -1 while there is no answer, which leads to the short pause and the next poll.
        Int32 result = -1;
        {
            // Held for one look only and released before the sleep, so other users of the link are
            // not shut out for the whole wait. The link can therefore be gone on the next pass,
            // hence the null test.
            Engine::ScopedLock lock(mClientMutex);
            if (!mClient) return 0;
            Int32 length = 0;
            const char* data = mClient->recvData(length);
            if (data != nullptr && length > 0 &&
                static_cast<Engine::UInt8>(data[0]) == BS2C_Login) {
                // An answer without its result byte is a refusal.
                result = length >= static_cast<Int32>(sizeof(BS2CLogin)) ? data[1] : 0;
            } else if (data == nullptr && !mClient->isConnected()) {
                // Pending data is tried first; a closed link ends the wait only when nothing is
                // left to read.
                return 0;
            } else if (data != nullptr) {
                // A message other than the login answer is dropped, and the next one is read
                // without a pause. The deadline still ends the loop if such messages keep coming.
                continue;
            }
        }
        if (result == 1) {
            mLogger.log("Logined to battle manager server.");
            return 1;
        }
        if (result == 2) {
            mLogger.error("Login to battle manager server failed because of id repeat.");
            return 0;
        }
        if (result != -1) {
            mLogger.error("Login to battle manager server failed...");
            return 0;
        }
        mTimer.sleep(kPollMs);
    }
    mLogger.error("Login to battle manager server timed out.");
    return 0;
}

void Skirmhost::retireLink() {
    if (!mClient) return;
    // Its closing must not start another reconnect.
    mClient->setCallback(nullptr, nullptr);
    mClient->shutdown();
    // The move leaves mClient null, so sends return false until a new link is put in place. The
    // old link is only parked, because destroying it here could happen on the reconnect thread.
    mRetiredClients.push_back(std::move(mClient));
}

void Skirmhost::destroyRetiredLinks() {
    // Declared outside the locked block, so the links are destroyed when the method returns, after
    // the mutex has been released. Only the swap happens under the lock.
    std::vector<std::unique_ptr<Engine::Net::Client>> retired;
    {
        Engine::ScopedLock lock(mClientMutex);
        retired.swap(mRetiredClients);
    }
}

void Skirmhost::startReconnect() {
    // The exchange stands last on purpose: it claims the flag only when the other tests passed. Of
    // several disconnect events, just the first starts a thread; the others find the flag set and
    // return.
    if (!mStartupDone || !mRunning || mReconnecting.exchange(true)) return;
    // The previous thread has finished (mReconnecting was clear), so replacing it is cheap.
    mReconnectThread.reset(new FGReconnectThread(this));
    if (!mReconnectThread->start()) {
        mLogger.error("Start new thread to reconnect to battle manager server failed.");
        // Gives the claim back, otherwise no later disconnect could start a reconnect.
        mReconnecting = false;
    }
}

void Skirmhost::netCallbackB(void* param, Int32 event) {
    Skirmhost* self = static_cast<Skirmhost*>(param);
    // Raised inside calls into the link, all of which hold mClientMutex.
    if (self != nullptr && event == Engine::Net::CE_Disconnected) self->startReconnect();
}

// Repeats connect and login until one succeeds or a stop is asked for. It never destroys the old
// links itself; they wait for the next update() on the main thread.
void Skirmhost::reconnectToSkirmbroker(FGReconnectThread& thread) {
    while (mRunning && !thread.isStop()) {
        {
            // Runs on every pass, so it retires the lost link the first time and afterwards one
            // whose login was refused.
            Engine::ScopedLock lock(mClientMutex);
            retireLink();
        }
        std::unique_ptr<Engine::Net::Client> link = newLink();
        mLogger.log("Reconnecting to battle manager server...used port : %d", mSBHostport);
        if (!connectLink(*link)) {
            mTimer.sleep(kRetryPauseMs);
            continue;
        }
        {
            Engine::ScopedLock lock(mClientMutex);
            mClient = std::move(link);
        }
        mLogger.log("Connected to battle manager server.");
        if (loginToSkirmbroker() == 1) break;
        mTimer.sleep(kRetryPauseMs);
    }
    mReconnecting = false;
}

void Skirmhost::onShutdown() { stopService(); }

// Stops the parts in an order in which none can call into one that is already gone. mRunning is
// cleared first, which ends the reconnect loop and makes netCallbackC ignore the events raised
// while the listener closes.
void Skirmhost::stopService() {
    mStopped = true;
    {
        Engine::ScopedLock lock(mGameClientsMutex);
        mRunning = false;
    }
    // The reconnect thread first (it may hold mClientMutex), then the links, then the
    // listener, whose destructor raises its closing events on this thread.
    std::unique_ptr<FGReconnectThread> thread;
    {
        Engine::ScopedLock lock(mClientMutex);
        // Only the pointer is taken under the lock. The thread is ended outside it, because its
        // loop needs mClientMutex to get to its own end, and waiting for it with the mutex held
        // could deadlock.
        thread = std::move(mReconnectThread);
    }
    thread.reset();
    {
        Engine::ScopedLock lock(mClientMutex);
        retireLink();
    }
    destroyRetiredLinks();
    mServer.reset();
}

void Skirmhost::onCrashDump(int signo) {
    constexpr int kStopOnlySignal = 31;
    mLogger.error("On exception signal %d", signo);
    // Tested before mCoreDumped, so this signal neither uses up the single dump nor ends the
    // process on a repeat.
    if (signo == kStopOnlySignal) {
        shutdown();
        return;
    }
    // A second signal, such as one raised while the dump is being written, exits at once instead
    // of starting another dump.
    if (mCoreDumped.exchange(true)) std::exit(1);
    shutdown();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char command[160];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The last argument is this
    // process's own id, the one gcore attaches to.
    std::snprintf(command, sizeof(command), "gcore -o CoreDump_%d-%d-%d_%d-%d-%d %d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(getpid()));
    if (std::system(command) != 0) mLogger.error("Core dump failed.");
}

// Runs at most one frame per call. With 10 frames done and 215 ms elapsed, d is 215 - 200 = 15, so
// it sleeps 5 ms and returns. At 270 ms d is 70, and three calls in a row run a frame (70, 50, 30)
// before d = 10 makes it sleep again.
bool Skirmhost::update() {
    // No send is in progress at this point, so the links parked by the reconnect thread can be
    // destroyed.
    destroyRetiredLinks();
    const UInt64 now = mTimer.now();
    const Int64 elapsed = static_cast<Int64>(now) - static_cast<Int64>(mServerStartTime);
    const Int64 d = elapsed - static_cast<Int64>(mServerFrame) * kFrameMs;
    BattleGame::Tools::updateCurTime(static_cast<Int64>(now));
    if (d < kFrameMs) {
        // The clock reads earlier than the start of the current frame. The sleep below covers the
        // gap plus one frame: d = -100 waits 120 ms.
        if (d < 0) mLogger.error("Time error. Wait...");
        if (kFrameMs - d > 0) mTimer.sleep(static_cast<UInt64>(kFrameMs - d));
        return true;
    }
    ++mServerFrame;
    // Comes before the battle walk because these messages place and remove battles, which must not
    // change the slot list during the walk. It also runs before mGameClientsMutex is taken.
    processClientProtocolsB();
    // Held to the end of the frame, as the player handlers and closeSilentClients require. Sends
    // made meanwhile take mClientMutex second, which is the agreed lock order.
    Engine::ScopedLock lock(mGameClientsMutex);
    // Every frame is 20 ms of battle time, catch-up frames included: after a stall the loop
    // runs one frame per pass until the count has caught up, so battle time follows the wall
    // clock instead of running ahead by the lag of every catch-up frame.
    processGames(kFrameMs);
    processClientProtocolsC();
    closeSilentClients(now);
    processTimeEvent(static_cast<UInt64>(elapsed));
    processGamesPerSecond(static_cast<UInt64>(elapsed));
    return true;
}

void Skirmhost::processGames(Int32 elapsedTime) {
    const Int64 now = BattleGame::Tools::curTime();
    // Battles are placed and removed only by the broker's messages, handled before this walk;
    // a battle's update and its end report leave the list as it is.
    const std::vector<Int32>& slots = mGameSet.getSlotsInOrder();
    const size_t count = slots.size();
    // The battles' memory lies far apart and has mostly left the caches since the last frame:
    // each battle's reads are asked for over the four battles before its turn, one step of
    // their chain (state, lists, participants, current actors) a battle, so that they
    // overlap instead of each waiting for the one before.
    auto ahead = [&](size_t i, size_t distance) -> const Game* {
        // Gives null past the end of the list, so the last battles simply prefetch less.
        return i + distance < count ? mGameSet.gameInSlot(slots[i + distance]) : nullptr;
    };
    // The battle at position 7 has its state fetched at i = 3, its lists at 4, its participants at
    // 5 and its current actors at 6, and is updated at 7. Each step reads pointers the previous
    // one brought in, so the distances must keep this order.
    for (size_t i = 0; i < count; ++i) {
        if (const Game* g = ahead(i, 4)) g->prefetchState();
        if (const Game* g = ahead(i, 3)) g->prefetchLists();
        if (const Game* g = ahead(i, 2)) g->prefetchParticipants();
        if (const Game* g = ahead(i, 1)) g->prefetchCurrentActors();
        Game* game = mGameSet.getGame(slots[i]);
        if (game == nullptr) continue;
        // A battle that ended since the last walk is reported now and not updated any more.
        if (game->getStatus() == Game::S_Over) {
            handleGameOver(*game);
            continue;
        }
        // Already reported; it keeps its slot until the broker has it removed.
        if (game->getStatus() == Game::S_Finished) continue;
        game->update(elapsedTime);
        // getIdleTime() is compared as a point in time: a battle idle since 1000000 with a limit
        // of 300000 ms is reported once the clock reaches 1300000.
        if (game->getStatus() == Game::S_Play && game->isIdle() &&
            now - mMaxIdleTime >= game->getIdleTime()) {
            handleGameOver(*game);
        }
    }
}

// Reports the battle to the broker and marks it S_Finished. That status is what keeps the next
// frames from sending the report again; the battle itself is not removed here.
void Skirmhost::handleGameOver(Game& game) {
    const BC2SGameOver over{BC2S_GameOver, game.getWorldhostID(), game.getGameIndex(), 0};
    sendDataToManager(reinterpret_cast<const char*>(&over), sizeof(over));
    game.setStatus(Game::S_Finished);
    mLogger.log("Game %d finished.", game.getGameIndex());
}

// Periods are counted in frames, so catch-up frames do not skip an event. Frame 300 runs the 1 s
// and 3 s handlers (periods 50 and 150) but not the 10 s one (500). The map is sorted, so shorter
// periods run first.
void Skirmhost::processTimeEvent(UInt64 elapsed) {
    for (const auto& entry : mHandleTimeEvent) {
        const UInt64 period = static_cast<UInt64>(entry.first) * kFramesPerSecond;
        if (mServerFrame % period == 0) (this->*entry.second)(elapsed);
    }
}

void Skirmhost::handleTimeEvent_Second(UInt64) {}

void Skirmhost::processGamesPerSecond(UInt64 elapsed) {
    // Slot s steps on the frames f with f % kFramesPerSecond == s % kFramesPerSecond: once
    // every second each, the battles spread evenly over the second's frames.
    for (Int32 slot = static_cast<Int32>(mServerFrame % kFramesPerSecond); slot < mMaxGames;
         slot += kFramesPerSecond) {
        // With 100 slots, frame 120 starts at 120 % 50 = 20 and steps slots 20 and 70; frame 121
        // takes 21 and 71. Empty slots and battles not in play are passed over.
        Game* game = mGameSet.getGame(slot);
        if (game != nullptr && game->getStatus() == Game::S_Play) {
            game->updatePerSecond(static_cast<Int64>(elapsed));
        }
    }
}

void Skirmhost::handleTimeEvent_Second_3(UInt64) {}

// mLastSendDataSize and mLastRecvDataSize are running totals, while the other two counters cover
// only the last ten seconds and are cleared below. Dividing those by 10240 gives kilobytes per
// second: 512000 bytes in ten seconds are 50.00.
void Skirmhost::handleTimeEvent_Second_10(UInt64) {
    mLastSendDataSize += mSendDataSize;
    mLastRecvDataSize += mRecvDataSize;
    mLogger.log("[%lld/%lld][%.2fkb(%.2fkb/s) %.2fkb(%.2fbk/s)][Online: %d]",
                static_cast<long long>(mServerMinute), static_cast<long long>(mServerFrame),
                static_cast<double>(static_cast<float>(mLastSendDataSize) / 1024.0f),
                static_cast<double>(static_cast<float>(mSendDataSize) / 10240.0f),
                static_cast<double>(static_cast<float>(mLastRecvDataSize) / 1024.0f),
                static_cast<double>(static_cast<float>(mRecvDataSize) / 10240.0f),
                static_cast<int>(mAvaliableGameClients.size()));
    mSendDataSize = 0;
    mRecvDataSize = 0;
}

void Skirmhost::handleTimeEvent_Minute(UInt64) { ++mServerMinute; }

void Skirmhost::handelTimeEvent_Minute_10(UInt64) {}

bool Skirmhost::sendDataToClient(Int32 clientID, const char* data, Int32 length) {
    // Counted before the send, so the traffic figure also includes data the listener did not
    // accept.
    mSendDataSize += length;
    return mServer && mServer->sendDataDirect(clientID, data, length) == 0;
}

void Skirmhost::sendDataToClients(const Int32* clientIDs, Int32 count, const char* data,
                                  Int32 length) {
    if (count < 1) return;
    // Widened before multiplying: 2000000 bytes to 2000 clients is 4000000000, too much for 32
    // bits.
    mSendDataSize += static_cast<Int64>(length) * count;
    // One hold of the listener's connection list for them all.
    if (mServer) mServer->sendDataToEach(clientIDs, count, data, length);
}

// Returns false when the link is absent, as during a reconnect, or when the length is not
// positive. Nothing is kept here for a later try.
bool Skirmhost::sendDataToManager(const char* data, Int32 length) {
    Engine::ScopedLock lock(mClientMutex);
    return mClient && length > 0 && mClient->sendData(data, length);
}

bool Skirmhost::sendDataForSync(Int32 worldhostID, Int32 gameIndex, const char* data,
                                Int32 length) {
    // Every battle sends one each second: the buffer is allocated once, not zeroed per send.
    if (mSyncBuffer.empty()) mSyncBuffer.resize(BattleProtocol::kBuildBufferSize);
    const BC2SGameDataSync header{BC2S_GameDataSync, worldhostID, gameIndex, length};
    const Int32 n =
        BattleProtocol::compose(mSyncBuffer.data(), mSyncBuffer.size(), header, data, length);
    // A negative length means the document did not get composed, and the buffer must not be sent.
    if (n < 0) return false;
    return sendDataToManager(mSyncBuffer.data(), n);
}

void Skirmhost::shutdownClient(Int32 clientID) {
    if (mServer) mServer->shutdownClient(clientID);
}

void Skirmhost::netCallbackC(void* param, Int32 clientID, Int32 event) {
    Skirmhost* self = static_cast<Skirmhost*>(param);
    // Once mRunning is cleared no frame will take the queue again, so events raised during the
    // shutdown are dropped.
    if (self == nullptr || !self->mRunning) return;
    // The listener's compression thread: queued, the frame applies it.
    self->mClientEvents.push(clientID, event);
}

// Moves the queued events into a member list that is reused from frame to frame, and applies them
// in the order they were raised, so a connect comes before its own disconnect.
void Skirmhost::applyClientEvents() {
    mClientEvents.take(mClientEventList);
    for (const Engine::Net::ServerEventQueue::Event& event : mClientEventList)
        onClientEvent(event.connectionID, event.event);
}

void Skirmhost::onClientEvent(Int32 clientID, Int32 event) {
    if (event == Engine::Net::SE_Connected) {
        // A negative slot means the pool is full. The connection is then closed without being
        // entered anywhere or counted.
        const Int32 slot = mBattleClientSet.addClient(clientID);
        if (slot < 0) {
            // Nobody would ever read it: close it rather than leave it hanging.
            mLogger.error("Client %d refused: client pool full.", clientID);
            shutdownClient(clientID);
            return;
        }
        mBattleClientSet.getClient(slot)->setStatus(BattleClient::S_Connected);
        const UInt64 connectedAt = mTimer.now();
        mBattleClientSet.getClient(slot)->setConnectedAt(connectedAt);
        // Appending keeps the queue in connect order, with the oldest waiting connection at the
        // front. The same time is stored in the client's entry.
        mUnboundClients.emplace_back(clientID, connectedAt);
        mAvaliableGameClients[clientID] = slot;
        ++mConnectionCount;
        mLogger.log("Client %d connected. [curNum:%d]", clientID, mConnectionCount);
    } else if (event == Engine::Net::SE_Disconnected) {
        BattleClient* client = mBattleClientSet.getClientByClientID(clientID);
        if (client != nullptr) {
            client->setStatus(BattleClient::S_Disconnected);
            // Only marked and listed here; the entry and its slot are released later in the frame,
            // so the id can still be looked up until then.
            mClosedClients.push_back(clientID);
            --mConnectionCount;
            mLogger.log("Client %d disconnected. [curNum:%d]", clientID, mConnectionCount);
        } else {
            // A connection refused because the pool was full has no entry either, so its closing
            // ends here and leaves the count as it is.
            mLogger.error("Unknown client!!! [curNum:%d]", mConnectionCount);
        }
    }
}
