// The shutdown save of 10,000 loaded players of a new character's shape (two roles, two bag
// items, script state from the sample scripts): Worldhost's orderly stop (saveWorld through
// GameDB, then the gateway's shutdown running the queue) with WorkerNum 1 and 4, beside a
// plain Connector/C loop making the same procedure calls with the same rows on as many
// connections, each on a thread of its own with its statements prepared once. Counters: rows
// per second of each side, vs_plain (the save's rate over the loop's; goal at least 0.5) and
// lost_rows (rows missing afterwards; must be 0). Needs GS_MYSQL_HOST, GS_MYSQL_PORT,
// GS_MYSQL_USER and GS_MYSQL_PASSWORD; the game schema is loaded into a private database.

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/ScopedLock.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/TestServer.h"

namespace {

using Engine::DB::DBTest::AdminConnection;
using Engine::DB::DBTest::TestServer;

// GS_BENCH_SAVE_PLAYERS may set a smaller world for a quick run.
constexpr Engine::Int32 kDefaultPlayers = 10000;
// The row counts feed each other: a character must end up with exactly this many roles and items,
// or the expected total no longer matches the tables and lost_rows is wrong.
constexpr Engine::Int32 kRolesPerPlayer = 2;
constexpr Engine::Int32 kItemsPerPlayer = 2;
// One Player row, one BuyNum row per buy type, then the roles and items, which comes to BNT_Count
// + 5. Pets are left out because no character here owns one.
constexpr Engine::Int32 kRowsPerPlayer =
    1 + VipManager::BNT_Count + kRolesPerPlayer + kItemsPerPlayer;

// atoi gives 0 for text that is not a number, so an unset, unreadable, zero or negative setting
// falls back to the default: "500" gives 500, while "abc" and "-3" give 10000.
Engine::Int32 playerCount() {
    const char* text = std::getenv("GS_BENCH_SAVE_PLAYERS");
    const int count = text != nullptr ? std::atoi(text) : 0;
    return count > 0 ? count : kDefaultPlayers;
}

// The steady clock cannot be set back during a run, so the elapsed time is never negative.
double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One statement parameter as the saver queues it.
struct Param {
    // The kind decides which field counts: mInteger for Integer, mBytes for Text and Blob. The
    // values are held here by copy, so a call stays usable after its player has changed or gone.
    enum Kind { Integer, Text, Blob } mKind;
    Engine::Int32 mInteger;
    std::string mBytes;
};

// One procedure call: which statement, on which connection, with its parameters.
struct Call {
    Engine::Int32 mStatement;  // index into kCalls
    // The hash of the owning player, the same on every row of that player. It picks the
    // connection, so one player's rows stay together and in order.
    Engine::UInt32 mHash;
    std::vector<Param> mParams;
};

// collectCalls refers to these by position (0 player, 1 buy count, 2 role, 3 item), so the order
// must not change alone. The number of question marks must equal the number of parameters built
// for that statement, since the client library reads one bind for each: 32, 3, 23 and 15.
const char* const kCalls[] = {
    "call savePlayerData(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?);",
    "call saveBuyNum(?, ?, ?);",
    "call saveRoleData(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
    "call saveItemData(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
};
constexpr int kCallKinds = sizeof(kCalls) / sizeof(kCalls[0]);

Param integer(Engine::Int32 value) { return Param{Param::Integer, value, std::string()}; }
Param text(const std::string& value) { return Param{Param::Text, 0, value}; }

// Runs the object's own script save into a scratch buffer and copies out just the bytes written. A
// save that reports failure becomes an empty blob, so the row is still sent and counted.
template <typename T>
Param scriptState(T& object) {
    // Allocated once per object type and reused, which spares a full-capacity allocation for every
    // row. Being static it is shared, so calls must stay on one thread; the benchmark makes them
    // all before it starts its own threads.
    static std::vector<char> buffer(GameDB::kScriptStateCapacity, '\0');
    Engine::Int32 length = 0;
    if (!object.savePythonData(buffer.data(), length, GameDB::kScriptStateCapacity)) length = 0;
    Param param{Param::Blob, 0, std::string(buffer.data(), static_cast<size_t>(length))};
    // Zeroes only the part that was used: after a state of 120 bytes, 120 bytes are cleared rather
    // than the whole capacity.
    std::fill(buffer.begin(), buffer.begin() + length, '\0');
    return param;
}

// The rows savePlayer queues for a character of this shape, read the same way.
void collectCalls(Player& player, RoleSet& roles, ItemSet& items, Engine::Int32 serverID,
                  std::vector<Call>& calls) {
    const Engine::UInt32 hash = player.getHash();
    Call row{0, hash, {}};
    // The bag size is the number of unlocked slots before the first locked one, at most kBagSlots.
    // With slots 0 to 19 open and slot 20 locked it is 20; an open slot after a locked one would
    // not count.
    Engine::Int32 bagSize = 0;
    while (bagSize < GameDB::kBagSlots && !player.isBagLocked(bagSize)) ++bagSize;
    // The values are bound by position, so this list must follow the procedure's parameter order
    // exactly. A swap of two integers would raise no error and only store them in the wrong
    // columns.
    row.mParams = {text(player.getUUID()),
                   integer(serverID),
                   integer(player.getOldServerID()),
                   text(player.getAccount()),
                   text(player.getName()),
                   text(player.getGuildName()),
                   integer(player.getChannel()),
                   integer(player.getIcon()),
                   integer(player.getVitality()),
                   integer(player.getVigor()),
                   integer(player.getExperience()),
                   integer(player.getLevel()),
                   integer(player.getVipLevel()),
                   integer(bagSize),
                   integer(player.getMoney()),
                   integer(player.getGoldMoney()),
                   integer(player.getGoldMoneyPurchased()),
                   integer(player.getEnergy()),
                   integer(player.getSpar()),
                   integer(player.getCreateTime()),
                   integer(player.getLoginTime()),
                   integer(player.getLogoutTime()),
                   integer(player.getPlayedTime()),
                   integer(player.getSceneID()),
                   integer(player.getBattleID()),
                   integer(player.getArenaPoint()),
                   integer(player.getSingleBossPoint()),
                   integer(player.getForbiddenLogin()),
                   integer(player.getForbiddenChat()),
                   text(player.getRandomCountStr()),
                   text(player.getRandomCDStr()),
                   scriptState(player)};
    calls.push_back(row);
    // Every buy type gets a row, even with a count of zero, which is what kRowsPerPlayer expects.
    for (Engine::Int32 type = 0; type < VipManager::BNT_Count; ++type) {
        calls.push_back(Call{
            1, hash, {text(player.getUUID()), integer(type), integer(player.getBuyNum(type))}});
    }
    std::vector<Engine::Int32> roleIndexes;
    player.getRoleList(roleIndexes);
    // The player holds indexes into the role pool rather than the roles themselves, so each one is
    // looked up in the RoleSet.
    for (Engine::Int32 index : roleIndexes) {
        Role& role = *roles.getRole(index);
        calls.push_back(Call{2,
                             hash,
                             {text(role.getUUID()),
                              text(role.getPlayerUUID()),
                              integer(role.getID()),
                              integer(role.getJob()),
                              integer(role.getLevel()),
                              integer(role.getTrainLifeLv()),
                              integer(role.getTrainAttackLv()),
                              integer(role.getTrainDefenceLv()),
                              integer(role.getTrainCriticalLv()),
                              integer(role.getTrainAntiCriticalLv()),
                              integer(role.getTrainHitLv()),
                              integer(role.getTrainDodgeLv()),
                              integer(role.getTrainLifeExp()),
                              integer(role.getTrainAttackExp()),
                              integer(role.getTrainDefenceExp()),
                              integer(role.getTrainCriticalExp()),
                              integer(role.getTrainAntiCriticalExp()),
                              integer(role.getTrainHitExp()),
                              integer(role.getTrainDodgeExp()),
                              text(role.getSkillStr()),
                              text(role.getTalentStr()),
                              text(role.getCasketStr()),
                              scriptState(role)}});
    }
    for (Engine::Int32 slot = 0; slot < kItemsPerPlayer; ++slot) {
        // The slot gives an index into the item pool. Both steps rely on the first kItemsPerPlayer
        // slots being filled, which the benchmark makes sure of before it calls this.
        Item& item = *items.getItem(player.getItem(slot));
        calls.push_back(
            Call{3,
                 hash,
                 {text(item.getUUID()), text(""), text(item.getPlayerUUID()),
                  integer(item.getItemType()), integer(item.getID()), integer(item.getNum()),
                  integer(item.getAvailableTime()), integer(item.getStatus()),
                  integer(item.getPosition()), integer(item.getQuality()), integer(item.getSpar()),
                  integer(item.getSuitID()), integer(item.getSpecialID()), text(item.getAttrStr()),
                  scriptState(item)}});
    }
}

// One plain connection: its statements prepared once, then every call of its share made
// (bind, execute, read what the procedure answers). False on any failure.
bool plainLoop(const TestServer& server, const std::string& database,
               const std::vector<const Call*>& calls) {
    MYSQL* mysql = mysql_init(nullptr);
    if (mysql == nullptr) return false;
    // Multi-statement mode also turns on multiple results, which a procedure call needs when it
    // answers with rows as well as its final status.
    bool ok =
        mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                           database.c_str(), static_cast<unsigned>(server.port), nullptr,
                           CLIENT_MULTI_STATEMENTS) != nullptr &&
        mysql_query(mysql, "SET NAMES utf8mb4") == 0;
    // Starts as all null, so the cleanup at the end can skip statements that were never created
    // when connecting or preparing stopped early.
    MYSQL_STMT* statements[kCallKinds] = {};
    for (int i = 0; ok && i < kCallKinds; ++i) {
        statements[i] = mysql_stmt_init(mysql);
        ok = statements[i] != nullptr &&
             mysql_stmt_prepare(statements[i], kCalls[i], std::strlen(kCalls[i])) == 0;
    }
    // Both vectors live outside the loop so that their storage is reused from one call to the
    // next.
    std::vector<MYSQL_BIND> binds;
    std::vector<unsigned long> lengths;
    for (size_t c = 0; ok && c < calls.size(); ++c) {
        const Call& call = *calls[c];
        MYSQL_STMT* statement = statements[call.mStatement];
        binds.assign(call.mParams.size(), MYSQL_BIND());
        // Sized before any address is taken: each bind keeps a pointer to its entry here, and
        // growing the vector later would leave those pointers dangling.
        lengths.assign(call.mParams.size(), 0);
        for (size_t p = 0; p < call.mParams.size(); ++p) {
            const Param& param = call.mParams[p];
            MYSQL_BIND& bind = binds[p];
            if (param.mKind == Param::Integer) {
                // MYSQL_TYPE_LONG is a 32-bit integer in the client library, which matches Int32.
                // The library only reads input parameters, so casting away const is harmless, and
                // no copy is made.
                bind.buffer_type = MYSQL_TYPE_LONG;
                bind.buffer = const_cast<Engine::Int32*>(&param.mInteger);
            } else {
                bind.buffer_type = param.mKind == Param::Text ? MYSQL_TYPE_STRING : MYSQL_TYPE_BLOB;
                bind.buffer = const_cast<char*>(param.mBytes.data());
                // The length is passed explicitly because script state may hold zero bytes, which
                // would cut it short if it were treated as a C string.
                lengths[p] = param.mBytes.size();
                bind.buffer_length = lengths[p];
                bind.length = &lengths[p];
            }
        }
        ok = mysql_stmt_bind_param(statement, binds.data()) == 0 &&
             mysql_stmt_execute(statement) == 0;
        // Everything the procedure answers must be consumed before the connection accepts another
        // command. The library returns 0 when a further result follows, -1 when there is none and
        // a positive number on error. For a procedure that selects once: free the rows, get 0,
        // find the status result without columns, get -1, and ok stays true.
        while (ok) {
            if (mysql_stmt_field_count(statement) > 0) mysql_stmt_free_result(statement);
            const int next = mysql_stmt_next_result(statement);
            if (next != 0) {
                ok = next < 0;
                break;
            }
        }
    }
    // Statements are closed before their connection. This part runs on failure too, because the
    // loops above end through ok instead of returning.
    for (MYSQL_STMT* statement : statements) {
        if (statement != nullptr) mysql_stmt_close(statement);
    }
    mysql_close(mysql);
    return ok;
}

