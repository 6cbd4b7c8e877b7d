// Loopback echo through Engine::Net::Server (compressed replies, decoded by the driver as
// Engine::Net::Client does) beside the minimal epoll echo server of LoopbackEcho.h.
// Counters: frames per second and p99 round-trip latency of both, and their ratios.

#include <benchmark/benchmark.h>

#include "LoopbackEcho.h"

namespace {

constexpr int kPayload = 64;

void BM_LoopbackEcho(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    const long roundTrips = state.range(1);
    LoopbackEcho::Stats engine;
    LoopbackEcho::Stats reference;
    for (auto _ : state) {
        {
            LoopbackEcho::EngineEcho server(connections);
            if (!server.started()) {
                state.SkipWithError("engine server did not start");
                return;
            }
            engine = LoopbackEcho::drive(server.port(), connections, roundTrips, kPayload, true);
        }
        {
            LoopbackEcho::ReferenceEcho server;
            reference =
                LoopbackEcho::drive(server.port(), connections, roundTrips, kPayload, false);
        }
        if (!engine.ok || !reference.ok) {
            state.SkipWithError("echo run incomplete");
            return;
        }
    }
    state.counters["engine_fps"] = engine.framesPerSecond;
    state.counters["engine_p99_us"] = engine.p99Micros;
    state.counters["epoll_fps"] = reference.framesPerSecond;
    state.counters["epoll_p99_us"] = reference.p99Micros;
    state.counters["fps_ratio"] = engine.framesPerSecond / reference.framesPerSecond;
    state.counters["p99_ratio"] = engine.p99Micros / reference.p99Micros;
}

BENCHMARK(BM_LoopbackEcho)
    ->Args({50, 50000})
    ->Args({1000, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
