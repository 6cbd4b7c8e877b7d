// Statements per second through DBSystem with 1, 4 and 8 workers calling a simple stored
// procedure, beside a plain Connector/C loop making the same calls (prepare, bind, execute,
// read every result, close) on one connection. Each DBSystem run reports its rate as a
// ratio of the plain loop's rate ("vs_plain"). Needs GS_MYSQL_HOST, GS_MYSQL_PORT,
// GS_MYSQL_USER and GS_MYSQL_PASSWORD and the test database of sql/90-test.sql.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Engine/Database/DBPacket.h"
#include "Engine/Database/DBSystem.h"

namespace {

constexpr int kCallsPerIteration = 1000;
constexpr Engine::Int32 kPing = 1;
constexpr Engine::Int32 kQueueBytes = 1048576;
const char* const kSql = "call ping(?)";
const char* const kDatabase = "gs_test";
constexpr int kDeliveryTimeoutSeconds = 60;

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

double gPlainRate = 0.0;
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

void BM_PlainConnectorLoop(benchmark::State& state) {
    Server server;
    if (!server.load()) {
        state.SkipWithError("GS_MYSQL_* not set");
        return;
    }
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(),
                            server.password.c_str(), kDatabase, server.port, nullptr,
                            CLIENT_COMPRESS | CLIENT_MULTI_STATEMENTS)) {
        state.SkipWithError(mysql_error(mysql));
        mysql_close(mysql);
        return;
    }
    mysql_query(mysql, "SET NAMES utf8");
    auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerIteration; ++i) {
            if (!plainCall(mysql, i)) {
                state.SkipWithError("plain call failed");
                break;
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    mysql_close(mysql);
    const double calls = static_cast<double>(state.iterations() * kCallsPerIteration);
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
    state.counters["calls_per_second"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    // The reference for the ratio of the DBSystem runs, which are registered after this one.
    if (seconds > 0.0) gPlainRate = calls / seconds;
}

void BM_DBSystem(benchmark::State& state) {
    Server server;
    if (!server.load()) {
        state.SkipWithError("GS_MYSQL_* not set");
        return;
    }
    const Engine::Int32 workers = static_cast<Engine::Int32>(state.range(0));
    Engine::DB::DBSystem system;
    if (!system.startup(workers, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                        kDatabase, server.port, kQueueBytes, kQueueBytes) ||
        !system.registerStatement(kPing, true, kSql)) {
        state.SkipWithError("DBSystem did not start");
        return;
    }
    auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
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
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (gDelivered < kCallsPerIteration) {
            state.SkipWithError("results did not arrive in time");
            break;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double calls = static_cast<double>(state.iterations() * kCallsPerIteration);
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
    state.counters["calls_per_second"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    if (gPlainRate > 0.0 && seconds > 0.0) {
        state.counters["vs_plain"] = calls / seconds / gPlainRate;
    }
    system.shutdown();
}

}  // namespace

BENCHMARK(BM_PlainConnectorLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DBSystem)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
