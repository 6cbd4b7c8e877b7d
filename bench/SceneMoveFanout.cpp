// A walk on a crowded map line: C2S_MoveTo through the world server's handler, which tells
// the 100 other players of the line (S2CPlayerMoveTo) and answers the walker (S2CMoveTo),
// over 101 loopback connections of the world's listener; beside it, in the same run, a plain
// loop of the same Server::sendDataDirect calls. Both count until every frame has reached
// its connection. Counters: moves per second of both and their ratio (target >= 0.8).

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSize.h"
#include "Engine/Net/Server.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"

namespace {

constexpr int kNeighbours = 100;
// The walker comes on top of the neighbours, so one move makes 101 frames: 100 notices and one
// answer. The targets in moves() and plainSends() rest on this number.
constexpr int kConnections = kNeighbours + 1;
constexpr Engine::Int32 kMap = 10001;
const int kMovesPerRound = benchSize(2000, 200);
constexpr int kRounds = 5;
constexpr int kWaitMs = 60000;

using Clock = std::chrono::steady_clock;

// The client ends: blocking connects, then one epoll thread that reads every connection and
// counts the frames (2-byte little-endian length that counts itself) it has received.
class Readers {
public:
    // A second stop() does no harm: the thread is no longer joinable, mEnds is empty and mEpoll is
    // -1. FanoutWorld relies on this, as it stops the readers itself before this destructor runs.
    ~Readers() { stop(); }

