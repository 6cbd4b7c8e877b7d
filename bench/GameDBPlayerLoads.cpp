// Latency of 1,000 player loads asked for at once, from the request to its result record:
// GameDB::loadOfflinePlayer with 1 and 4 workers, the owner calling update() as a frame loop
// does, beside the same number of plain Connector/C connections (one thread each) making the
// same "call loadPlayer(?, ?)" calls over the same protocol (compressed, as every connection of
// the system is) and reading every result set. Each player is a new
// character's shape (two roles, a pet, five items, script state). After one untimed round of
// each, six rounds in which the two sides take turns going first; each round's p99 is
// printed. Reports p50 and p99 in ms over the rounds, and the gateway's p99 as a ratio of the
// plain loop's in the same round: the median round's ("p99_vs_plain", the server's own pace
// moves whole rounds by a third), with the lowest and highest. Needs GS_MYSQL_HOST, GS_MYSQL_PORT,
// GS_MYSQL_USER and GS_MYSQL_PASSWORD; loads the game schema into a private database.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSize.h"
#include "Engine/Database/support/TestServer.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/support/PetTemplates.h"

namespace {

using Clock = std::chrono::steady_clock;
using Engine::DB::DBTest::AdminConnection;
using Engine::DB::DBTest::TestServer;

const int kPlayers = benchSize(1000, 50);
constexpr Engine::Int32 kServerID = 1;
constexpr Engine::Int32 kPetTemplate = 1001;
constexpr int kTimeoutSeconds = 120;
const char* const kSql = "call loadPlayer(?, ?)";
// The plain connections speak the protocol the gateway's do: compressed, with multiple
// statements (and so multiple results).
constexpr unsigned long kPlainFlags = CLIENT_COMPRESS | CLIENT_MULTI_STATEMENTS;

std::string playerName(int i) { return "bench" + std::to_string(i); }

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

// The private database with kPlayers stored characters, made once per process.
class BenchDatabase {
public:
    bool create() {
        if (!mServer.load()) return false;
        mAdmin.reset(new AdminConnection(mServer));
        mName = Engine::DB::DBTest::uniqueName("gs_bench_load");
        if (!mAdmin->ok() ||
            !mAdmin->runFile(Engine::DB::DBTest::sourcePath("sql/20-game.sql"), "`Game`",
                             "`" + mName + "`") ||
            !mAdmin->execute(("USE `" + mName + "`").c_str())) {
            return false;
        }
        const std::string state(2048, 's');
        for (int i = 0; i < kPlayers; ++i) {
            const std::string p = "p" + std::to_string(i);
            const std::string calls[] = {
                "call savePlayerData('" + p + "', 1, 1, 'a" + std::to_string(i) + "', '" +
                    playerName(i) +
                    "', '', 0, 0, 100, 100, 0, 1, 0, 30, 500, 0, 0, 100, 0, 0, 0, 0, 0, 0, 1, 0, "
                    "0, 0, 0, '1,3;2,1;', '', '" +
                    state + "')",
                "call saveRoleData('" + p + "r1', '" + p +
                    "', 1001, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, "
                    "'101011,1;101021,1;', '2010101,1;', '0,0,0,1,0,0,0;', '" +
                    state + "')",
                "call saveRoleData('" + p + "r2', '" + p +
                    "', 2001, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, "
                    "'102011,1;102021,1;', '2020101,1;', '', '" +
                    state + "')",
                "call savePetData('" + p + "e1', '" + p + "', 1001, 1, 1, '', '" + state + "')",
            };
            for (const std::string& sql : calls) {
                if (!mAdmin->execute(sql.c_str())) return false;
            }
            for (int k = 0; k < 5; ++k) {
                const std::string item = "call saveItemData('" + p + "i" + std::to_string(k) +
                                         "', '', '" + p + "', 5, 5001, 1, 0, 0, " +
                                         std::to_string(k) + ", 0, 0, 0, 0, '', '" + state + "')";
                if (!mAdmin->execute(item.c_str())) return false;
            }
        }
        return true;
    }
    ~BenchDatabase() {
        if (mAdmin && mAdmin->ok() && !mName.empty())
            mAdmin->execute(("DROP DATABASE IF EXISTS `" + mName + "`").c_str());
    }

