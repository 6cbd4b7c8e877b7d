// Statements per second through DBSystem with 1, 4 and 8 workers calling a simple stored
// procedure, beside the same number of plain Connector/C connections, each on a thread of
// its own, making the same calls (prepare, bind, execute, read every result, close). Each
// run of N workers reports its rate as a ratio of the rate of N plain connections
// ("vs_plain": the median over pairs of batches run one after the other, the two sides taking
// turns at going first; "vs_plain_total": over all of them), so the ratio measures the
// executor's overhead, not its parallelism. Needs
// GS_MYSQL_HOST, GS_MYSQL_PORT, GS_MYSQL_USER and GS_MYSQL_PASSWORD and the test database of
// sql/90-test.sql.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchSize.h"
#include "Engine/Database/DBPacket.h"
#include "Engine/Database/DBSystem.h"

namespace {

constexpr int kCallsPerIteration = 1000;
constexpr Engine::Int32 kPing = 1;
constexpr Engine::Int32 kQueueBytes = 1048576;
const char* const kSql = "call ping(?)";
const char* const kDatabase = "gs_test";
constexpr int kDeliveryTimeoutSeconds = 60;
// The owner's pause between update() calls while it waits, as a frame loop idles.
constexpr int kUpdatePauseMicroseconds = 1000;

struct Server {
    std::string host;
    std::string user;
    std::string password;
    int port = 0;

    bool load() {
        const char* h = std::getenv("GS_MYSQL_HOST");
        const char* p = std::getenv("GS_MYSQL_PORT");
        const char* u = std::getenv("GS_MYSQL_USER");
        const char* w = std::getenv("GS_MYSQL_PASSWORD");
        if (!h || !p || !u || !w) return false;
        host = h;
        port = std::atoi(p);
        user = u;
        password = w;
        return true;
    }
};

int gDelivered = 0;

void onPing(bool ok, unsigned long, int, Engine::DB::DBPacket&) {
    if (ok) ++gDelivered;
}

// One call the way a worker makes it; false on any failure.
bool plainCall(MYSQL* mysql, int value) {
    MYSQL_STMT* statement = mysql_stmt_init(mysql);
    if (!statement) return false;
    bool ok = mysql_stmt_prepare(statement, kSql, std::strlen(kSql)) == 0;
    MYSQL_BIND param;
    std::memset(&param, 0, sizeof(param));
    param.buffer_type = MYSQL_TYPE_LONG;
    param.buffer = &value;
    ok = ok && mysql_stmt_bind_param(statement, &param) == 0 && mysql_stmt_execute(statement) == 0;
    while (ok) {
        if (mysql_stmt_field_count(statement) > 0) {
            int column = 0;
            MYSQL_BIND result;
            std::memset(&result, 0, sizeof(result));
            result.buffer_type = MYSQL_TYPE_LONG;
            result.buffer = &column;
            ok = mysql_stmt_bind_result(statement, &result) == 0 &&
                 mysql_stmt_store_result(statement) == 0;
            while (ok && mysql_stmt_fetch(statement) == 0) benchmark::DoNotOptimize(column);
            mysql_stmt_free_result(statement);
        }
        int next = mysql_stmt_next_result(statement);
        if (next != 0) {
            ok = next < 0;
            break;
        }
    }
    mysql_stmt_close(statement);
    return ok;
}

MYSQL* openPlain(const Server& server) {
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) return nullptr;
    if (!mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(),
                            server.password.c_str(), kDatabase, server.port, nullptr,
                            CLIENT_COMPRESS | CLIENT_MULTI_STATEMENTS)) {
        mysql_close(mysql);
        return nullptr;
    }
    mysql_query(mysql, "SET NAMES utf8");
    return mysql;
}

// kCallsPerIteration calls shared out among the connections, one thread each, as DBSystem
// deals them out among its workers; false when a call failed.
bool runPlainBatch(const std::vector<MYSQL*>& connections) {
    const int threads = static_cast<int>(connections.size());
    std::vector<std::thread> workers;
    std::vector<char> ok(connections.size(), 1);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = t; i < kCallsPerIteration; i += threads) {
                if (!plainCall(connections[static_cast<size_t>(t)], i)) {
                    ok[static_cast<size_t>(t)] = 0;
                    return;
                }
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (char each : ok) {
        if (!each) return false;
    }
    return true;
}

