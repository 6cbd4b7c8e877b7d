#pragma once

#include <memory>
#include <string>

#include "support/TestServer.h"

// A game database of its own for one test, made from the project's game schema and dropped
// again at the end, so that test processes never see each other's rows. Test thread only.
class PrivateGameDatabase {
public:
    PrivateGameDatabase() = default;
    ~PrivateGameDatabase();
    PrivateGameDatabase(const PrivateGameDatabase&) = delete;
    PrivateGameDatabase& operator=(const PrivateGameDatabase&) = delete;

    // False (with the reason in error()) when the server is unreachable or the schema does
    // not load; skipped() tells whether the environment names no server at all.
    bool create();
    bool skipped() const { return mSkipped; }
    const std::string& error() const { return mError; }

    const Engine::DB::DBTest::TestServer& server() const { return mServer; }
    const std::string& name() const { return mName; }
    Engine::DB::DBTest::AdminConnection& admin() { return *mAdmin; }

    // Runs one statement in the private database.
    bool execute(const std::string& sql);
    // The first column of the first row of a query, as a number; -1 without a row.
    Engine::Int64 number(const std::string& sql);

private:
    Engine::DB::DBTest::TestServer mServer;
    std::unique_ptr<Engine::DB::DBTest::AdminConnection> mAdmin;
    std::string mName;
    std::string mError;
    bool mSkipped = false;
};
