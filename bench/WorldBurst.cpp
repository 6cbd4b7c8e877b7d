// One client's burst against the world's frame: the world server runs in this process as
// bench/WorldLogin.cpp runs it (bench/WorldBench.h: the tests' MariaDB, the real Gatehost,
// Skirmbroker and the fake payment and GM servers). Two bots make their characters and log in
// again for a session; two clients of this program take their players over by those sessions.
// Then, side by side in one run:
// - quiet: one player asks for his bag (message 39) again and again, each request after the
//   answer to the last, for kQuietSeconds;
// - burst: the other player writes GS_BENCH_REQUESTS bag requests (default 100,000; 5,000
//   under GS_BENCH_SHORT; 3 bytes each) in one write while the first one asks as before,
//   until every request of the burst is answered.
// Measured in each: the quiet player's request to answer p99 and the frame's p99 (frames timed
// by the frame observer), with their ratios burst / quiet. Targets in the burst: request p99
// under 50 ms, frame p99 under 5 ms.
// GS_BENCH_SHARE sets [Main] MaxClientMessagesPerFrame (default: the world's own).
// Needs GS_MYSQL_HOST, GS_MYSQL_PORT and GS_MYSQL_USER.

#include "Projects/Worldhost/support/WorldBurst.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSize.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "WorldBench.h"

