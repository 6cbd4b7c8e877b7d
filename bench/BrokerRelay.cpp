// Placements and relayed messages per second through one Skirmbroker with 4 fake battle
// servers and 4 fake world servers on loopback, beside the same number of messages echoed by
// the loopback echo reference (Engine::Net::Server echo), printed as a ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Client.h"
#include "LoopbackEcho.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmbroker/Skirmbroker.h"

namespace {

constexpr int kPeers = 4;
constexpr int kLinkBuffer = 8 << 20;
constexpr int kWindow = 256;  // messages in flight per link
constexpr int kTimeoutMs = 60000;

using Clock = std::chrono::steady_clock;

template <typename Record>
std::string bytes(const Record& r, const std::string& tail = std::string()) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof(r)) + tail;
}

struct Link {
    std::unique_ptr<Engine::Net::Client> client;
    bool send(const std::string& m) {
        return client->sendData(m.data(), static_cast<int>(m.size()));
    }
    const char* receive(int& length) { return client->recvData(length); }
};

bool openLink(Link& link, int port) {
    link.client.reset(new Engine::Net::Client(kLinkBuffer, kLinkBuffer, true));
    for (int i = 0; i < 50; ++i) {
        if (link.client->connectTo("127.0.0.1", port)) return true;
        usleep(100 * 1000);
    }
    return false;
}

// Waits for one message of the given id on a link (others dropped), bounded.
bool await(Link& link, int id) {
    auto end = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (Clock::now() < end) {
        int length = 0;
        const char* data = link.receive(length);
        if (data && length > 0 && static_cast<unsigned char>(data[0]) == id) return true;
        if (!data) usleep(200);
    }
    return false;
}

struct Result {
    double placementsPerSecond = 0;
    double relaysPerSecond = 0;
    long relays = 0;
    bool ok = false;
};

int freeLoopbackPort() {
    std::uint16_t port = 0;
    int fd = LoopbackEcho::detail::listenLoopback(port);
    ::close(fd);
    return port;
}