// The interpreter on the sample scripts, started once for the process and never finalised
// here; the schema in a private database, dropped at exit.
struct Fixture {
    // Each step depends on the one before, so the first failure sets mError and ends the setup.
    // The benchmark checks mError before it touches anything else here.
    Fixture() {
        if (!mServer.load()) {
            mError = "GS_MYSQL_HOST/PORT/USER/PASSWORD not set";
            return;
        }
        mDatabase = Engine::DB::DBTest::uniqueName("gs_bench_save");
        mAdmin = std::make_unique<AdminConnection>(mServer);
        // The script names its database `Game`; that name is replaced by the private one so that a
        // real game database on the same server is left alone.
        if (!mAdmin->ok() ||
            !mAdmin->runFile(GS_SOURCE_DIR "/sql/20-game.sql", "`Game`", "`" + mDatabase + "`")) {
            mError = "the game schema did not load";
            return;
        }
        char program[] = "bench_WorldSave";
        char* argv[] = {program, nullptr};
        {
            // Held only for the start of the interpreter and released at the closing brace, before
            // PythonEngine::Lock is built on the same mutex.
            Engine::ScopedLock lock(mMutex);
            if (!PythonEngine::startInterpreter(1, argv, mLogger, GS_SAMPLE_SCRIPTS)) {
                mError = "the interpreter did not start";
                return;
            }
        }
        // Kept as a member, so it lasts as long as the fixture and covers the script calls the
        // benchmark makes later on this thread.
        mLock = std::make_unique<PythonEngine::Lock>(mMutex);
        if (!PythonEngine::initPyObjs()) mError = "the sample scripts did not load";
    }
    // Also runs after a setup that failed halfway, so a partly loaded schema is dropped as well.
    // Without a working admin connection there is nothing to drop.
    ~Fixture() {
        if (mAdmin && mAdmin->ok()) mAdmin->execute(("DROP DATABASE `" + mDatabase + "`").c_str());
    }

