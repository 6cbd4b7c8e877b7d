#pragma once

#include <string>
#include <vector>

#include "Engine/Types.h"

namespace Engine {
namespace DB {
namespace DBTest {

// The MariaDB server the tests talk to, read from GS_MYSQL_HOST, GS_MYSQL_PORT,
// GS_MYSQL_USER and GS_MYSQL_PASSWORD.
struct TestServer {
    std::string host;
    std::string user;
    std::string password;
    int port = 0;

    // False when the environment names no server (the test then skips).
    bool load();
};

// The test database with the fixed sample rows and procedures.
extern const char* const kTestDatabase;
// The log database.
extern const char* const kLogDatabase;

// Runs statements over a connection of its own, for setting up and checking from outside
// the code under test. Test thread only.
class AdminConnection {
public:
    explicit AdminConnection(const TestServer& server, const char* database = "");
    ~AdminConnection();

    bool ok() const { return mOk; }
    bool execute(const char* sql);
    // Kills another connection by its server id.
    bool kill(Int64 connectionId);
    // The first column of the first row of a query as a number; -1 when there is none.
    Int64 queryNumber(const char* sql);
    // The first column of every row of a query, as texts ("<NULL>" for NULL).
    std::vector<std::string> queryColumn(const char* sql);
    // Runs an SQL file written for the mariadb client (DELIMITER lines included), with
    // every occurrence of `from` replaced by `to`.
    bool runFile(const std::string& path, const std::string& from, const std::string& to);

private:
    void* mHandle = nullptr;
    bool mOk = false;
};

// A file of the source tree (GS_SOURCE_DIR, or the tree this test was built from).
std::string sourcePath(const char* relative);

// A name no other test process uses at the same time (prefix, pid, counter).
std::string uniqueName(const char* prefix);

}  // namespace DBTest
}  // namespace DB
}  // namespace Engine
