// The world server's login road with bots: the world runs in this process as main runs it
// (frames timed by its frame observer) against the tests' MariaDB, a real Gatehost over six
// channels that verify without a web service (HM, GI, YYB, 360, Mi, DvexIOS), the real
// Skirmbroker and the fake payment and GM servers and web centre (bench/WorldBench.h); the
// bots are spread evenly over the channels.
// Measured: creations per second (with the world thread's CPU per creation), logins per
// second of characters in memory (C2S_Login to bound), frame p50/p99 while the bots log in
// and while they idle answering pings; during the logins also the frames' start-to-start
// times (the pace, 20 ms when kept) and the share of the time the world thread was busy
// (frames and the login work between them).
// References in the same run, ratios printed: the Gatehost round trip alone over the same
// channels (the world's own verification link), the loopback echo (bench/LoopbackEcho.h)
// with the same connections and message count, and the plain epoll login server
// (bench/LoginReference.h) logging the same number of bots in: its logins per second and
// its thread's CPU per login beside the world thread's CPU per login while the bots log in.
// Beside the world's frames a thread runs a frame of fixed work every 20 ms
// (bench/FixedFrame.h): its p50/p99 in the same phases show what the machine adds at the time.
// Bots: GS_BENCH_BOTS (default 5000). Needs GS_MYSQL_HOST, GS_MYSQL_PORT and GS_MYSQL_USER.
// Each run makes characters of its own accounts (the process id is in their names).
// The two benchmarks run in processes of their own unless --benchmark_filter picks one.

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

#include "BenchSize.h"
#include "Engine/Timer.h"
#include "FixedFrame.h"
#include "LoginReference.h"
#include "LoopbackEcho.h"
#include "Projects/Worldhost/Links/AuthClient.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Worldhost.h"
#include "WorldBench.h"

namespace {

using namespace worldbench;

const double kIdleSeconds = benchSize(5.0, 1.0);
constexpr int kFirstFrameCall = 1;
constexpr int kLastFrameCall = 21;
// The frame time the world should stay under (ms, p99).
constexpr double kTargetFrameMs = 5;

// CPU seconds a thread has used so far.
double threadCpuSeconds(std::thread& thread) {
    clockid_t clock;
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0) return 0;
    return clockSeconds(clock);
}

// CPU time (ms) the calling thread has used so far.
double ownCpuMs() { return clockSeconds(CLOCK_THREAD_CPUTIME_ID) * 1e3; }