    const TestServer& server() const { return mServer; }
    const std::string& name() const { return mName; }

private:
    TestServer mServer;
    std::unique_ptr<AdminConnection> mAdmin;
    std::string mName;
};

BenchDatabase* database() {
    static BenchDatabase* sDatabase = [] {
        auto* db = new BenchDatabase();
        if (!db->create()) {
            delete db;
            return static_cast<BenchDatabase*>(nullptr);
        }
        return db;
    }();
    return sDatabase;
}

// One loadPlayer call as a plain client makes it; every result set is read.
bool plainLoad(MYSQL* mysql, const std::string& name) {
    MYSQL_STMT* statement = mysql_stmt_init(mysql);
    if (!statement) return false;
    Engine::Int32 server = kServerID;
    unsigned long nameLength = static_cast<unsigned long>(name.size());
    MYSQL_BIND params[2];
    std::memset(params, 0, sizeof(params));
    params[0].buffer_type = MYSQL_TYPE_LONG;
    params[0].buffer = &server;
    params[1].buffer_type = MYSQL_TYPE_STRING;
    params[1].buffer = const_cast<char*>(name.data());
    params[1].buffer_length = nameLength;
    params[1].length = &nameLength;
    bool ok = mysql_stmt_prepare(statement, kSql, std::strlen(kSql)) == 0 &&
              mysql_stmt_bind_param(statement, params) == 0 && mysql_stmt_execute(statement) == 0;
    std::vector<char> area(1 << 16);
    while (ok) {
        const unsigned int fields = mysql_stmt_field_count(statement);
        if (fields > 0) {
            my_bool updateMax = 1;
            ok = mysql_stmt_attr_set(statement, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMax) == 0 &&
                 mysql_stmt_store_result(statement) == 0;
            std::vector<MYSQL_BIND> binds(fields);
            std::vector<unsigned long> lengths(fields);
            std::memset(binds.data(), 0, sizeof(MYSQL_BIND) * fields);
            const size_t width = area.size() / fields;
            for (unsigned int c = 0; c < fields; ++c) {
                binds[c].buffer_type = MYSQL_TYPE_STRING;
                binds[c].buffer = area.data() + c * width;
                binds[c].buffer_length = static_cast<unsigned long>(width);
                binds[c].length = &lengths[c];
            }
            ok = ok && mysql_stmt_bind_result(statement, binds.data()) == 0;
            while (ok) {
                const int rc = mysql_stmt_fetch(statement);
                if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) break;
                benchmark::DoNotOptimize(area.data());
            }
            mysql_stmt_free_result(statement);
        }
        const int next = mysql_stmt_next_result(statement);
        if (next != 0) {
            ok = next < 0;
            break;
        }
    }
    mysql_stmt_close(statement);
    return ok;
}

// Latencies (ms) of kPlayers loads started at once on `connections` plain connections.
bool plainRun(int connections, std::vector<double>& latencies) {
    const TestServer& server = database()->server();
    std::vector<MYSQL*> links;
    for (int c = 0; c < connections; ++c) {
        MYSQL* mysql = mysql_init(nullptr);
        links.push_back(mysql);
        // The same session as the gateway's connections.
        if (!mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(),
                                server.password.c_str(), database()->name().c_str(),
                                static_cast<unsigned int>(server.port), nullptr, kPlainFlags) ||
            mysql_query(mysql, "SET NAMES utf8mb4") != 0) {
            for (MYSQL* open : links) mysql_close(open);
            return false;
        }
    }
    latencies.assign(kPlayers, 0);
    std::vector<int> failures(static_cast<size_t>(connections), 0);
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            for (int i = c; i < kPlayers; i += connections) {
                if (!plainLoad(links[static_cast<size_t>(c)], playerName(i))) ++failures[c];
                latencies[static_cast<size_t>(i)] =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (MYSQL* mysql : links) mysql_close(mysql);
    for (int failed : failures) {
        if (failed != 0) return false;
    }
    return true;
}