    // Called before each side is timed, so that both start from empty tables and the count that
    // follows sees only that side's rows.
    bool clearRows() {
        for (const char* table : {"Player", "BuyNum", "Role", "Pet", "Item"}) {
            if (!mAdmin->execute(("TRUNCATE `" + mDatabase + "`." + table).c_str())) return false;
        }
        return true;
    }
    // Adds up the same four tables that kRowsPerPlayer accounts for. Pet is emptied above but not
    // counted here.
    Engine::Int64 countRows() {
        Engine::Int64 rows = 0;
        for (const char* table : {"Player", "BuyNum", "Role", "Item"}) {
            rows +=
                mAdmin->queryNumber(("SELECT COUNT(*) FROM `" + mDatabase + "`." + table).c_str());
        }
        return rows;
    }

    TestServer mServer;
    std::string mDatabase;
    std::unique_ptr<AdminConnection> mAdmin;
    std::string mError;
    Engine::ConsoleLogger mLogger{"Bench"};
    Engine::Mutex mMutex;
    // Declared last so that it is destroyed first, while the mutex it was built on still exists.
    std::unique_ptr<PythonEngine::Lock> mLock;
};

// Built on the first call rather than at program start, then shared by the runs with 1 and 4
// workers, so the schema and the interpreter are set up once.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Each iteration builds a fresh world, notes the rows it should save, times the plain loop,
// empties the tables and then times the real shutdown. The rates come from these two inner
// timings; the time the library itself reports also includes the setup.
void BM_ShutdownSaveBesidePlainLoop(benchmark::State& state) {
    Fixture& world = fixture();
    if (!world.mError.empty()) {
        state.SkipWithError(world.mError.c_str());
        return;
    }
    const Engine::Int32 workers = static_cast<Engine::Int32>(state.range(0));
    const Engine::Int32 kPlayers = playerCount();
    // Widened before multiplying so that the product is computed in 64 bits.
    const Engine::Int64 expectedRows = static_cast<Engine::Int64>(kPlayers) * kRowsPerPlayer;
    double saveSeconds = 0;
    double plainSeconds = 0;
    Engine::Int64 lost = 0;
    for (auto _ : state) {
        // The world server with its pools filled by new characters (not timed).
        auto app = std::make_unique<Worldhost>();
        WorldhostProbe probe(*app);
        if (!probe.players().initPlayers(kPlayers) ||
            !probe.roles().initRoles(kPlayers * kRolesPerPlayer) ||
            !probe.items().initItems(kPlayers * kItemsPerPlayer) || !probe.pets().initPets(1) ||
            !probe.gameDB().startup(1, workers, world.mServer.host.c_str(),
                                    world.mServer.user.c_str(), world.mServer.password.c_str(),
                                    world.mDatabase.c_str(), world.mServer.port)) {
            state.SkipWithError("the world server's pools or game database did not start");
            return;
        }
        // The consumable kinds of the bag items below.
        for (Engine::Int32 slot = 0; slot < kItemsPerPlayer; ++slot) {
            // The kinds get ids 4001 and 4002, the same ones createItem is given below.
            auto kind = std::make_unique<ItemTemplate>();
            kind->setMaxNum(99);
            ItemTemplateSet::getInstance()->addTemplate(Item::IMT_Consumable, 4001 + slot,
                                                        std::move(kind));
        }
        // The shares below hold pointers into this vector, so nothing may be added to it once they
        // are built.
        std::vector<Call> calls;
        calls.reserve(static_cast<size_t>(expectedRows));
        for (Engine::Int32 i = 0; i < kPlayers; ++i) {
            const std::string n = std::to_string(i);
            Player* player = probe.players().getPlayer(probe.players().addBlankPlayer(
                1, ("uuid-" + n).c_str(), ("account-" + n).c_str(), ("Name" + n).c_str()));
            // A failed step sets player to null, which skips the remaining loops and leads to the
            // single check after them.
            for (Engine::Int32 slot = 0; player != nullptr && slot < 20; ++slot) {
                player->setBagLocked(slot, false);
            }
            for (Engine::Int32 r = 0; player != nullptr && r < kRolesPerPlayer; ++r) {
                // The two roles get the template ids 1001 and 2001.
                const Engine::Int32 role = probe.roles().addRole(1001 + r * 1000, nullptr);
                if (role < 0 || !player->addRole(role)) player = nullptr;
            }
            for (Engine::Int32 slot = 0; player != nullptr && slot < kItemsPerPlayer; ++slot) {
                const Engine::Int32 item =
                    probe.items().createItem(Item::IMT_Consumable, 4001 + slot, nullptr);
                if (item < 0 || !player->addItemByBagIndex(item, slot)) player = nullptr;
            }
            if (player == nullptr) {
                state.SkipWithError("a character could not be made");
                return;
            }
            // Must happen before the shutdown, while the characters are still loaded. It is
            // outside both timings, so the plain loop is not charged for reading the objects.
            collectCalls(*player, probe.roles(), probe.items(), 1, calls);
        }

        // The plain loop on as many connections, each taking the rows of its players.
        std::vector<std::vector<const Call*>> shares(static_cast<size_t>(workers));
        for (const Call& call : calls) {
            // The remainder picks the connection: with 4 workers a hash of 10 goes to share 2, and
            // with 1 worker everything goes to share 0. Shares can differ in size, and the slowest
            // one decides the loop's time.
            shares[call.mHash % static_cast<Engine::UInt32>(workers)].push_back(&call);
        }
        if (!world.clearRows()) {
            state.SkipWithError("the tables could not be emptied");
            return;
        }
        // One char per thread rather than vector<bool>, whose packed bits could not be written by
        // several threads at once without a data race.
        std::vector<char> done(static_cast<size_t>(workers), 0);
        // The timing takes in starting the threads, connecting and preparing as well as the calls
        // themselves.
        auto start = std::chrono::steady_clock::now();
        {
            std::vector<std::thread> threads;
            for (Engine::Int32 w = 0; w < workers; ++w) {
                // w is captured by value because the loop changes it while threads are starting.
                // The rest can be captured by reference, since all threads are joined before those
                // variables go away.
                threads.emplace_back([&, w] {
                    done[static_cast<size_t>(w)] =
                        plainLoop(world.mServer, world.mDatabase, shares[static_cast<size_t>(w)]);
                });
            }
            for (std::thread& thread : threads) thread.join();
        }
        plainSeconds += seconds(start);
        for (char ok : done) {
            if (!ok) state.SkipWithError("the plain loop failed");
        }
        // Counted after the clock has been read. Losses from both sides go into the same sum, so a
        // nonzero lost_rows does not tell which side dropped them.
        lost += expectedRows - world.countRows();
        if (!world.clearRows()) {
            state.SkipWithError("the tables could not be emptied");
            return;
        }

        // The orderly stop: every player saved, the queue run, the gateway stopped.
        start = std::chrono::steady_clock::now();
        // The rows are counted straight after this returns, so the measurement relies on the queue
        // having been written out by then.
        app->onShutdown();
        saveSeconds += seconds(start);
        lost += expectedRows - world.countRows();
        // Frees the whole world before another iteration would build the next one.
        app.reset();
    }
    const double rows = static_cast<double>(expectedRows) * static_cast<double>(state.iterations());
    state.counters["rows_per_second"] = rows / saveSeconds;
    state.counters["plain_rows_per_second"] = rows / plainSeconds;
    // Both sides write the same rows, so the ratio of the rates reduces to the times the other way
    // round: 10 seconds for the loop and 16 for the save give 0.625, above the goal of 0.5.
    state.counters["vs_plain"] = plainSeconds / saveSeconds;
    state.counters["lost_rows"] = static_cast<double>(lost);
    state.counters["players"] = kPlayers;
}

// The arguments arrive as state.range(0), the worker count. One iteration is fixed because each
// one builds and saves a full world. Real time is used because the work happens on other threads
// and in the database server, which this thread's CPU time would miss.
BENCHMARK(BM_ShutdownSaveBesidePlainLoop)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