// Frame durations (ms) from the frame observer, collected while a phase records, each with the
// times of the frame's steps, the time events that ran in it and the frame thread's CPU time.
class FrameTimes : public FrameRecord {
public:
    void observe(Engine::Int32 number, const char* call) {
        const Clock::time_point now = Clock::now();
        if (number == kFirstFrameCall) {
            mStartCpuMs = ownCpuMs();
            if (mRecording && mStart != Clock::time_point{}) {
                std::lock_guard<std::mutex> lock(mMutex);
                mPace.push_back(std::chrono::duration<double, std::milli>(now - mStart).count());
            }
            mStart = now;
            mSteps.clear();
            mEvents.clear();
        } else {
            const double stepMs = std::chrono::duration<double, std::milli>(now - mLast).count();
            mSteps.emplace_back(mLastCall, stepMs);
        }
        mLast = now;
        mLastCall = call;
        if (number == kLastFrameCall && mRecording) {
            const double ms = std::chrono::duration<double, std::milli>(now - mStart).count();
            const double cpuMs = ownCpuMs() - mStartCpuMs;
            std::lock_guard<std::mutex> lock(mMutex);
            mTimes.push_back(ms);
            mCpuTimes.push_back(cpuMs);
            mFrameSteps.push_back(mSteps);
            mFrameEvents.push_back(mEvents.empty() ? "none" : mEvents + " s");
        }
    }
    // A time event of `seconds` runs in the frame under way (the frame thread).
    void observeTimeEvent(Engine::Int32 seconds) {
        mEvents += (mEvents.empty() ? "" : "+") + std::to_string(seconds);
    }
    // Start-to-start times (ms) of the frames of the last phase.
    std::vector<double> pace() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPace;
    }
    // "step xN, ..." for the frames of the last phase that took at least overMs, counting the
    // slowest step of each, most frequent first.
    std::string slowSteps(double overMs) {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<const char*> slowest;
        for (const auto& steps : mFrameSteps) {
            const auto step =
                std::max_element(steps.begin(), steps.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
            slowest.push_back(step == steps.end() ? "" : step->first);
        }
        return countOver(overMs, slowest);
    }
    // "step ms, ..." for the frames of the last phase that took at least overMs: the median
    // time of each step over those frames (a step one of them skipped counts 0 there), the
    // `count` largest first.
    std::string stepMedians(double overMs, size_t count) {
        std::lock_guard<std::mutex> lock(mMutex);
        std::map<std::string, std::vector<double>> times;
        size_t frames = 0;
        for (size_t i = 0; i < mTimes.size() && i < mFrameSteps.size(); ++i) {
            if (mTimes[i] < overMs) continue;
            ++frames;
            for (const auto& step : mFrameSteps[i]) times[step.first].push_back(step.second);
        }
        std::vector<std::pair<double, std::string>> medians;
        for (auto& entry : times) {
            entry.second.resize(frames, 0.0);
            medians.emplace_back(percentile(entry.second, 0.5), entry.first);
        }
        std::sort(medians.rbegin(), medians.rend());
        std::string text;
        char median[32];
        for (size_t i = 0; i < medians.size() && i < count; ++i) {
            std::snprintf(median, sizeof median, " %.3f", medians[i].first);
            text += (text.empty() ? "" : ", ") + medians[i].second + median;
        }
        return text.empty() ? "none" : text;
    }
    // "events xN, ..." for the frames of the last phase that took at least overMs: the time
    // events each ran ("1+3 s": the second's and the three seconds'; "none"), most frequent
    // first.
    std::string timeEvents(double overMs) {
        std::lock_guard<std::mutex> lock(mMutex);
        return countOver(overMs, mFrameEvents);
    }

private:
    // "label xN, ..." for the labels of the frames that took at least overMs, most frequent
    // first (mMutex held).
    template <typename Label>
    std::string countOver(double overMs, const std::vector<Label>& labels) const {
        std::map<std::string, int> kinds;
        for (size_t i = 0; i < mTimes.size() && i < labels.size(); ++i)
            if (mTimes[i] >= overMs) ++kinds[labels[i]];
        std::vector<std::pair<int, std::string>> counts;
        for (const auto& entry : kinds) counts.emplace_back(entry.second, entry.first);
        std::sort(counts.rbegin(), counts.rend());
        std::string text;
        for (const auto& entry : counts)
            text += (text.empty() ? "" : ", ") + entry.second + " x" + std::to_string(entry.first);
        return text.empty() ? "none" : text;
    }

    void clearMore() override {
        mFrameSteps.clear();
        mFrameEvents.clear();
        mPace.clear();
    }

    // Main thread only
    Clock::time_point mStart;
    Clock::time_point mLast;
    const char* mLastCall = "";
    double mStartCpuMs = 0;
    // The steps of the frame under way with their times (ms), in order
    std::vector<std::pair<const char*, double>> mSteps;
    // The time events of the frame under way ("1+3")
    std::string mEvents;
    // Shared, under mMutex
    std::vector<std::vector<std::pair<const char*, double>>> mFrameSteps;
    std::vector<std::string> mFrameEvents;
    std::vector<double> mPace;
};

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
    const int bots = botCount(5000, 1);
    FrameTimes frames;
    World running;
    const std::string failed = running.start(
        bots, [&frames](Engine::Int32 number, const char* call) { frames.observe(number, call); });
    if (!failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    std::thread& loop = running.loop();
    const Engine::UInt16 port = running.port();
    FixedFrame fixed;
    std::vector<double> fixedLogin;
    std::vector<double> fixedLoginCpu;
    std::vector<double> fixedIdle;

    // Accounts of this run only: "r<pid>p<pool>_<bot>" (names of at most 18 bytes).
    const std::string prefix = "r" + std::to_string(getpid() % 100000) + "p";
    double createRate = 0;
    double createCpuPerCreation = 0;
    double createBusy = 0;
    double createWaited = 0;
    double loginRate = 0;
    std::vector<double> loginFrames;
    std::vector<double> loginPace;
    std::vector<double> loginFrameCpu;
    double loginBusy = 0;
    double loginWaited = 0;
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
        const double createCpuBefore = threadCpuSeconds(loop);
        const double createWaitedBefore = running.loopWaitedSeconds();
        makers.each(&BotPool::create);
        const double createSeconds = timed([&] {
            const BotStats s = makers.total();
            return s.mCreated + s.mCreateRefused >= bots;
        });
        const double createCpu = threadCpuSeconds(loop) - createCpuBefore;
        const Engine::Int64 created = makers.total().mCreated;
        createRate = createSeconds > 0 ? created / createSeconds : 0;
        createCpuPerCreation = created > 0 ? createCpu / static_cast<double>(created) : 0;
        createBusy = createSeconds > 0 ? createCpu / createSeconds : 0;
        createWaited = createSeconds > 0
                           ? (running.loopWaitedSeconds() - createWaitedBefore) / createSeconds
                           : 0;
        makers.each(&BotPool::stop);
        // The makers' saves are through before the storm, as in a world that has just started.
        running.settle();

        // Logins of characters in memory, from new connections.
        Pools players;
        if (!players.open(bots, port, prefix)) break;
        timed([&] { return players.total().mGreeted >= bots; });
        frames.record();
        fixed.record();
        const double cpuBefore = threadCpuSeconds(loop);
        const double waitedBefore = running.loopWaitedSeconds();
        players.each(&BotPool::login);
        const double loginSeconds = timed([&] {
            const BotStats s = players.total();
            return s.mLoggedIn + s.mRefused >= bots;
        });
        const double loginCpu = threadCpuSeconds(loop) - cpuBefore;
        const double waited = running.loopWaitedSeconds() - waitedBefore;
        loginFrames = frames.take();
        fixedLogin = fixed.take();
        fixedLoginCpu = fixed.cpu();
        loginPace = frames.pace();
        loginFrameCpu = frames.cpu();
        loginBusy = loginSeconds > 0 ? loginCpu / loginSeconds : 0;
        loginWaited = loginSeconds > 0 ? waited / loginSeconds : 0;
        loginSlowSteps = frames.slowSteps(kTargetFrameMs);
        const BotStats afterLogin = players.total();
        loginRefused = afterLogin.mRefused;
        const Engine::Int64 bound = afterLogin.mLoggedIn - afterLogin.mMustCreate;
        loginRate = loginSeconds > 0 ? bound / loginSeconds : 0;
        loginCpuPerLogin = bound > 0 ? loginCpu / static_cast<double>(bound) : 0;

        // Idle: every bot on line answers the pings.
        running.settle();
        frames.record();
        fixed.record();
        std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
        idleFrames = frames.take();
        fixedIdle = fixed.take();
        idleSlowSteps = frames.slowSteps(kTargetFrameMs);
        players.each(&BotPool::stop);
    }
    running.stop();

    // References, the same run: the Gatehost round trip alone, and the loopback echo.
    const double gatehostRate = gatehostRoundTrips(running.gatehostPort(), bots);
    LoopbackEcho::EngineEcho echo(bots);
    const LoopbackEcho::Stats echoStats =
        LoopbackEcho::drive(echo.port(), bots, bots, sizeof(C2SLogin) + 48, true);
    const ReferenceLogins reference = referenceLogins(bots, prefix + "x");

    std::printf("\nWorld login road, %d bots over %zu local channels\n", bots, kChannelCount);
    std::printf(
        "  creations/s %10.0f (world thread %.1f us a creation, busy %.0f%%, waiting for a "
        "core %.0f%%)\n",
        createRate, createCpuPerCreation * 1e6, createBusy * 100, createWaited * 100);
    std::printf("  logins/s    %10.0f (characters in memory, C2S_Login to bound; %lld refused)\n",
                loginRate, static_cast<long long>(loginRefused));
    std::printf(
        "  frame ms during logins p50 %.3f p99 %.3f (%zu frames); the frame thread's CPU ms in "
        "them p50 %.3f p99 %.3f\n",
        percentile(loginFrames, 0.5), percentile(loginFrames, 0.99), loginFrames.size(),
        percentile(loginFrameCpu, 0.5), percentile(loginFrameCpu, 0.99));
    std::printf(
        "  frame start to start ms during logins p99 %.3f max %.3f; world thread busy %.0f%%, "
        "waiting for a core %.0f%%\n",
        percentile(loginPace, 0.99),
        loginPace.empty() ? 0.0 : *std::max_element(loginPace.begin(), loginPace.end()),
        loginBusy * 100, loginWaited * 100);
    std::printf("  frame ms idle, %d on line p50 %.3f p99 %.3f (%zu frames)\n", bots,
                percentile(idleFrames, 0.5), percentile(idleFrames, 0.99), idleFrames.size());
    std::printf("  frames over %.0f ms, their slowest step: during logins %s; idle %s\n",
                kTargetFrameMs, loginSlowSteps.c_str(), idleSlowSteps.c_str());
    std::printf(
        "  fixed frame beside them (%d memory hops every %d ms) ms p50 / p99: during logins "
        "%.3f / %.3f (its CPU ms p99 %.3f), idle %.3f / %.3f\n",
        fixed.hops(), FixedFrame::kFrameMs, percentile(fixedLogin, 0.5),
        percentile(fixedLogin, 0.99), percentile(fixedLoginCpu, 0.99), percentile(fixedIdle, 0.5),
        percentile(fixedIdle, 0.99));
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
    state.counters["cpu_us_per_creation"] = createCpuPerCreation * 1e6;
    state.counters["plain_logins_per_s"] = reference.mRate;
    state.counters["cpu_per_login_ratio"] =
        reference.mCpuPerLogin > 0 ? loginCpuPerLogin / reference.mCpuPerLogin : 0;
    state.counters["logins_per_s"] = loginRate;
    state.counters["login_frame_p99_ms"] = percentile(loginFrames, 0.99);
    state.counters["login_pace_p99_ms"] = percentile(loginPace, 0.99);
    state.counters["idle_frame_p50_ms"] = percentile(idleFrames, 0.5);
    state.counters["idle_frame_p99_ms"] = percentile(idleFrames, 0.99);
    state.counters["fixed_login_p99_ms"] = percentile(fixedLogin, 0.99);
    state.counters["gatehost_per_s"] = gatehostRate;
    state.counters["echo_per_s"] = echoStats.framesPerSecond;
}

}  // namespace