Result runBroker(long placementsPerWorld, long relaysPerBattle) {
    Result result;
    char pattern[] = "/tmp/skirmbroker-bench-XXXXXX";
    if (!mkdtemp(pattern)) return result;
    const std::string dir = pattern;
    const int worldPort = freeLoopbackPort(), battlePort = freeLoopbackPort();
    std::ofstream(dir + "/sb.config")
        << "[Main]\nWHHostport = " << worldPort << "\nSHHostport = " << battlePort << "\n";
    char old[4096];
    if (!getcwd(old, sizeof(old)) || chdir(dir.c_str()) != 0) return result;
    Skirmbroker broker;
    bool started = broker.startup(0, nullptr);
    if (chdir(old) != 0 || !started) return result;
    std::thread loop([&broker] { broker.run(); });

    std::vector<Link> worlds(kPeers), battles(kPeers);
    bool ready = true;
    for (int i = 0; i < kPeers && ready; ++i) {
        BC2SLogin login{};
        login.mProtocol = BC2S_Login;
        login.mServerID = i + 1;
        // First fit fills server 1 before server 2: capacities that spread the placements.
        login.mMaxDungeons = static_cast<Engine::Int32>(placementsPerWorld);
        login.mHostnameLength = 9;
        login.mHostport = 9000 + i;
        ready = openLink(battles[i], battlePort) && battles[i].send(bytes(login, "127.0.0.1")) &&
                await(battles[i], BS2C_Login);
    }
    for (int i = 0; i < kPeers && ready; ++i) {
        GC2SLogin login{};
        login.mProtocol = GC2S_Login;
        login.mServerID = i + 1;
        ready = openLink(worlds[i], worldPort) && worlds[i].send(bytes(login)) &&
                await(worlds[i], GS2C_Login);
    }

    // Placement: each world server keeps kWindow starts in flight; battle servers confirm.
    std::vector<long> sent(kPeers, 0), placed(kPeers, 0);
    // (world id, game index) of one battle held by each battle server, for the relay phase.
    std::vector<std::pair<int, int>> held(kPeers, {-1, -1});
    const std::string desc(64, 'd');
    auto begin = Clock::now();
    auto deadline = begin + std::chrono::milliseconds(kTimeoutMs);
    long totalPlaced = 0;
    while (ready && totalPlaced < placementsPerWorld * kPeers && Clock::now() < deadline) {
        bool idle = true;
        for (int w = 0; w < kPeers; ++w) {
            while (sent[w] < placementsPerWorld && sent[w] - placed[w] < kWindow) {
                GC2SStartGame start{};
                start.mProtocol = GC2S_StartGame;
                start.mGameIndex = static_cast<Engine::Int32>(sent[w]);
                start.mDataLength = static_cast<Engine::Int32>(desc.size());
                worlds[w].send(bytes(start, desc));
                ++sent[w];
            }
            int length = 0;
            while (const char* data = worlds[w].receive(length)) {
                idle = false;
                if (length > 0 && static_cast<unsigned char>(data[0]) == GS2C_StartGame) {
                    ++placed[w];
                    ++totalPlaced;
                }
            }
        }
        for (int b = 0; b < kPeers; ++b) {
            int length = 0;
            while (const char* data = battles[b].receive(length)) {
                idle = false;
                BS2CStartGame in;
                if (!BattleProtocol::readHeader(data, length, in) || in.mProtocol != BS2C_StartGame)
                    continue;
                BC2SStartGame ok{};
                ok.mProtocol = BC2S_StartGame;
                ok.mWorldhostID = in.mWorldhostID;
                ok.mGameIndex = in.mGameIndex;
                ok.mBattleGameIndex = in.mGameIndex;
                ok.mOk = 1;
                battles[b].send(bytes(ok));
                // Copies of the packed fields: a reference to one would be misaligned.
                held[b] = {int{in.mWorldhostID}, int{in.mGameIndex}};
            }
        }
        if (idle) usleep(100);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    result.placementsPerSecond = totalPlaced / seconds;
    bool placedAll = totalPlaced == placementsPerWorld * kPeers;

    // Relay: each battle server keeps kWindow player-dead events in flight to its world server.
    const std::string uuid(32, 'u');
    std::vector<long> relaySent(kPeers, 0);
    std::vector<long> relayed(kPeers + 1, 0);  // by world server id
    long totalRelayed = 0;
    begin = Clock::now();
    deadline = begin + std::chrono::milliseconds(kTimeoutMs);
    while (placedAll && totalRelayed < relaysPerBattle * kPeers && Clock::now() < deadline) {
        bool idle = true;
        for (int b = 0; b < kPeers; ++b) {
            int world = held[b].first;
            if (world < 1 || world > kPeers) continue;
            while (relaySent[b] < relaysPerBattle && relaySent[b] - relayed[world] < kWindow) {
                BC2SPlayerDead dead{};
                dead.mProtocol = BC2S_PlayerDead;
                dead.mWorldhostID = world;
                dead.mGameIndex = held[b].second;
                dead.mUUIDLength = static_cast<Engine::Int32>(uuid.size());
                battles[b].send(bytes(dead, uuid));
                ++relaySent[b];
            }
        }
        for (int w = 0; w < kPeers; ++w) {
            int length = 0;
            while (const char* data = worlds[w].receive(length)) {
                idle = false;
                if (length > 0 && static_cast<unsigned char>(data[0]) == GS2C_PlayerDead) {
                    ++relayed[w + 1];
                    ++totalRelayed;
                }
            }
            int ignored = 0;
            for (int b = 0; b < kPeers; ++b) battles[b].receive(ignored);
        }
        if (idle) usleep(100);
    }
    seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    result.relaysPerSecond = totalRelayed / seconds;
    result.relays = totalRelayed;
    result.ok = placedAll && totalRelayed == relaysPerBattle * kPeers;

    broker.shutdown();
    loop.join();
    worlds.clear();
    battles.clear();
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) result.ok = false;
    return result;
}

void BM_BrokerPlacementAndRelay(benchmark::State& state) {
    const long placements = state.range(0);
    const long relays = state.range(1);
    Result broker;
    LoopbackEcho::Stats echo;
    for (auto _ : state) {
        broker = runBroker(placements, relays);
        LoopbackEcho::EngineEcho server(2 * kPeers);
        // The same number of messages, echoed through the reference on as many links.
        echo = LoopbackEcho::drive(server.port(), 2 * kPeers,
                                   broker.relays > 0 ? broker.relays : relays * kPeers, 45, true);
    }
    if (!broker.ok || !echo.ok) state.SkipWithError("a phase did not finish in time");
    state.counters["placements_per_s"] = broker.placementsPerSecond;
    state.counters["relays_per_s"] = broker.relaysPerSecond;
    state.counters["echo_per_s"] = echo.framesPerSecond;
    state.counters["relay_vs_echo"] =
        echo.framesPerSecond > 0 ? broker.relaysPerSecond / echo.framesPerSecond : 0;
}

BENCHMARK(BM_BrokerPlacementAndRelay)
    ->Args({2000, 20000})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
