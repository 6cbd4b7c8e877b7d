#include <gtest/gtest.h>

#include <string>

#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/PrivateGameDatabase.h"

namespace {

// A start-up load whose query fails stops the world program with its reason and status 255
// before it serves clients, instead of going on with an empty set that later saves would
// write over.
TEST(StartupFailureTest, AFailingStartUpLoadExitsWith255) {
    if (!ProgramProcess("Worldhost").isBuilt())
        GTEST_SKIP() << "the Worldhost program is not built";
    if (!WorldPeers::hasDatabase()) GTEST_SKIP() << "GS_MYSQL_HOST and GS_MYSQL_PORT are not set";
    PrivateGameDatabase database;
    ASSERT_TRUE(database.create()) << database.error();
    ASSERT_TRUE(
        database.execute("CREATE OR REPLACE PROCEDURE loadAllGuilds(IN pServerID INT) "
                         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'guild rows unreadable'"));
    WorldPeers peers;
    ASSERT_TRUE(peers.start());
    ScratchDir dir;
    dir.write("tlog.xml", kTlogXml);
    dir.write("wh.config", peers.config("[GameDatabase]\nDatabase = " + database.name() + "\n"));
    WorldhostProcess program(dir);
    ASSERT_TRUE(program.start({}));
    EXPECT_EQ(255, program.waitExit());
    const std::string out = program.output();
    const size_t loading = out.find("Loading guild data...");
    const size_t failed = out.find("Start-up load failed: Loading guild data failed.");
    ASSERT_NE(std::string::npos, loading) << out;
    ASSERT_NE(std::string::npos, failed) << out;
    EXPECT_LT(loading, failed);
    EXPECT_NE(std::string::npos, out.find("Start server failed.", failed)) << out;
    EXPECT_EQ(std::string::npos, out.find("Starting service...")) << out;
}

}  // namespace