namespace {

// ---- Idle cost: the frame with a small and a large crowd of idle players ----
// The same world serves 500, then 5,000 bots that are on line and only answer pings; the
// frame p99 of each idle phase is recorded and their ratio printed (a frame that reads only
// the connections with bytes costs about the same for both).
const int kIdleSmall = benchSize(500, 20);
const int kIdleLarge = benchSize(5000, 50);
// Each idle phase of the pair lasts this long (1,000 frames), so that its p99 is the tenth
// slowest frame rather than the third: one frame the machine held back does not set it.
const double kIdlePairSeconds = benchSize(20.0, 2.0);

// A frame of the world that spent at least this long off its core (its wall time less its
// CPU time, ms) lost it to the machine rather than to its own work.
constexpr double kOffCoreMs = 0.1;
// Steps of the frames at p99 and over whose median times are printed, the largest first.
constexpr size_t kStepsShown = 5;

// One idle phase: the world's frames, the slowest steps of those at p99 and over (with the
// frame thread's CPU p99 and what the machine took from it), and the fixed frame's times
// beside them with its CPU p99.
struct IdlePhase {
    std::vector<double> mFrames;
    std::string mSlowSteps;
    std::vector<double> mFixed;
    double mFixedCpuP99 = 0;
};

// "; the frame thread's CPU ms p99 ..., taken off its core N times (W ms waiting for one),
// K of the frames at p99 and over kOffCoreMs or more off it" for a phase's frames.
std::string frameThreadShare(const std::vector<double>& wall, double p99,
                             const std::vector<double>& cpu, long preemptions, double waitedMs) {
    int top = 0;
    int offCore = 0;
    for (size_t i = 0; i < wall.size() && i < cpu.size(); ++i) {
        if (wall[i] < p99) continue;
        ++top;
        if (wall[i] - cpu[i] >= kOffCoreMs) ++offCore;
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "; the frame thread's CPU ms p99 %.3f, taken off its core %ld times (%.1f ms "
                  "waiting for one), %d of the %d frames at p99 and over %.1f ms or more off it",
                  percentile(cpu, 0.99), preemptions, waitedMs, offCore, top, kOffCoreMs);
    return text;
}

// Characters for `bots` accounts of the prefix made, logged in again from new connections,
// then, once the database has answered what the makers and the logins queued, kIdlePairSeconds
// of idle frames; mFrames is empty when the phase did not complete.
IdlePhase idlePhase(FrameTimes& frames, FixedFrame& fixed, World& running, int bots,
                    const std::string& prefix) {
    const Engine::UInt16 port = running.port();
    IdlePhase phase;
    Pools makers;
    if (!makers.open(bots, port, prefix)) return phase;
    timed([&] { return makers.total().mGreeted >= bots; });
    makers.each(&BotPool::login);
    timed([&] { return makers.total().mMustCreate + makers.total().mRefused >= bots; });
    makers.each(&BotPool::create);
    timed([&] { return makers.total().mCreated + makers.total().mCreateRefused >= bots; });
    makers.each(&BotPool::stop);

    Pools players;
    if (!players.open(bots, port, prefix)) return phase;
    timed([&] { return players.total().mGreeted >= bots; });
    players.each(&BotPool::login);
    if (timed([&] { return players.total().mLoggedIn + players.total().mRefused >= bots; }) < 0)
        return phase;
    running.settle();
    const long preemptedBefore = running.loopPreemptions();
    const double waitedBefore = running.loopWaitedSeconds();
    frames.record();
    fixed.record();
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdlePairSeconds));
    phase.mFrames = frames.take();
    phase.mFixed = fixed.take();
    phase.mFixedCpuP99 = percentile(fixed.cpu(), 0.99);
    const double p99 = percentile(phase.mFrames, 0.99);
    phase.mSlowSteps = frames.slowSteps(p99) +
                       "; their steps' median ms: " + frames.stepMedians(p99, kStepsShown) +
                       "; their time events: " + frames.timeEvents(p99) +
                       frameThreadShare(phase.mFrames, p99, frames.cpu(),
                                        running.loopPreemptions() - preemptedBefore,
                                        (running.loopWaitedSeconds() - waitedBefore) * 1e3);
    players.each(&BotPool::stop);
    return phase;
}

