// The world server's login road with bots: the world runs in this process as main runs it
// (frames timed by its frame observer) against the tests' MariaDB, a real Gatehost over six
// channels that verify without a web service (HM, GI, YYB, 360, Mi, DvexIOS), the real
// Skirmbroker and the fake payment and GM servers. Gatehost hands back at most one result per
// channel per pass of about 1 ms, so the bots are spread evenly over the channels.
// Measured: creations per second, logins per second of characters in memory (C2S_Login to
// bound), frame p50/p99 while the bots log in and while they idle answering pings.
// References in the same run, ratios printed: the Gatehost round trip alone over the same
// channels (the world's own verification link), the loopback echo (bench/LoopbackEcho.h)
// with the same connections and message count, and the plain epoll login server
// (bench/LoginReference.h) logging the same number of bots in: its logins per second and
// its thread's CPU per login beside the world thread's CPU per login while the bots log in.
// Bots: GS_BENCH_BOTS (default 5000). Needs GS_MYSQL_HOST, GS_MYSQL_PORT and GS_MYSQL_USER.
// Each run makes characters of its own accounts (the process id is in their names).

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Timer.h"
#include "LoginReference.h"
#include "LoopbackEcho.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "Projects/Worldhost/Links/AuthClient.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/FreePort.h"
#include "support/ScratchDir.h"
#include "tools/botclient/BotPool.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kMaxBotsPerPool = 500;
constexpr double kPhaseSeconds = 120;
constexpr double kIdleSeconds = 5;
constexpr int kFirstFrameCall = 1;
constexpr int kLastFrameCall = 21;
// The frame time the world should stay under (ms, p99).
constexpr double kTargetFrameMs = 5;
const char* const kHMKey = "benchkey";
// Channels of Gatehost that verify without a web service: HM checks a signature, DvexIOS
// the code's age; GI, YYB, 360 and Mi take the code as it is (allowed as unverified here).
struct Channel {
    Engine::Int32 mAuthType;
    const char* mName;
};
const Channel kChannels[] = {{8, "AT_HM"},   {12, "AT_GI"}, {14, "AT_YYB"},
                             {18, "AT_360"}, {22, "AT_Mi"}, {34, "AT_DvexIOS"}};
constexpr size_t kChannelCount = std::size(kChannels);

// The [Main] and [VerifyUrl] lines of gh.config that start every channel.
std::string channelConfig() {
    std::string names;
    std::string urls;
    for (const Channel& channel : kChannels) {
        names += (names.empty() ? "" : ",") + std::string(channel.mName);
        urls += "VerifyUrl_" + std::string(channel.mName) + " = local\n";
    }
    return "AuthHandlerName = " + names + "\nAllowUnverified = 1\n[VerifyUrl]\n" + urls;
}

