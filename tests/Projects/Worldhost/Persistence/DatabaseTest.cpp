/*
 * Checks that the database layers connect, report their progress on standard output and stop,
 * against a real MariaDB server, and that a GameDB which was never started still answers. The
 * fixture reads the server's address from the environment before each of its tests and skips the
 * test when that is incomplete. The connecting tests capture standard output before the first
 * startup and read it back after the last shutdown, so the log lines of the whole run can be
 * searched. The last test stands outside the fixture and runs without a server.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Persistence/MailDB.h"
#include "Projects/Worldhost/Social/ActiveKeyManager.h"

namespace {

// The MariaDB server of the tests, from GS_MYSQL_HOST, GS_MYSQL_PORT, GS_MYSQL_USER and
// GS_MYSQL_PASSWORD, with the shared read-only test database.
struct Server {
    std::string mHost;
    std::string mUser;
    std::string mPassword;
    Engine::Int32 mPort = 0;

    // Host, port and user are required; a missing password counts as an empty one. The fields are
    // filled only once the required three are present, so a false return leaves them as they were.
    bool load() {
        const char* host = std::getenv("GS_MYSQL_HOST");
        const char* port = std::getenv("GS_MYSQL_PORT");
        const char* user = std::getenv("GS_MYSQL_USER");
        const char* password = std::getenv("GS_MYSQL_PASSWORD");
        if (host == nullptr || port == nullptr || user == nullptr) return false;
        mHost = host;
        mPort = std::atoi(port);
        mUser = user;
        mPassword = password ? password : "";
        return true;
    }
};

constexpr const char* kDatabase = "gs_test";

class DatabaseLayerTest : public ::testing::Test {
protected:
    // A skip raised here also keeps the test body from running, so the bodies can rely on a filled
    // mServer.
    void SetUp() override {
        if (!mServer.load())
            GTEST_SKIP() << "GS_MYSQL_HOST, GS_MYSQL_PORT, GS_MYSQL_USER are not set";
    }
    Server mServer;
};

TEST_F(DatabaseLayerTest, GameAndMailDatabasesStartAndStop) {
    testing::internal::CaptureStdout();
    GameDB game;
    MailDB mail;
    ASSERT_TRUE(game.startup(1, 2, mServer.mHost.c_str(), mServer.mUser.c_str(),
                             mServer.mPassword.c_str(), kDatabase, mServer.mPort));
    ASSERT_TRUE(mail.startup(1, 1, mServer.mHost.c_str(), mServer.mUser.c_str(),
                             mServer.mPassword.c_str(), kDatabase, mServer.mPort));
    game.update();
    mail.update();
    // The expected workers match the remainder by the 2 given to startup: 7 % 2 = 1 and 8 % 2 = 0.
    EXPECT_EQ(1, game.getWorkerID(7));
    EXPECT_EQ(0, game.getWorkerID(8));
    game.shutdown();
    mail.shutdown();
    EXPECT_FALSE(game.isStarted());
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* line : {"Connecting to game database...", "Connected to game database.",
                             "Connecting to mail database...", "Connected to mail database."}) {
        // Only the presence of each line is checked, not the order.
        EXPECT_NE(std::string::npos, out.find(line)) << line;
    }
}

TEST_F(DatabaseLayerTest, WrongPasswordFailsWithoutTheConnectedLine) {
    testing::internal::CaptureStdout();
    GameDB game;
    ActiveKeyManager keys;
    // The suffix makes this differ from the real password even when that is empty, and gives the
    // last check a distinctive text to search for.
    const std::string wrong = mServer.mPassword + "-wrong";
    EXPECT_FALSE(game.startup(1, 1, mServer.mHost.c_str(), mServer.mUser.c_str(), wrong.c_str(),
                              kDatabase, mServer.mPort));
    EXPECT_FALSE(keys.startup(1, 1, mServer.mHost.c_str(), mServer.mUser.c_str(), wrong.c_str(),
                              kDatabase, mServer.mPort));
    // Stopping what never started is harmless.
    game.update();
    game.shutdown();
    keys.shutdown();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Connecting to game database..."));
    EXPECT_EQ(std::string::npos, out.find("Connected to game database."));
    EXPECT_NE(std::string::npos, out.find("Connecting to activekey database..."));
    EXPECT_EQ(std::string::npos, out.find("Connected to activekey database."));
    // The password must not show up in the output, even when the connection is refused.
    EXPECT_EQ(std::string::npos, out.find(wrong));
}

TEST(GameDB, WorkerOfAHashWithoutWorkersIsZero) {
    GameDB game;
    EXPECT_EQ(0, game.getWorkerID(12345));
    GameDB::OfflinePlayerInfo info;
    EXPECT_FALSE(game.hasLoadOfflinePlayerResult(info));
}

}  // namespace
