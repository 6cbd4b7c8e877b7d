// bot: runs N bot game clients against a world server and prints what they saw.
// Usage: bot [port (8888)] [bots (100)] [bots per thread (500)] [idle seconds (5)]
//            [HM key (local-hm-key)] [server id (1)]
// Phases: connect, greeting, login (verification through Gatehost), idle with pings.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/botclient/BotPool.h"

namespace {

using Clock = std::chrono::steady_clock;

long arg(int argc, char** argv, int index, long fallback) {
    return index < argc ? std::strtol(argv[index], nullptr, 10) : fallback;
}

BotStats total(const std::vector<std::unique_ptr<BotPool>>& pools) {
    BotStats sum;
    for (const std::unique_ptr<BotPool>& pool : pools) {
        const BotStats s = pool->stats();
        sum.mConnected += s.mConnected;
        sum.mGreeted += s.mGreeted;
        sum.mPingsAnswered += s.mPingsAnswered;
        sum.mLoginsSent += s.mLoginsSent;
        sum.mLoggedIn += s.mLoggedIn;
        sum.mMustCreate += s.mMustCreate;
        sum.mRefused += s.mRefused;
        sum.mClosed += s.mClosed;
        sum.mBadFrames += s.mBadFrames;
    }
    return sum;
}

// Waits until done() or the phase's time is up; returns the seconds it took.
template <typename Done>
double phase(const char* name, double limitSeconds, Done done) {
    const Clock::time_point start = Clock::now();
    while (!done() && std::chrono::duration<double>(Clock::now() - start).count() < limitSeconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-10s %.3f s\n", name, seconds);
    return seconds;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

}  // namespace

int main(int argc, char** argv) {
    BotConfig config;
    config.mPort = static_cast<Engine::UInt16>(arg(argc, argv, 1, 8888));
    const long bots = arg(argc, argv, 2, 100);
    const long perThread = std::max(1L, arg(argc, argv, 3, 500));
    const long idleSeconds = arg(argc, argv, 4, 5);
    if (argc > 5) config.mHMKey = argv[5];
    config.mServerID = static_cast<Engine::Int32>(arg(argc, argv, 6, 1));

    std::vector<std::unique_ptr<BotPool>> pools;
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
    std::printf("%-10s %.3f s (%.0f connections/s)\n", "connect", connectSeconds,
                static_cast<double>(bots) / std::max(connectSeconds, 1e-9));
    phase("greeting", 30, [&] { return total(pools).mGreeted >= bots; });
    for (std::unique_ptr<BotPool>& pool : pools) pool->login();
    const double loginSeconds = phase("login", 60, [&] {
        const BotStats s = total(pools);
        return s.mLoggedIn + s.mRefused >= bots;
    });
    phase("idle", static_cast<double>(idleSeconds), [] { return false; });

    std::vector<double> latencies;
    for (const std::unique_ptr<BotPool>& pool : pools) {
        const std::vector<double> l = pool->loginLatencies();
        latencies.insert(latencies.end(), l.begin(), l.end());
    }
    const BotStats s = total(pools);
    std::printf(
        "bots %lld greeted %lld logins sent %lld logged in %lld (to create %lld) refused "
        "%lld closed %lld pings answered %lld bad frames %lld\n",
        static_cast<long long>(s.mConnected), static_cast<long long>(s.mGreeted),
        static_cast<long long>(s.mLoginsSent), static_cast<long long>(s.mLoggedIn),
        static_cast<long long>(s.mMustCreate), static_cast<long long>(s.mRefused),
        static_cast<long long>(s.mClosed), static_cast<long long>(s.mPingsAnswered),
        static_cast<long long>(s.mBadFrames));
    std::printf("logins/s %.0f; login latency ms p50 %.2f p90 %.2f p99 %.2f\n",
                static_cast<double>(s.mLoggedIn) / std::max(loginSeconds, 1e-9),
                percentile(latencies, 0.5), percentile(latencies, 0.9),
                percentile(latencies, 0.99));
    for (std::unique_ptr<BotPool>& pool : pools) pool->stop();
    return 0;
}
