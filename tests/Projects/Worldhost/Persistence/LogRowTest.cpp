/*
 * Writes one event through dbLog and reads it back from event_log, comparing the stored columns
 * with the arguments. The write goes through the logger inside a Worldhost, reached by a probe and
 * started before dbLog is called. A separate DBSystem does the reading: its onRow callback fills a
 * LogRow on the test's stack, whose address travels as the query's custom parameter. Without the
 * host, port and user variables the test is skipped.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "Engine/Database/DBPacket.h"
#include "Engine/Database/DBSystem.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"

namespace {

constexpr int kSelectRow = 1;

// The row read back: level, VIP level, type, the four values, name and description.
struct LogRow {
    bool mFound = false;
    Engine::Int32 mValues[7] = {};
    std::string mName;
    std::string mDescription;
};

void onRow(bool ok, unsigned long customParam, int, Engine::DB::DBPacket& result) {
    LogRow* row = reinterpret_cast<LogRow*>(customParam);
    Engine::Int32 count = 0;
    if (!ok) return;
    result >> count;
    // An answer without rows leaves mFound false, so the test's loop keeps waiting and later asks
    // again.
    if (count < 1) return;
    // Values are taken from the packet in sequence, so these reads must follow the SELECT's column
    // order: seven integers, then name, then description.
    for (Engine::Int32& value : row->mValues) result >> value;
    int length = 0;
    const char* name = result.readString(&length);
    row->mName = name != nullptr ? name : "";
    const char* description = result.readString(&length);
    row->mDescription = description != nullptr ? description : "";
    row->mFound = true;
}

// dbLog hands the row to the world server's log-database writer: the insertLog row holds
// the values as given.
TEST(LogRow, DbLogWritesTheInsertLogRow) {
    const char* host = std::getenv("GS_MYSQL_HOST");
    const char* port = std::getenv("GS_MYSQL_PORT");
    const char* user = std::getenv("GS_MYSQL_USER");
    const char* password = std::getenv("GS_MYSQL_PASSWORD");
    if (host == nullptr || port == nullptr || user == nullptr)
        GTEST_SKIP() << "GS_MYSQL_HOST, GS_MYSQL_PORT, GS_MYSQL_USER are not set";
    // Process id and time set this run's account apart, so rows left by earlier runs don't match
    // the query.
    const std::string account = "logrow-" + std::to_string(getpid()) + "-" +
                                std::to_string(static_cast<long long>(std::time(nullptr)));

    testing::internal::CaptureStdout();
    Worldhost app;
    WorldhostProbe probe(app);
    ASSERT_TRUE(probe.dbLogger().startup(1, host, user, password ? password : "", "gs_log",
                                         std::atoi(port), true));
    dbLog(account.c_str(), "Ann", 12, 3, 11, 2, 100, 0, 350, "7", "NULL");

    Engine::DB::DBSystem reader;
    ASSERT_TRUE(reader.startup(1, host, user, password ? password : "", "gs_log", std::atoi(port),
                               4096, 65536));
    ASSERT_TRUE(reader.registerStatement(
        kSelectRow, true,
        "SELECT level, vipLevel, logType, param0, param1, param2, param3, name, description "
        "FROM event_log WHERE account = ?"));
    LogRow row;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The row may not be stored when the first query runs, so the query is repeated. Each round
    // polls up to 200 times at 10 ms, about 2 seconds, and the 10-second limit is checked only
    // between rounds.
    while (!row.mFound && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(
            reader.beginQuery(kSelectRow, reinterpret_cast<Engine::UInt64>(&row), onRow, -1));
        ASSERT_TRUE(reader.addParamString(account.c_str()));
        ASSERT_TRUE(reader.endQuery());
        for (int i = 0; i < 200 && !row.mFound; ++i) {
            reader.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    reader.shutdown();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(row.mFound);
    // In SELECT order: level 12, vipLevel 3, logType 11, then param0 to param3 as 2, 100, 0, 350.
    const Engine::Int32 expected[7] = {12, 3, 11, 2, 100, 0, 350};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(expected[i], row.mValues[i]) << i;
    EXPECT_EQ("Ann", row.mName);
    EXPECT_EQ("7", row.mDescription);
}

}  // namespace
