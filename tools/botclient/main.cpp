// bot: runs N bot game clients against a world server and prints what they saw.
// Usage: bot [port (8888)] [bots (100)] [bots per thread (500)] [idle seconds (5)]
//            [HM key (local-hm-key)] [server id (1)] [channel (8 AT_HM, 1 AT_Internal)]
//            [Redis port of the Internal tokens (6379)] [--road NAME]
// Phases: connect, greeting, login (verification through Gatehost), create (the bots told to
// create a character), idle with pings, relogin (each bot comes back on a new connection:
// by a new login when it holds no session, which gives it one), resume (again, now by
// session). Each phase prints its time, rate and latency percentiles.
// With --road (anywhere on the line) the first bots take that road through the world once
// they play (see BotRoads.h), in place of the idle, relogin and resume phases; the status is
// 0 when every answer of the road came, 1 otherwise, 2 for an unknown road or too few bots.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/botclient/BotPool.h"
#include "tools/botclient/BotRoads.h"

namespace {

using Clock = std::chrono::steady_clock;
using Pools = std::vector<std::unique_ptr<BotPool>>;

// How long each answer of a road is waited for (ms).
constexpr int kRoadWaitMs = 30000;
// How long the bots of a road are waited for until they play (ms).
constexpr int kPlayingWaitMs = 60000;

long arg(int argc, char** argv, int index, long fallback) {
    return index < argc ? std::strtol(argv[index], nullptr, 10) : fallback;
}

BotStats total(const Pools& pools) {
    BotStats sum;
    for (const std::unique_ptr<BotPool>& pool : pools) sum += pool->stats();
    return sum;
}

std::vector<double> latencies(const Pools& pools, BotLatency kind) {
    std::vector<double> all;
    for (const std::unique_ptr<BotPool>& pool : pools) {
        const std::vector<double> some = pool->latencies(kind);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

// Waits until done() or the phase's time is up; prints the phase with count answers per
// second and, when kind names one, the latencies of the answers of this phase (those after
// the first `skip`). Returns the seconds it took.
double phase(const char* name, double limitSeconds, const Pools& pools, int kind, size_t skip,
             const std::function<Engine::Int64()>& count, Engine::Int64 target) {
    const Clock::time_point start = Clock::now();
    while (count() < target &&
           std::chrono::duration<double>(Clock::now() - start).count() < limitSeconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const Engine::Int64 done = count();
    std::printf("%-10s %8.3f s  %6lld done  %9.0f /s", name, seconds, static_cast<long long>(done),
                static_cast<double>(done) / std::max(seconds, 1e-9));
    if (kind >= 0) {
        std::vector<double> all = latencies(pools, static_cast<BotLatency>(kind));
        std::vector<double> mine(all.begin() + static_cast<long>(std::min(skip, all.size())),
                                 all.end());
        std::printf("  latency ms p50 %.2f p90 %.2f p99 %.2f", percentile(mine, 0.5),
                    percentile(mine, 0.9), percentile(mine, 0.99));
    }
    std::printf("\n");
    return seconds;
}

// The bots a road takes: the first `count`, in pool order.
std::vector<RoadBot> roadBots(const Pools& pools, Engine::Int32 count, long perThread) {
    std::vector<RoadBot> bots;
    for (Engine::Int32 n = 0; n < count; ++n) {
        RoadBot bot;
        bot.mPool = pools[static_cast<size_t>(n / perThread)].get();
        bot.mIndex = static_cast<Engine::Int32>(n % perThread);
        bots.push_back(bot);
    }
    return bots;
}

int usage(const char* problem) {
    std::fprintf(stderr,
                 "%s\nusage: bot [port] [bots] [bots per thread] [idle seconds] [HM key] "
                 "[server id] [channel] [Redis port] [--road NAME]\nroads: %s\n",
                 problem, BotRoads::names().c_str());
    return 2;
}

}  // namespace

int main(int rawArgc, char** rawArgv) {
    // "--road NAME" may stand anywhere; the other arguments keep their places.
    std::string road;
    std::vector<char*> positional;
    for (int n = 0; n < rawArgc; ++n) {
        if (std::string(rawArgv[n]) != "--road") {
            positional.push_back(rawArgv[n]);
        } else if (n + 1 < rawArgc) {
            road = rawArgv[++n];
        } else {
            return usage("--road needs a name");
        }
    }
    const int argc = static_cast<int>(positional.size());
    char** argv = positional.data();
    if (!road.empty() && BotRoads::botsNeeded(road) == 0)
        return usage(("unknown road \"" + road + "\"").c_str());

    BotConfig config;
    config.mPort = static_cast<Engine::UInt16>(arg(argc, argv, 1, 8888));
    const long bots = arg(argc, argv, 2, 100);
    const long perThread = std::max(1L, arg(argc, argv, 3, 500));
    const long idleSeconds = arg(argc, argv, 4, 5);
    if (!road.empty() && bots < BotRoads::botsNeeded(road)) {
        return usage(
            ("road " + road + " needs " + std::to_string(BotRoads::botsNeeded(road)) + " bots")
                .c_str());
    }
    if (argc > 5) config.mHMKey = argv[5];
    config.mServerID = static_cast<Engine::Int32>(arg(argc, argv, 6, 1));
    config.mAuthType = static_cast<Engine::Int32>(arg(argc, argv, 7, 8));
    config.mRedisPort = static_cast<Engine::UInt16>(arg(argc, argv, 8, 6379));

    Pools pools;
    const Clock::time_point start = Clock::now();
    for (long made = 0; made < bots; made += perThread) {
        BotConfig poolConfig = config;
        poolConfig.mAccountPrefix = "bot" + std::to_string(pools.size()) + "_";
        pools.emplace_back(new BotPool(poolConfig));
        if (!pools.back()->connect(static_cast<Engine::Int32>(std::min(perThread, bots - made))) ||
            !pools.back()->start()) {
            std::fprintf(stderr, "cannot connect to 127.0.0.1:%u\n", config.mPort);
            return 1;
        }
    }
    const double connectSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-10s %8.3f s  %6ld done  %9.0f /s\n", "connect", connectSeconds, bots,
                static_cast<double>(bots) / std::max(connectSeconds, 1e-9));
    phase(
        "greeting", 30, pools, -1, 0, [&] { return total(pools).mGreeted; }, bots);

    for (std::unique_ptr<BotPool>& pool : pools) pool->login();
    phase(
        "login", 60, pools, BL_Login, 0,
        [&] {
            const BotStats s = total(pools);
            return s.mLoggedIn + s.mRefused;
        },
        bots);

    const Engine::Int64 toCreate = total(pools).mMustCreate;
    for (std::unique_ptr<BotPool>& pool : pools) pool->create();
    phase(
        "create", 60, pools, BL_Create, 0,
        [&] {
            const BotStats s = total(pools);
            return s.mCreated + s.mCreateRefused;
        },
        toCreate);

    if (!road.empty()) {
        const Engine::Int32 needed = BotRoads::botsNeeded(road);
        bool playing = true;
        for (const RoadBot& bot : roadBots(pools, needed, perThread))
            playing = playing && bot.mPool->waitUntilPlaying(bot.mIndex + 1, kPlayingWaitMs);
        const bool done =
            playing && BotRoads::take(road, roadBots(pools, needed, perThread), kRoadWaitMs);
        if (!playing) std::printf("%-8s the bots do not play\n", road.c_str());
        std::printf("%s\n", total(pools).describe().c_str());
        for (std::unique_ptr<BotPool>& pool : pools) pool->stop();
        return done ? 0 : 1;
    }

    const Engine::Int64 pingsBefore = total(pools).mPingsAnswered;
    phase(
        "idle", static_cast<double>(idleSeconds), pools, -1, 0,
        [&] { return total(pools).mPingsAnswered - pingsBefore; }, bots * (idleSeconds + 1));

    // Back on new connections: by login first (which gives a session), then by session.
    const BotStats afterCreate = total(pools);
    const Engine::Int64 bound =
        afterCreate.mCreated + afterCreate.mLoggedIn - afterCreate.mMustCreate;
    for (const char* name : {"relogin", "resume"}) {
        const BotStats before = total(pools);
        const size_t loginsBefore = latencies(pools, BL_Login).size();
        const size_t reLoginsBefore = latencies(pools, BL_ReLogin).size();
        for (std::unique_ptr<BotPool>& pool : pools) pool->reconnect();
        const bool bySession = before.mReLoggedIn > 0 || std::string(name) == "resume";
        phase(
            name, 60, pools, bySession ? BL_ReLogin : BL_Login,
            bySession ? reLoginsBefore : loginsBefore,
            [&] {
                const BotStats s = total(pools);
                return (s.mLoggedIn - before.mLoggedIn) + (s.mReLoggedIn - before.mReLoggedIn) +
                       (s.mRefused - before.mRefused);
            },
            bound);
    }

    const BotStats s = total(pools);
    std::printf("%s\n", s.describe().c_str());
    for (std::unique_ptr<BotPool>& pool : pools) pool->stop();
    return 0;
}