    // Connects every socket before the thread starts, because loop() reads mEnds without a lock
    // and a later push_back could move the entries under it. On failure no thread runs, and stop()
    // closes the ends already stored.
    bool connect(Engine::UInt16 port, int count) {
        mEpoll = epoll_create1(EPOLL_CLOEXEC);
        for (int i = 0; i < count; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
                return false;
            epoll_event event{};
            event.events = EPOLLIN;
            // The event carries the index the End is about to get (0 for the first), so it has to
            // be read before the push_back; loop() finds the connection by it.
            event.data.u32 = static_cast<uint32_t>(mEnds.size());
            mEnds.push_back(End{fd, {}});
            if (epoll_ctl(mEpoll, EPOLL_CTL_ADD, fd, &event) != 0) return false;
        }
        mThread = std::thread([this] { loop(); });
        return true;
    }
    // The thread is joined before any descriptor is closed, so loop() never polls or reads a
    // closed one. It sees the flag within about 5 ms, the timeout of its epoll_wait. The flag is
    // not cleared again, so a stopped object cannot be reused.
    void stop() {
        mStop = true;
        if (mThread.joinable()) mThread.join();
        for (End& end : mEnds) close(end.mFd);
        mEnds.clear();
        if (mEpoll >= 0) close(mEpoll);
        mEpoll = -1;
    }
    long frames() const { return mFrames.load(); }
    // Until the readers have counted at least target frames, bounded.
    bool waitFor(long target) const {
        const auto until = Clock::now() + std::chrono::milliseconds(kWaitMs);
        while (mFrames.load() < target) {
            if (Clock::now() > until) return false;
            // Yields instead of sleeping, so that no sleep interval is added to the time the
            // callers measure.
            std::this_thread::yield();
        }
        return true;
    }

private:
    struct End {
        int mFd;
        std::string mInput;
    };
    // Reads at most one buffer per ready connection and pass. The registration is level-triggered,
    // so bytes left in the socket are reported again by the next epoll_wait.
    void loop() {
        epoll_event events[64];
        char buffer[65536];
        while (!mStop) {
            const int n = epoll_wait(mEpoll, events, 64, 5);
            for (int i = 0; i < n; ++i) {
                End& end = mEnds[events[i].data.u32];
                const ssize_t got = recv(end.mFd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (got <= 0) continue;
                end.mInput.append(buffer, static_cast<size_t>(got));
                size_t at = 0;
                long counted = 0;
                while (end.mInput.size() - at >= 2) {
                    const size_t length =
                        static_cast<unsigned char>(end.mInput[at]) |
                        (static_cast<size_t>(static_cast<unsigned char>(end.mInput[at + 1])) << 8);
                    // A length below 2 would not cover its own prefix, and 0 would keep the loop
                    // on the same spot for ever. An incomplete frame waits for more bytes: with 8
                    // bytes buffered and a first length of 6, one frame is counted and 2 bytes
                    // stay.
                    if (length < 2 || end.mInput.size() - at < length) break;
                    at += length;
                    ++counted;
                }
                end.mInput.erase(0, at);
                mFrames += counted;
            }
        }
    }
    int mEpoll = -1;
    // Belongs to the reader thread while that runs; connect() fills it before the start and stop()
    // empties it after the join.
    std::vector<End> mEnds;
    std::atomic<long> mFrames{0};
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// The world: a map whose line 1 holds every player, each on his own connection.
class FanoutWorld {
public:
    FanoutWorld() : mProbe(mApp) {}
    ~FanoutWorld() {
        mReaders.stop();
        mProbe.setRunning(false);
    }

    // Builds the world step by step and gives up at the first step that fails; moves() and
    // plainSends() need a start() that returned true.
    bool start() {
        char path[] = "/tmp/gs-bench-maps-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return false;
        // The id must equal kMap, which is looked up below. The width and height of 100 hold the
        // targets moves() generates, 0 to 99 each way.
        const std::string table =
            "id\tname\tlevel\tnormal\tline\tw\th\tx\ty\n10001\tHarbour\t0\t1\t200\t100\t100\t0\t0"
            "\n";
        const bool written =
            write(fd, table.data(), table.size()) == static_cast<ssize_t>(table.size());
        close(fd);
        const bool loaded = written && MapSet::getInstance()->loadMaps(path);
        unlink(path);
        if (!loaded) return false;
        mApp.setFrameClock(&mClock);
        mProbe.setMaxClients(kConnections + 8);
        // The readers count frames of any kind, so a ping arriving during a round would be taken
        // for one of its frames and end the wait early.
        mProbe.setPingTime(600000);
        // Every reader connects from 127.0.0.1 and none logs in.
        mProbe.setLoginLimits(600000, kConnections + 8);
        if (!mProbe.clients().startup(kConnections + 8) ||
            !PlayerSet::getInstance()->initPlayers(kConnections + 8))
            return false;
        std::unique_ptr<Engine::Net::Server> server(
            new Engine::Net::Server(kConnections + 8, 204800, 1024 * 1024, 10240, false, true));
        server->setCallback(&mApp, &Worldhost::netCallback);
        // Port 0 lets the system pick a free port, which is read back for the readers to connect
        // to.
        if (!server->startService(0)) return false;
        const Engine::UInt16 port = server->getListenPort();
        // Ownership passes to mProbe on the next line; this plain pointer stays for plainSends().
        mServer = server.get();
        mProbe.setServer(std::move(server));
        mProbe.setRunning(true);
        if (!mReaders.connect(port, kConnections)) return false;
        // Connects reach the world through the frame's drain, which answers each with its
        // greeting; once every greeting has arrived, every slot is served.
        const auto until = Clock::now() + std::chrono::milliseconds(kWaitMs);
        while (mReaders.frames() < kConnections) {
            if (Clock::now() > until) return false;
            mProbe.drainClients();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }

        PlayerSet* players = PlayerSet::getInstance();
        Map* map = MapSet::getInstance()->getMap(kMap);
        // Goes through the spare slots too, since the connections need not fill the first 101; a
        // slot with a negative client ID is skipped.
        for (Engine::Int32 index = 0; index < kConnections + 8; ++index) {
            GameClient* slot = mProbe.clients().getClient(index);
            if (slot == nullptr || slot->getClientID() < 0) continue;
            const std::string name = "walker" + std::to_string(index);
            Player* player = players->getPlayer(players->addBlankPlayer(
                1, ("uuid-" + name).c_str(), ("account-" + name).c_str(), name.c_str()));
            if (player == nullptr) return false;
            // Ties slot and player to each other by hand, in place of a login: the slot gets the
            // player's index and UUID, the player the slot's client ID.
            slot->setPlayerIndex(player->getIndex());
            slot->setPlayerUUID(player->getUUID());
            slot->setStatus(GameClient::S_Playing);
            player->setClientID(slot->getClientID());
            player->setSceneID(kMap);
            if (!map->addPlayer(player->getIndex(), 0, 0, 1)) return false;
            // The first slot in use becomes the walker, and his player is the first in mPlayers;
            // plainSends() counts on that when it names mPlayers[0] in the notice.
            if (mWalker == nullptr) mWalker = slot;
            mPlayers.push_back(player);
        }
        // With fewer players than connections, the frame targets could not be reached.
        return static_cast<int>(mPlayers.size()) == kConnections;
    }

    // Moves through the handler; the seconds until every frame has arrived (-1 on failure).
    double moves(int count) {
        // The count is cumulative, so the target starts from the present reading, which is right
        // only if no earlier frame is still on its way. Each successful call waits for all of its
        // own: 200 moves add 20,200.
        const long target = mReaders.frames() + static_cast<long>(count) * kConnections;
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            // The target walks the map row by row: i = 99 gives 99, 0, i = 100 gives 0, 1 and i =
            // 250 gives 50, 2. It repeats after 10,000 moves.
            const C2SMoveTo request{C2S_MoveTo, 0, 0, i % 100, (i / 100) % 100};
            if (!mProbe.handle(mWalker, reinterpret_cast<const char*>(&request), sizeof(request)))
                return -1;
        }
        return mReaders.waitFor(target)
                   ? std::chrono::duration<double>(Clock::now() - start).count()
                   : -1;
    }

    // The same sends in a plain loop: the notice to each other player, then the answer.
    double plainSends(int count) {
        const long target = mReaders.frames() + static_cast<long>(count) * kConnections;
        const Engine::Int32 walker = mWalker->getClientID();
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            // Built once per move and sent to each neighbour, with the same target as moves() uses
            // for the same i.
            const S2CPlayerMoveTo notice{S2C_PlayerMoveTo, mPlayers[0]->getIndex(), i % 100,
                                         (i / 100) % 100};
            for (Player* other : mPlayers) {
                // The walker gets the answer instead of the notice, which keeps the total at 101
                // frames per move.
                if (other->getClientID() == walker) continue;
                if (mServer->sendDataDirect(other->getClientID(), &notice, sizeof(notice)) != 0)
                    return -1;
            }
            const S2CMoveTo answer{S2C_MoveTo, 1};
            if (mServer->sendDataDirect(walker, &answer, sizeof(answer)) != 0) return -1;
        }
        return mReaders.waitFor(target)
                   ? std::chrono::duration<double>(Clock::now() - start).count()
                   : -1;
    }

private:
    Worldhost mApp;
    WorldhostProbe mProbe;
    FakeClock mClock;
    Engine::Net::Server* mServer = nullptr;
    Readers mReaders;
    GameClient* mWalker = nullptr;
    std::vector<Player*> mPlayers;
};

void BM_MoveFanout(benchmark::State& state) {
    double handlerSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        FanoutWorld world;
        if (!world.start()) {
            state.SkipWithError("the world did not start");
            return;
        }
        // Warm both roads, then alternate them so that both see the same machine.
        if (world.moves(kMovesPerRound / 10) < 0 || world.plainSends(kMovesPerRound / 10) < 0) {
            state.SkipWithError("warm-up incomplete");
            return;
        }
        for (int round = 0; round < kRounds; ++round) {
            const double handler = world.moves(kMovesPerRound);
            const double plain = world.plainSends(kMovesPerRound);
            // A failed run returns -1, which must not enter the sums; frames still under way would
            // also spoil the next target, so the benchmark ends here.
            if (handler < 0 || plain < 0) {
                state.SkipWithError("frames did not arrive");
                return;
            }
            handlerSeconds += handler;
            plainSeconds += plain;
        }
    }
    const double moves = static_cast<double>(kMovesPerRound) * kRounds;
    state.counters["handler_moves_per_s"] = moves / handlerSeconds;
    state.counters["plain_moves_per_s"] = moves / plainSeconds;
    // Both sides make the same number of moves, so the ratio of the rates is the inverse ratio of
    // the times: 2.0 s plain against 2.5 s through the handler gives 0.8.
    state.counters["ratio"] = plainSeconds / handlerSeconds;
    std::printf("move fan-out to %d: handler %.0f moves/s, plain sends %.0f moves/s, ratio %.3f\n",
                kNeighbours, moves / handlerSeconds, moves / plainSeconds,
                plainSeconds / handlerSeconds);
}

// The rates need the single iteration: the seconds add up over all iterations, while the move
// count covers the rounds of one.
BENCHMARK(BM_MoveFanout)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
