/*
 * Gives tests their own way to the database server: settings from the environment, a plain client
 * connection for setup and checks, and helpers for file paths and names. TestServer::load() must
 * succeed before its fields are used to build an AdminConnection, whose queries do nothing unless
 * the connect worked. runFile() cuts a script into statements and sends them through execute().
 * Each query method reads all pending results before it returns, because the client library
 * refuses a new command while some are left.
 */
#include "support/TestServer.h"

#include <mysql.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Engine {
namespace DB {
namespace DBTest {

// The extern declarations in the header give these constants external linkage; without them a
// namespace-level const would be local to this source.
const char* const kTestDatabase = "gs_test";
const char* const kLogDatabase = "gs_log";

bool TestServer::load() {
    const char* envHost = std::getenv("GS_MYSQL_HOST");
    const char* envPort = std::getenv("GS_MYSQL_PORT");
    const char* envUser = std::getenv("GS_MYSQL_USER");
    const char* envPassword = std::getenv("GS_MYSQL_PASSWORD");
    // An empty password passes, since only a missing variable is refused. A port that is not a
    // number becomes 0 and fails the last test.
    if (!envHost || !envPort || !envUser || !envPassword) return false;
    host = envHost;
    port = std::atoi(envPort);
    user = envUser;
    password = envPassword;
    return port > 0;
}

AdminConnection::AdminConnection(const TestServer& server, const char* database) {
    MYSQL* handle = mysql_init(nullptr);
    // Stored before connecting, so the destructor also frees the handle after a failed connect.
    mHandle = handle;
    if (!handle) return;
    mOk = mysql_real_connect(handle, server.host.c_str(), server.user.c_str(),
                             server.password.c_str(), database, static_cast<unsigned>(server.port),
                             nullptr, CLIENT_MULTI_STATEMENTS) != nullptr;
}

AdminConnection::~AdminConnection() {
    if (mHandle) mysql_close(static_cast<MYSQL*>(mHandle));
}

bool AdminConnection::execute(const char* sql) {
    if (!mOk) return false;
    MYSQL* handle = static_cast<MYSQL*>(mHandle);
    if (mysql_query(handle, sql) != 0) {
        std::printf("admin query failed: %s\n", mysql_error(handle));
        return false;
    }
    do {
        MYSQL_RES* result = mysql_store_result(handle);
        // Statements without rows, such as an INSERT, give a null result here.
        if (result) mysql_free_result(result);
    } while (mysql_next_result(handle) == 0);
    return true;
}

bool AdminConnection::kill(Int64 connectionId) {
    // Large enough: 16 characters of text, at most 20 for the number and the terminator make 37.
    char sql[64];
    std::snprintf(sql, sizeof(sql), "KILL CONNECTION %lld", static_cast<long long>(connectionId));
    return execute(sql);
}

Int64 AdminConnection::queryNumber(const char* sql) {
    if (!mOk) return -1;
    MYSQL* handle = static_cast<MYSQL*>(mHandle);
    if (mysql_query(handle, sql) != 0) return -1;
    Int64 value = -1;
    MYSQL_RES* result = mysql_store_result(handle);
    if (result) {
        MYSQL_ROW row = mysql_fetch_row(result);
        // A NULL column arrives as a null pointer and leaves the -1 in place, so a stored -1 looks
        // the same as no value.
        if (row && row[0]) value = std::atoll(row[0]);
        mysql_free_result(result);
    }
    while (mysql_next_result(handle) == 0) {
        MYSQL_RES* more = mysql_store_result(handle);
        if (more) mysql_free_result(more);
    }
    return value;
}

std::vector<std::string> AdminConnection::queryColumn(const char* sql) {
    std::vector<std::string> values;
    if (!mOk) return values;
    MYSQL* handle = static_cast<MYSQL*>(mHandle);
    if (mysql_query(handle, sql) != 0) {
        std::printf("admin query failed: %s\n", mysql_error(handle));
        return values;
    }
    MYSQL_RES* result = mysql_store_result(handle);
    if (result) {
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            unsigned long* lengths = mysql_fetch_lengths(result);
            // The length keeps zero bytes inside a value. It belongs to the row just fetched, so
            // it is asked for again on each pass.
            values.push_back(row[0] ? std::string(row[0], lengths[0]) : "<NULL>");
        }
        mysql_free_result(result);
    }
    while (mysql_next_result(handle) == 0) {
        MYSQL_RES* more = mysql_store_result(handle);
        if (more) mysql_free_result(more);
    }
    return values;
}

// Each statement must end with the current delimiter as the last thing on a line, because text
// left over at the end of the file is not run. Stops at the first statement for which execute()
// returns false.
bool AdminConnection::runFile(const std::string& path, const std::string& from,
                              const std::string& to) {
    std::ifstream in(path);
    if (!in) return false;
    std::string delimiter = ";";
    std::string statement;
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 10, "DELIMITER ") == 0) {
            delimiter = line.substr(10);
            continue;
        }
        // The search resumes behind the inserted text, so replacing "gs" with "gs_1" does not
        // match its own output forever. An empty search text would match everywhere and is
        // skipped.
        for (size_t at = line.find(from); !from.empty() && at != std::string::npos;
             at = line.find(from, at + to.size())) {
            line.replace(at, from.size(), to);
        }
        statement += line + "\n";
        // Only a delimiter followed by nothing but whitespace ends the text. With "//" set,
        // "SELECT 1; END//" keeps its inner semicolon and goes out as "SELECT 1; END".
        size_t end = statement.rfind(delimiter);
        std::string rest = end == std::string::npos ? "" : statement.substr(end + delimiter.size());
        if (end != std::string::npos && rest.find_first_not_of(" \t\r\n") == std::string::npos) {
            std::string sql = statement.substr(0, end);
            statement.clear();
            // The server rejects an empty query as an error, so a lone delimiter is passed over.
            if (sql.find_first_not_of(" \t\r\n") == std::string::npos) continue;
            if (!execute(sql.c_str())) return false;
        }
    }
    return true;
}

std::string sourcePath(const char* relative) {
    const char* root = std::getenv("GS_SOURCE_DIR");
    std::string base;
    if (root) {
        base = root;
    } else {
        // This file is tests/Engine/Database/support/TestServer.cpp in the source tree.
        base = __FILE__;
        // Each pass drops one path part: the file name, support, Database, Engine, then tests, so
        // "/r/tests/Engine/Database/support/TestServer.cpp" ends as "/r". Moving this source to
        // another depth changes the count.
        for (int up = 0; up < 5; ++up) base = base.substr(0, base.rfind('/'));
    }
    return base + "/" + relative;
}

// With prefix "db" and process 120 the names run db_120_0, db_120_1 and so on. A prefix of up to
// 71 characters always leaves room for both numbers.
std::string uniqueName(const char* prefix) {
    static std::atomic<int> counter{0};
    char name[96];
    std::snprintf(name, sizeof(name), "%s_%d_%d", prefix, static_cast<int>(getpid()),
                  counter.fetch_add(1));
    return name;
}

}  // namespace DBTest
}  // namespace DB
}  // namespace Engine
