// Loopback echo through Engine::Net::Server (compressed replies, decoded by the driver as
// Engine::Net::Client does) beside the minimal epoll echo server of LoopbackEcho.h.
// Counters: frames per second and p99 round-trip latency of both, and their ratios (the
// round of the median ratio of three).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSize.h"
#include "LoopbackEcho.h"

namespace {

constexpr int kPayload = 64;
// The machine's load moves either side by a fifth from one run to the next: the pair runs
// this many times (the engine, then the reference), and the round of the median ratio is the
// one reported, with the lowest and highest ratio beside it.
constexpr int kRounds = 3;

struct Round {
    LoopbackEcho::Stats mEngine;
    LoopbackEcho::Stats mReference;
    double ratio() const { return mEngine.framesPerSecond / mReference.framesPerSecond; }
};

void BM_LoopbackEcho(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    const long roundTrips = state.range(1);
    std::vector<Round> rounds;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            Round round;
            {
                LoopbackEcho::EngineEcho server(connections);
                if (!server.started()) {
                    state.SkipWithError("engine server did not start");
                    return;
                }
                round.mEngine =
                    LoopbackEcho::drive(server.port(), connections, roundTrips, kPayload, true);
            }
            {
                LoopbackEcho::ReferenceEcho server;
                round.mReference =
                    LoopbackEcho::drive(server.port(), connections, roundTrips, kPayload, false);
            }
            if (!round.mEngine.ok || !round.mReference.ok) {
                state.SkipWithError("echo run incomplete");
                return;
            }
            std::printf(
                "Loopback echo, %d connections, round %d: engine %.0f frames/s, epoll "
                "%.0f frames/s, ratio %.3f\n",
                connections, i + 1, round.mEngine.framesPerSecond, round.mReference.framesPerSecond,
                round.ratio());
            rounds.push_back(round);
        }
    }
    std::sort(rounds.begin(), rounds.end(),
              [](const Round& a, const Round& b) { return a.ratio() < b.ratio(); });
    const Round& median = rounds[rounds.size() / 2];
    state.counters["engine_fps"] = median.mEngine.framesPerSecond;
    state.counters["engine_p99_us"] = median.mEngine.p99Micros;
    state.counters["epoll_fps"] = median.mReference.framesPerSecond;
    state.counters["epoll_p99_us"] = median.mReference.p99Micros;
    state.counters["fps_ratio"] = median.ratio();
    state.counters["fps_ratio_low"] = rounds.front().ratio();
    state.counters["fps_ratio_high"] = rounds.back().ratio();
    state.counters["p99_ratio"] = median.mEngine.p99Micros / median.mReference.p99Micros;
}

BENCHMARK(BM_LoopbackEcho)
    ->Args({50, benchSize(50000, 2000)})
    ->Args({1000, benchSize(100000, 4000)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