namespace {

using namespace worldbench;

constexpr int kFirstFrameCall = 1;
constexpr int kLastFrameCall = 21;
constexpr double kQuietSeconds = 5;
constexpr double kTargetRequestMs = 50;
constexpr double kTargetFrameMs = 5;
constexpr int kAnswerWaitMs = 10000;

// Frame durations (ms, first step to last), kept while recording.
class FrameClock {
public:
    void observe(Engine::Int32 number, const char*) {
        const Clock::time_point now = Clock::now();
        if (number == kFirstFrameCall) mStart = now;
        if (number != kLastFrameCall || !mRecording) return;
        std::lock_guard<std::mutex> lock(mMutex);
        mTimes.push_back(std::chrono::duration<double, std::milli>(now - mStart).count());
    }
    void record() {
        std::lock_guard<std::mutex> lock(mMutex);
        mTimes.clear();
        mRecording = true;
    }
    std::vector<double> take() {
        mRecording = false;
        std::lock_guard<std::mutex> lock(mMutex);
        return mTimes;
    }

private:
    Clock::time_point mStart;  // frame thread only
    std::atomic<bool> mRecording{false};
    std::mutex mMutex;
    std::vector<double> mTimes;
};

// One bag request of the client, timed from its write to its answer (ms); -1 when none came.
double askBag(BurstClient& client) {
    static const std::string request =
        BurstClient::frame(std::string(1, static_cast<char>(C2S_GetBagData)));
    const size_t before = client.count(S2C_GetBagData);
    const Clock::time_point sent = Clock::now();
    if (!client.write(request) || !client.waitCount(S2C_GetBagData, before + 1, kAnswerWaitMs))
        return -1;
    const Clock::time_point answered = client.received(S2C_GetBagData).back().mAt;
    // The client keeps only what the next request needs.
    client.clear();
    return std::chrono::duration<double, std::milli>(answered - sent).count();
}

struct Phase {
    std::vector<double> mRequestMs;
    std::vector<double> mFrameMs;
    double mSeconds = 0;
};

void BM_WorldBurst(benchmark::State& state) {
    const char* requestsText = std::getenv("GS_BENCH_REQUESTS");
    const int requests = std::max(
        1, requestsText != nullptr ? std::atoi(requestsText) : benchSize(100000, 5000));
    const char* shareText = std::getenv("GS_BENCH_SHARE");
    const std::string share =
        shareText != nullptr
            ? std::string("[Main]\nMaxClientMessagesPerFrame = ") + shareText + "\n"
            : std::string();
    FrameClock frames;
    World running;
    const std::string failed = running.start(
        2, [&frames](Engine::Int32 number, const char* call) { frames.observe(number, call); },
        share);
    if (!failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    const Engine::UInt16 port = running.port();
    const std::string prefix = "b" + std::to_string(getpid() % 100000) + "p";

    Phase quiet;
    Phase burst;
    double floodSeconds = 0;
    std::string failure;
    for (auto _ : state) {
        Pools players;
        if (!players.open(2, port, prefix, 1)) {
            failure = "the bots did not connect";
            break;
        }
        players.each(&BotPool::login);
        players.each(&BotPool::create);
        if (timed([&] { return players.total().mCreated + players.total().mCreateRefused >= 2; }) <
                0 ||
            players.total().mCreated < 2) {
            failure = "the bots did not make their characters";
            players.each(&BotPool::stop);
            break;
        }
        // Back by login, for a session each.
        players.each(&BotPool::reconnect);
        std::vector<std::string> sessions;
        timed([&] {
            sessions.clear();
            for (auto& pool : players.mPools)
                for (const std::string& session : pool->sessions())
                    if (!session.empty()) sessions.push_back(session);
            return sessions.size() >= 2;
        });
        BurstClient asker;
        BurstClient flooder;
        if (sessions.size() < 2 || !asker.connect(port) || !flooder.connect(port) ||
            !resumePlayer(asker, sessions[0]) || !resumePlayer(flooder, sessions[1]) ||
            !asker.waitQuiet(300, kAnswerWaitMs) || !flooder.waitQuiet(300, kAnswerWaitMs)) {
            failure = "the clients did not take the players over";
            players.each(&BotPool::stop);
            break;
        }
        asker.clear();
        flooder.clear();
        flooder.countOnly();

        // Quiet: the asker alone.
        frames.record();
        const Clock::time_point quietStart = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - quietStart).count() < kQuietSeconds) {
            const double ms = askBag(asker);
            if (ms < 0) break;
            quiet.mRequestMs.push_back(ms);
        }
        quiet.mFrameMs = frames.take();
        quiet.mSeconds = std::chrono::duration<double>(Clock::now() - quietStart).count();

        // Burst: the flood in one write (on a thread of its own: the world takes it a share a
        // frame, so the write blocks), the asker as before until the flood is answered.
        std::string flood;
        flood.reserve(static_cast<size_t>(requests) * 3);
        const std::string one =
            BurstClient::frame(std::string(1, static_cast<char>(C2S_GetBagData)));
        for (int i = 0; i < requests; ++i) flood += one;
        frames.record();
        const Clock::time_point burstStart = Clock::now();
        std::atomic<bool> written{false};
        std::atomic<bool> writeFailed{false};
        std::thread writer([&] {
            writeFailed = !flooder.write(flood);
            written = true;
        });
        while (flooder.count(S2C_GetBagData) < static_cast<size_t>(requests) && !writeFailed &&
               !flooder.isClosed() &&
               std::chrono::duration<double>(Clock::now() - burstStart).count() < kPhaseSeconds) {
            const double ms = askBag(asker);
            if (ms < 0) break;
            burst.mRequestMs.push_back(ms);
        }
        burst.mFrameMs = frames.take();
        floodSeconds = std::chrono::duration<double>(Clock::now() - burstStart).count();
        burst.mSeconds = floodSeconds;
        writer.join();
        const size_t answered = flooder.count(S2C_GetBagData);
        players.each(&BotPool::stop);
        if (writeFailed || answered < static_cast<size_t>(requests)) {
            failure = "the burst was not answered whole (" + std::to_string(answered) + " of " +
                      std::to_string(requests) + ")";
            break;
        }
    }
    running.stop();
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }

    const double quietRequest = percentile(quiet.mRequestMs, 0.99);
    const double burstRequest = percentile(burst.mRequestMs, 0.99);
    const double quietFrame = percentile(quiet.mFrameMs, 0.99);
    const double burstFrame = percentile(burst.mFrameMs, 0.99);
    std::printf("\nOne client's burst of %d bag requests in one write, beside a quiet player\n",
                requests);
    std::printf(
        "  quiet: another player's request p99 %8.3f ms (%zu requests), frame p99 %7.3f ms"
        " (%zu frames)\n",
        quietRequest, quiet.mRequestMs.size(), quietFrame, quiet.mFrameMs.size());
    std::printf(
        "  burst: another player's request p99 %8.3f ms (%zu requests), frame p99 %7.3f ms"
        " (%zu frames)\n",
        burstRequest, burst.mRequestMs.size(), burstFrame, burst.mFrameMs.size());
    std::printf("  ratio burst / quiet: request p99 %.2f, frame p99 %.2f\n",
                quietRequest > 0 ? burstRequest / quietRequest : 0,
                quietFrame > 0 ? burstFrame / quietFrame : 0);
    std::printf("  targets: request p99 under %.0f ms (%s), frame p99 under %.0f ms (%s)\n",
                kTargetRequestMs, burstRequest < kTargetRequestMs ? "met" : "missed",
                kTargetFrameMs, burstFrame < kTargetFrameMs ? "met" : "missed");
    std::printf("  the burst answered whole in %.1f s (%.0f requests/s)\n", floodSeconds,
                static_cast<double>(requests) / floodSeconds);
    state.counters["quiet_request_p99_ms"] = quietRequest;
    state.counters["burst_request_p99_ms"] = burstRequest;
    state.counters["quiet_frame_p99_ms"] = quietFrame;
    state.counters["burst_frame_p99_ms"] = burstFrame;
    state.counters["burst_seconds"] = floodSeconds;
}

}  // namespace

BENCHMARK(BM_WorldBurst)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
