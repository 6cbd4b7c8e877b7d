#pragma once

#include <sys/types.h>

#include <string>

#include "support/TestServer.h"

// A MariaDB server of the test's own on 127.0.0.1, in a data folder of its own, that the test
// can stop and start again (same port, same data). It runs without privilege checks, so any
// user name reaches it over TCP. Every wait is bounded; the server ends with the test process
// (even one that aborts) and is stopped by its own pid. Test thread only.
class PrivateMariaDB {
public:
    PrivateMariaDB() = default;
    ~PrivateMariaDB();
    PrivateMariaDB(const PrivateMariaDB&) = delete;
    PrivateMariaDB& operator=(const PrivateMariaDB&) = delete;

    // Makes the data folder below `folder` and starts the server; false (reason in error())
    // when the server programs are missing or it does not answer within a minute.
    bool create(const std::string& folder);
    // Stops the server (SIGTERM, then SIGKILL after a minute) and waits for it to exit.
    bool stop();
    // Starts it again on the same port and data; true once it answers.
    bool start();

    bool available() const { return mAvailable; }
    const std::string& error() const { return mError; }
    // The server's address with a user name and password that it accepts.
    const Engine::DB::DBTest::TestServer& server() const { return mServer; }

private:
    bool waitForAnswer();

    Engine::DB::DBTest::TestServer mServer;
    std::string mFolder;
    std::string mError;
    pid_t mPid = -1;
    bool mAvailable = false;
};