// Latencies (ms) of kPlayers loads asked of the gateway at once, each from its request to its
// result record; the players are released afterwards.
bool gatewayRun(GameDB& db, PlayerSet& players, std::vector<double>& latencies) {
    latencies.clear();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kPlayers; ++i) {
        if (!db.loadOfflinePlayer(playerName(i).c_str(), OPLO_ForLogin, i, 0, 0, 0)) return false;
    }
    const Clock::time_point until = start + std::chrono::seconds(kTimeoutSeconds);
    bool allBuilt = true;
    std::vector<Engine::Int32> built;
    while (static_cast<int>(latencies.size()) < kPlayers && Clock::now() < until) {
        db.update();
        GameDB::OfflinePlayerInfo info;
        while (db.hasLoadOfflinePlayerResult(info)) {
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            allBuilt = allBuilt && info.mIsOk && info.mPlayerIndex >= 0;
            built.push_back(info.mPlayerIndex);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    for (Engine::Int32 index : built) players.removePlayer(index);
    return allBuilt && static_cast<int>(latencies.size()) == kPlayers;
}

void BM_PlayerLoads(benchmark::State& state) {
    if (database() == nullptr) {
        state.SkipWithError("no database (GS_MYSQL_* not set, or the schema did not load)");
        return;
    }
    const int workers = static_cast<int>(state.range(0));
    ItemTemplateSet templates;
    auto material = std::make_unique<ItemTemplate>();
    material->setMaxNum(99);
    templates.addTemplate(Item::IMT_Material, 5001, std::move(material));
    PlayerSet players;
    RoleSet roles;
    PetTemplateSet petTemplates;
    addPetTemplate(petTemplates, kPetTemplate);
    PetSet pets;
    ItemSet items;
    GameDB db;
    const TestServer& server = database()->server();
    if (!players.initPlayers(kPlayers) || !roles.initRoles(2 * kPlayers) ||
        !pets.initPets(kPlayers) || !items.initItems(5 * kPlayers) ||
        !db.startup(kServerID, workers, server.host.c_str(), server.user.c_str(),
                    server.password.c_str(), database()->name().c_str(), server.port)) {
        state.SkipWithError("cannot start the gateway");
        return;
    }
    std::vector<double> gatewayAll;
    std::vector<double> plainAll;
    std::vector<double> ratios;
    // One untimed round of each first: the server's first reads of the rows (its buffer pool,
    // the procedure's first compilation) are paid by neither side. Then the sides take turns
    // going first.
    {
        std::vector<double> warm;
        if (!gatewayRun(db, players, warm) || !plainRun(workers, warm)) {
            state.SkipWithError("a warm-up load failed");
            db.shutdown();
            return;
        }
    }
    int round = 0;
    for (auto _ : state) {
        std::vector<double> gateway;
        std::vector<double> plain;
        const bool gatewayFirst = round++ % 2 == 0;
        if (!gatewayFirst && !plainRun(workers, plain)) {
            state.SkipWithError("a plain load failed");
            break;
        }
        if (!gatewayRun(db, players, gateway)) {
            state.SkipWithError("a gateway load failed");
            break;
        }
        if (gatewayFirst && !plainRun(workers, plain)) {
            state.SkipWithError("a plain load failed");
            break;
        }
        const double roundRatio = percentile(gateway, 0.99) / percentile(plain, 0.99);
        ratios.push_back(roundRatio);
        std::printf(
            "  %d worker(s), round %d (%s first): gateway p99 %.1f ms, plain p99 %.1f ms, "
            "ratio %.2f\n",
            workers, round, gatewayFirst ? "gateway" : "plain", percentile(gateway, 0.99),
            percentile(plain, 0.99), roundRatio);
        gatewayAll.insert(gatewayAll.end(), gateway.begin(), gateway.end());
        plainAll.insert(plainAll.end(), plain.begin(), plain.end());
    }
    db.shutdown();
    const double p99 = percentile(gatewayAll, 0.99);
    const double plainP99 = percentile(plainAll, 0.99);
    state.counters["p50_ms"] = percentile(gatewayAll, 0.50);
    state.counters["p99_ms"] = p99;
    state.counters["plain_p99_ms"] = plainP99;
    state.counters["p99_vs_plain"] = percentile(ratios, 0.50);
    state.counters["p99_vs_plain_low"] = percentile(ratios, 0.0);
    state.counters["p99_vs_plain_high"] = percentile(ratios, 1.0);
}

BENCHMARK(BM_PlayerLoads)->Arg(1)->Arg(4)->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