// kCallsPerIteration calls through the executor, delivered by update() as a frame loop
// would; false when they did not all arrive in time.
bool runDBSystemBatch(Engine::DB::DBSystem& system) {
    gDelivered = 0;
    for (int i = 0; i < kCallsPerIteration; ++i) {
        if (system.beginQuery(kPing, 0, onPing, -1)) {
            system.addParamInteger(i);
            system.endQuery();
        }
    }
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(kDeliveryTimeoutSeconds);
    while (gDelivered < kCallsPerIteration && std::chrono::steady_clock::now() < until) {
        system.update();
        std::this_thread::sleep_for(std::chrono::microseconds(kUpdatePauseMicroseconds));
    }
    return gDelivered == kCallsPerIteration;
}

double secondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

bool timeDBSystemBatch(Engine::DB::DBSystem& system, double& seconds) {
    const auto started = std::chrono::steady_clock::now();
    const bool ok = runDBSystemBatch(system);
    seconds = secondsSince(started);
    return ok;
}

// N workers against N plain connections, batch for batch in the same iterations so that
// both see the same load on the machine; the timed figure is the DBSystem side.
void BM_DBSystemVsPlain(benchmark::State& state) {
    Server server;
    if (!server.load()) {
        state.SkipWithError("GS_MYSQL_* not set");
        return;
    }
    const int threads = static_cast<int>(state.range(0));
    std::vector<MYSQL*> connections;
    for (int t = 0; t < threads; ++t) {
        MYSQL* mysql = openPlain(server);
        if (!mysql) break;
        connections.push_back(mysql);
    }
    Engine::DB::DBSystem system;
    const bool started =
        static_cast<int>(connections.size()) == threads &&
        system.startup(threads, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                       kDatabase, server.port, kQueueBytes, kQueueBytes) &&
        system.registerStatement(kPing, true, kSql);
    double plainSeconds = 0.0;
    double systemSeconds = 0.0;
    // Plain time over DBSystem time of each pair of batches: their median stands up to load
    // that other processes put on the machine while one batch of a pair runs.
    std::vector<double> ratios;
    Engine::Int64 batches = 0;
    if (!started) state.SkipWithError("cannot connect");
    for (auto _ : state) {
        if (!started) break;
        // The two sides take turns at going first, so that neither always meets the other's
        // after-effects (connections waking, caches, the server's own work).
        const bool plainFirst = batches % 2 == 0;
        bool systemOk = true;
        double systemBatch = 0.0;
        if (!plainFirst) systemOk = timeDBSystemBatch(system, systemBatch);
        state.PauseTiming();
        const auto plainStarted = std::chrono::steady_clock::now();
        const bool plainOk = runPlainBatch(connections);
        const double plainBatch = secondsSince(plainStarted);
        state.ResumeTiming();
        if (plainFirst) systemOk = timeDBSystemBatch(system, systemBatch);
        plainSeconds += plainBatch;
        systemSeconds += systemBatch;
        if (systemBatch > 0.0) ratios.push_back(plainBatch / systemBatch);
        if (!plainOk || !systemOk) {
            state.SkipWithError(plainOk ? "results did not arrive in time" : "plain call failed");
            break;
        }
        ++batches;
    }
    system.shutdown();
    for (MYSQL* mysql : connections) mysql_close(mysql);
    const double calls = static_cast<double>(batches * kCallsPerIteration);
    state.SetItemsProcessed(batches * kCallsPerIteration);
    if (plainSeconds > 0.0 && systemSeconds > 0.0) {
        state.counters["calls_per_second"] = calls / systemSeconds;
        state.counters["plain_calls_per_second"] = calls / plainSeconds;
        state.counters["vs_plain_total"] = plainSeconds / systemSeconds;
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        state.counters["vs_plain"] = ratios[ratios.size() / 2];
    }
}

}  // namespace

BENCHMARK(BM_DBSystemVsPlain)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->MinTime(benchSize(5.0, 0.01))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