int botCount() {
    const char* text = std::getenv("GS_BENCH_BOTS");
    const int bots = text != nullptr ? std::atoi(text) : 5000;
    return std::max(1, bots);
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

// CPU seconds a thread has used so far.
double threadCpuSeconds(std::thread& thread) {
    clockid_t clock;
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0) return 0;
    timespec spent{};
    clock_gettime(clock, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

// Frame durations (ms) from the frame observer, collected while a phase records; for frames
// over the target, the step that took longest is counted.
class FrameTimes {
public:
    void observe(Engine::Int32 number, const char* call) {
        const Clock::time_point now = Clock::now();
        if (number == kFirstFrameCall) {
            mStart = now;
            mSlowestMs = 0;
        } else {
            const double stepMs = std::chrono::duration<double, std::milli>(now - mLast).count();
            if (stepMs > mSlowestMs) {
                mSlowestMs = stepMs;
                mSlowest = mLastCall;
            }
        }
        mLast = now;
        mLastCall = call;
        if (number == kLastFrameCall && mRecording) {
            const double ms = std::chrono::duration<double, std::milli>(now - mStart).count();
            std::lock_guard<std::mutex> lock(mMutex);
            mTimes.push_back(ms);
            if (ms > kTargetFrameMs) ++mSlowSteps[mSlowest];
        }
    }
    void record() {
        std::lock_guard<std::mutex> lock(mMutex);
        mTimes.clear();
        mSlowSteps.clear();
        mRecording = true;
    }
    std::vector<double> take() {
        mRecording = false;
        std::lock_guard<std::mutex> lock(mMutex);
        return mTimes;
    }
    // "step xN, ..." for the frames over the target of the last phase, most frequent first.
    std::string slowSteps() {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::pair<int, std::string>> counts;
        for (const auto& entry : mSlowSteps) counts.emplace_back(entry.second, entry.first);
        std::sort(counts.rbegin(), counts.rend());
        std::string text;
        for (const auto& entry : counts)
            text += (text.empty() ? "" : ", ") + entry.second + " x" + std::to_string(entry.first);
        return text.empty() ? "none" : text;
    }

private:
    // Main thread only
    Clock::time_point mStart;
    Clock::time_point mLast;
    const char* mLastCall = "";
    const char* mSlowest = "";
    double mSlowestMs = 0;
    // Shared
    std::atomic<bool> mRecording{false};
    std::mutex mMutex;
    std::vector<double> mTimes;
    std::map<std::string, int> mSlowSteps;
};

struct Pools {
    std::vector<std::unique_ptr<BotPool>> mPools;

    // bots bots in pools of at most kMaxBotsPerPool, the same number of pools on every
    // channel; the same prefix gives the same accounts.
    // channels: how many of kChannels the pools use in turn (1: HM only).
    bool open(int bots, Engine::UInt16 port, const std::string& prefix,
              size_t channels = kChannelCount) {
        const int perChannel = static_cast<int>(kChannelCount) * kMaxBotsPerPool;
        const int pools = static_cast<int>(kChannelCount) * ((bots + perChannel - 1) / perChannel);
        const int perPool = (bots + pools - 1) / pools;
        for (int made = 0, index = 0; made < bots; made += perPool, ++index) {
            BotConfig config;
            config.mPort = port;
            config.mHMKey = kHMKey;
            config.mServerID = 3;
            config.mAuthType = kChannels[static_cast<size_t>(index) % channels].mAuthType;
            config.mAccountPrefix = prefix + std::to_string(index) + "_";
            mPools.emplace_back(new BotPool(config));
            if (!mPools.back()->connect(std::min(perPool, bots - made)) || !mPools.back()->start())
                return false;
        }
        return true;
    }
    BotStats total() const {
        BotStats sum;
        for (const auto& pool : mPools) {
            const BotStats s = pool->stats();
            sum.mGreeted += s.mGreeted;
            sum.mLoggedIn += s.mLoggedIn;
            sum.mMustCreate += s.mMustCreate;
            sum.mRefused += s.mRefused;
            sum.mCreated += s.mCreated;
            sum.mCreateRefused += s.mCreateRefused;
            sum.mPingsAnswered += s.mPingsAnswered;
        }
        return sum;
    }
    void each(void (BotPool::*operation)()) {
        for (auto& pool : mPools) (pool.get()->*operation)();
    }
};

// Seconds until done() holds, or -1 when kPhaseSeconds pass first.
template <typename Done>
double timed(Done done) {
    const Clock::time_point start = Clock::now();
    while (!done()) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > kPhaseSeconds) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ReferenceLogins {
    double mRate = 0;
    double mCpuPerLogin = 0;  // seconds
};

// The plain login server with the same number of bots (HM codes): logins per second, and its
// thread's CPU per login over the login phase.
ReferenceLogins referenceLogins(int bots, const std::string& prefix) {
    ReferenceLogins result;
    LoginReference::Server server(kHMKey);
    Pools pools;
    if (!pools.open(bots, server.port(), prefix, 1)) return result;
    timed([&] { return pools.total().mGreeted >= bots; });
    const double cpuBefore = server.cpuSeconds();
    pools.each(&BotPool::login);
    const double seconds = timed([&] { return pools.total().mLoggedIn >= bots; });
    const double cpu = server.cpuSeconds() - cpuBefore;
    const long logins = server.logins();
    pools.each(&BotPool::stop);
    if (seconds > 0 && logins > 0) {
        result.mRate = static_cast<double>(logins) / seconds;
        result.mCpuPerLogin = cpu / static_cast<double>(logins);
    }
    return result;
}

// The Gatehost round trip alone: count verifications over one link, spread over the channels.
double gatehostRoundTrips(int gatehostPort, int count) {
    AuthClient link;
    if (!link.startup("127.0.0.1", gatehostPort)) return 0;
    // The codes the bots of each channel send.
    std::vector<std::unique_ptr<BotPool>> signers;
    for (const Channel& channel : kChannels) {
        BotConfig signer;
        signer.mHMKey = kHMKey;
        signer.mAuthType = channel.mAuthType;
        signers.emplace_back(new BotPool(signer));
    }
    for (int i = 0; i < count; ++i) {
        const size_t channel = static_cast<size_t>(i) % kChannelCount;
        const std::string account = "ref" + std::to_string(i);
        link.requestAuth(i, kChannels[channel].mAuthType,
                         signers[channel]->identifyCode(account).c_str());
    }
    int answered = 0;
    const double seconds = timed([&] {
        link.update();
        AuthClient::Response response;
        while (link.hasResponse(response)) ++answered;
        return answered >= count;
    });
    link.shutdown();
    return seconds > 0 ? count / seconds : 0;
}

void BM_WorldLogin(benchmark::State& state) {
    if (!WorldPeers::hasDatabase()) {
        state.SkipWithError("GS_MYSQL_HOST, GS_MYSQL_PORT and GS_MYSQL_USER are not set");
        return;
    }
    const int bots = botCount();
    // The programs and the sample folders of this build unless the environment names others.
    setenv("GS_SOURCE_DIR", GS_SOURCE_DIR, 0);
    setenv("GS_BINARY_DIR", GS_BINARY_DIR, 0);
    WorldPeers peers;
    ScratchDir gatehostDir;
    GatehostProcess gatehost;
    const int gatehostPort = pickFreePort();
    gatehostDir.write("gh.config", "[Main]\nServicePort = " + std::to_string(gatehostPort) +
                                       "\nAuthWorkerNum = 3\nOptions = " + gatehostDir.path() +
                                       "/gh.json\n" + channelConfig());
    gatehostDir.write("gh.json", std::string("{ \"HM_AppKey\": \"") + kHMKey + "\" }");
    if (!peers.start() || !gatehost.start(gatehostDir.path()) ||
        !gatehost.waitForOutput("Startup ok.", WorldPeers::kStartMs)) {
        state.SkipWithError("the peers did not start");
        return;
    }

    // The world folder; the sample settings and scripts; no script events recorded.
    ScratchDir worldDir;
    worldDir.write("tlog.xml", kTlogXml);
    // Room for a phase's new connections while the last phase's are still being closed.
    const std::string limits = "[Main]\nMaxClients = " + std::to_string(2 * bots + 64) +
                               "\n[Game]\nMaxPlayers = " + std::to_string(bots + 64) +
                               "\nMaxRoles = " + std::to_string(3 * bots + 64) +
                               "\nMaxItems = " + std::to_string(40 * bots + 1000) +
                               "\n[AuthClient]\nHostport = " + std::to_string(gatehostPort) + "\n";
    worldDir.write("wh.config", peers.config(limits));
    for (const char* folder : {"settings", "pyscripts"})
        fs::create_directory_symlink(sampleFolder(folder), worldDir.file(folder));
    const fs::path old = fs::current_path();
    fs::current_path(worldDir.path());

    FrameTimes frames;
    Worldhost world;
    world.setFrameObserver(
        [&frames](Engine::Int32 number, const char* call) { frames.observe(number, call); });
    char arg0[] = "Worldhost";
    char arg1[] = "wh.config";
    char* argv[] = {arg0, arg1, nullptr};
    if (!world.startup(2, argv)) {
        world.onShutdown();
        fs::current_path(old);
        state.SkipWithError("the world did not start");
        return;
    }
    std::thread loop([&world] { world.run(); });
    const auto port = static_cast<Engine::UInt16>(peers.servicePort());

    // Accounts of this run only: "r<pid>p<pool>_<bot>" (names of at most 18 bytes).
    const std::string prefix = "r" + std::to_string(getpid() % 100000) + "p";
    double createRate = 0;
    double loginRate = 0;
    std::vector<double> loginFrames;
    std::vector<double> idleFrames;
    std::string loginSlowSteps;
    Engine::Int64 loginRefused = 0;
    std::string idleSlowSteps;
    double loginCpuPerLogin = 0;
    for (auto _ : state) {
        // Creation: the first login finds no character; then all create at once.
        Pools makers;
        if (!makers.open(bots, port, prefix)) break;
        timed([&] { return makers.total().mGreeted >= bots; });
        makers.each(&BotPool::login);
        timed([&] { return makers.total().mMustCreate + makers.total().mRefused >= bots; });
        makers.each(&BotPool::create);
        const double createSeconds = timed([&] {
            const BotStats s = makers.total();
            return s.mCreated + s.mCreateRefused >= bots;
        });
        createRate = createSeconds > 0 ? makers.total().mCreated / createSeconds : 0;
        makers.each(&BotPool::stop);

        // Logins of characters in memory, from new connections.
        Pools players;
        if (!players.open(bots, port, prefix)) break;
        timed([&] { return players.total().mGreeted >= bots; });
        frames.record();
        const double cpuBefore = threadCpuSeconds(loop);
        players.each(&BotPool::login);
        const double loginSeconds = timed([&] {
            const BotStats s = players.total();
            return s.mLoggedIn + s.mRefused >= bots;
        });
        const double loginCpu = threadCpuSeconds(loop) - cpuBefore;
        loginFrames = frames.take();
        loginSlowSteps = frames.slowSteps();
        const BotStats afterLogin = players.total();
        loginRefused = afterLogin.mRefused;
        const Engine::Int64 bound = afterLogin.mLoggedIn - afterLogin.mMustCreate;
        loginRate = loginSeconds > 0 ? bound / loginSeconds : 0;
        loginCpuPerLogin = bound > 0 ? loginCpu / static_cast<double>(bound) : 0;

        // Idle: every bot on line answers the pings.
        frames.record();
        std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
        idleFrames = frames.take();
        idleSlowSteps = frames.slowSteps();
        players.each(&BotPool::stop);
    }
    world.shutdown();
    loop.join();
    fs::current_path(old);

    // References, the same run: the Gatehost round trip alone, and the loopback echo.
    const double gatehostRate = gatehostRoundTrips(gatehostPort, bots);
    LoopbackEcho::EngineEcho echo(bots);
    const LoopbackEcho::Stats echoStats =
        LoopbackEcho::drive(echo.port(), bots, bots, sizeof(C2SLogin) + 48, true);
    const ReferenceLogins reference = referenceLogins(bots, prefix + "x");

    std::printf("\nWorld login road, %d bots over %zu local channels\n", bots, kChannelCount);
    std::printf("  creations/s %10.0f\n", createRate);
    std::printf("  logins/s    %10.0f (characters in memory, C2S_Login to bound; %lld refused)\n",
                loginRate, static_cast<long long>(loginRefused));
    std::printf("  frame ms during logins p50 %.3f p99 %.3f (%zu frames)\n",
                percentile(loginFrames, 0.5), percentile(loginFrames, 0.99), loginFrames.size());
    std::printf("  frame ms idle, %d on line p50 %.3f p99 %.3f (%zu frames)\n", bots,
                percentile(idleFrames, 0.5), percentile(idleFrames, 0.99), idleFrames.size());
    std::printf("  frames over %.0f ms, their slowest step: during logins %s; idle %s\n",
                kTargetFrameMs, loginSlowSteps.c_str(), idleSlowSteps.c_str());
    std::printf("  Gatehost round trips/s alone %10.0f   logins / Gatehost = %.2f\n", gatehostRate,
                gatehostRate > 0 ? loginRate / gatehostRate : 0);
    std::printf("  loopback echo frames/s       %10.0f   logins / echo     = %.3f\n",
                echoStats.framesPerSecond,
                echoStats.framesPerSecond > 0 ? loginRate / echoStats.framesPerSecond : 0);
    std::printf("  plain epoll login server logins/s %10.0f   logins / plain = %.3f\n",
                reference.mRate, reference.mRate > 0 ? loginRate / reference.mRate : 0);
    std::printf("  CPU us per login: world thread %.1f, plain server %.1f   world / plain = %.2f\n",
                loginCpuPerLogin * 1e6, reference.mCpuPerLogin * 1e6,
                reference.mCpuPerLogin > 0 ? loginCpuPerLogin / reference.mCpuPerLogin : 0);
    state.counters["creations_per_s"] = createRate;
    state.counters["plain_logins_per_s"] = reference.mRate;
    state.counters["cpu_per_login_ratio"] =
        reference.mCpuPerLogin > 0 ? loginCpuPerLogin / reference.mCpuPerLogin : 0;
    state.counters["logins_per_s"] = loginRate;
    state.counters["login_frame_p99_ms"] = percentile(loginFrames, 0.99);
    state.counters["idle_frame_p50_ms"] = percentile(idleFrames, 0.5);
    state.counters["idle_frame_p99_ms"] = percentile(idleFrames, 0.99);
    state.counters["gatehost_per_s"] = gatehostRate;
    state.counters["echo_per_s"] = echoStats.framesPerSecond;
}

}  // namespace

namespace {

// ---- Idle cost: the frame with a small and a large crowd of idle players ----
// The same world serves 500, then 5,000 bots that are on line and only answer pings; the
// frame p99 of each idle phase is recorded and their ratio printed (a frame that reads only
// the connections with bytes costs about the same for both).
constexpr int kIdleSmall = 500;
constexpr int kIdleLarge = 5000;

// Characters for `bots` accounts of the prefix made, logged in again from new connections,
// then kIdleSeconds of idle frames; the frame times (ms) of the idle phase, or empty.
std::vector<double> idleFrames(FrameTimes& frames, Engine::UInt16 port, int bots,
                               const std::string& prefix) {
    Pools makers;
    if (!makers.open(bots, port, prefix)) return {};
    timed([&] { return makers.total().mGreeted >= bots; });
    makers.each(&BotPool::login);
    timed([&] { return makers.total().mMustCreate + makers.total().mRefused >= bots; });
    makers.each(&BotPool::create);
    timed([&] { return makers.total().mCreated + makers.total().mCreateRefused >= bots; });
    makers.each(&BotPool::stop);

    Pools players;
    if (!players.open(bots, port, prefix)) return {};
    timed([&] { return players.total().mGreeted >= bots; });
    players.each(&BotPool::login);
    if (timed([&] { return players.total().mLoggedIn + players.total().mRefused >= bots; }) < 0)
        return {};
    // Let the last logins' work settle before the idle phase.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    frames.record();
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    std::vector<double> times = frames.take();
    players.each(&BotPool::stop);
    return times;
}

void BM_WorldIdleCrowd(benchmark::State& state) {
    if (!WorldPeers::hasDatabase()) {
        state.SkipWithError("GS_MYSQL_HOST, GS_MYSQL_PORT and GS_MYSQL_USER are not set");
        return;
    }
    setenv("GS_SOURCE_DIR", GS_SOURCE_DIR, 0);
    setenv("GS_BINARY_DIR", GS_BINARY_DIR, 0);
    WorldPeers peers;
    ScratchDir gatehostDir;
    GatehostProcess gatehost;
    const int gatehostPort = pickFreePort();
    gatehostDir.write("gh.config", "[Main]\nServicePort = " + std::to_string(gatehostPort) +
                                       "\nAuthWorkerNum = 3\nOptions = " + gatehostDir.path() +
                                       "/gh.json\n" + channelConfig());
    gatehostDir.write("gh.json", std::string("{ \"HM_AppKey\": \"") + kHMKey + "\" }");
    if (!peers.start() || !gatehost.start(gatehostDir.path()) ||
        !gatehost.waitForOutput("Startup ok.", WorldPeers::kStartMs)) {
        state.SkipWithError("the peers did not start");
        return;
    }
    ScratchDir worldDir;
    worldDir.write("tlog.xml", kTlogXml);
    const int most = kIdleSmall + kIdleLarge;
    const std::string limits = "[Main]\nMaxClients = " + std::to_string(2 * most + 64) +
                               "\n[Game]\nMaxPlayers = " + std::to_string(most + 64) +
                               "\nMaxRoles = " + std::to_string(3 * most + 64) +
                               "\nMaxItems = " + std::to_string(40 * most + 1000) +
                               "\n[AuthClient]\nHostport = " + std::to_string(gatehostPort) + "\n";
    worldDir.write("wh.config", peers.config(limits));
    for (const char* folder : {"settings", "pyscripts"})
        fs::create_directory_symlink(sampleFolder(folder), worldDir.file(folder));
    const fs::path old = fs::current_path();
    fs::current_path(worldDir.path());

    FrameTimes frames;
    Worldhost world;
    world.setFrameObserver(
        [&frames](Engine::Int32 number, const char* call) { frames.observe(number, call); });
    char arg0[] = "Worldhost";
    char arg1[] = "wh.config";
    char* argv[] = {arg0, arg1, nullptr};
    if (!world.startup(2, argv)) {
        world.onShutdown();
        fs::current_path(old);
        state.SkipWithError("the world did not start");
        return;
    }
    std::thread loop([&world] { world.run(); });
    const auto port = static_cast<Engine::UInt16>(peers.servicePort());
    const std::string prefix = "i" + std::to_string(getpid() % 100000) + "p";
    std::vector<double> small;
    std::vector<double> large;
    for (auto _ : state) {
        small = idleFrames(frames, port, kIdleSmall, prefix + "s");
        large = idleFrames(frames, port, kIdleLarge, prefix + "l");
    }
    world.shutdown();
    loop.join();
    fs::current_path(old);
    if (small.empty() || large.empty()) {
        state.SkipWithError("an idle phase did not complete");
        return;
    }
    const double smallP99 = percentile(small, 0.99);
    const double largeP99 = percentile(large, 0.99);
    std::printf("\nWorld idle crowd: frame ms p50 / p99\n");
    std::printf("  %5d on line  %.3f / %.3f (%zu frames)\n", kIdleSmall, percentile(small, 0.5),
                smallP99, small.size());
    std::printf("  %5d on line  %.3f / %.3f (%zu frames)\n", kIdleLarge, percentile(large, 0.5),
                largeP99, large.size());
    std::printf("  p99 ratio %d / %d = %.2f\n", kIdleLarge, kIdleSmall,
                smallP99 > 0 ? largeP99 / smallP99 : 0);
    state.counters["idle_500_p99_ms"] = smallP99;
    state.counters["idle_5000_p99_ms"] = largeP99;
    state.counters["p99_ratio"] = smallP99 > 0 ? largeP99 / smallP99 : 0;
}

}  // namespace

BENCHMARK(BM_WorldLogin)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WorldIdleCrowd)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