void BM_WorldIdleCrowd(benchmark::State& state) {
    FrameTimes frames;
    World running;
    running.world().setTimeEventObserver(
        [&frames](Engine::Int32 seconds) { frames.observeTimeEvent(seconds); });
    const std::string failed = running.start(
        kIdleSmall + kIdleLarge,
        [&frames](Engine::Int32 number, const char* call) { frames.observe(number, call); });
    if (!failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    const std::string prefix = "i" + std::to_string(getpid() % 100000) + "p";
    FixedFrame fixed;
    IdlePhase small;
    IdlePhase large;
    for (auto _ : state) {
        small = idlePhase(frames, fixed, running, kIdleSmall, prefix + "s");
        large = idlePhase(frames, fixed, running, kIdleLarge, prefix + "l");
    }
    running.stop();
    if (small.mFrames.empty() || large.mFrames.empty()) {
        state.SkipWithError("an idle phase did not complete");
        return;
    }
    const double smallP99 = percentile(small.mFrames, 0.99);
    const double largeP99 = percentile(large.mFrames, 0.99);
    std::printf("\nWorld idle crowd: frame ms p50 / p99\n");
    for (const IdlePhase* phase : {&small, &large}) {
        std::printf(
            "  %5d on line  %.3f / %.3f (%zu frames; the slowest step of those at p99 "
            "and over: %s)\n",
            phase == &small ? kIdleSmall : kIdleLarge, percentile(phase->mFrames, 0.5),
            percentile(phase->mFrames, 0.99), phase->mFrames.size(), phase->mSlowSteps.c_str());
    }
    std::printf("  p99 ratio %d / %d = %.2f\n", kIdleLarge, kIdleSmall,
                smallP99 > 0 ? largeP99 / smallP99 : 0);
    // The same work in every fixed frame: what its p99 does between the phases is the
    // machine's.
    const double fixedSmallP99 = percentile(small.mFixed, 0.99);
    const double fixedLargeP99 = percentile(large.mFixed, 0.99);
    std::printf(
        "  fixed frame beside them (%d memory hops every %d ms) ms p50 / p99: with %d %.3f / "
        "%.3f, with %d %.3f / %.3f (its CPU ms p99 %.3f and %.3f); p99 ratio %.2f\n",
        fixed.hops(), FixedFrame::kFrameMs, kIdleSmall, percentile(small.mFixed, 0.5),
        fixedSmallP99, kIdleLarge, percentile(large.mFixed, 0.5), fixedLargeP99, small.mFixedCpuP99,
        large.mFixedCpuP99, fixedSmallP99 > 0 ? fixedLargeP99 / fixedSmallP99 : 0);
    state.counters["idle_500_p99_ms"] = smallP99;
    state.counters["idle_5000_p99_ms"] = largeP99;
    state.counters["p99_ratio"] = smallP99 > 0 ? largeP99 / smallP99 : 0;
    state.counters["fixed_p99_ratio"] = fixedSmallP99 > 0 ? fixedLargeP99 / fixedSmallP99 : 0;
}

}  // namespace

BENCHMARK(BM_WorldLogin)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WorldIdleCrowd)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    return worldbench::runEachInItsOwnProcess(argc, argv, {"BM_WorldLogin", "BM_WorldIdleCrowd"});
}
