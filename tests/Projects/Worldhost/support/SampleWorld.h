#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

// Starts the real Worldhost program in dir on the sample tables and scripts, against the
// tests' MariaDB and the peers (started here), and waits for its start-up line. Skips the test
// when Worldhost is not built or no database is set. For a fixture's SetUp.
inline void startSampleWorld(WorldPeers& peers, ScratchDir& dir, ProgramProcess& world,
                             int startMs) {
    if (!ProgramProcess("Worldhost").isBuilt()) GTEST_SKIP() << "Worldhost is not built";
    if (!WorldPeers::hasDatabase()) GTEST_SKIP() << "GS_MYSQL_HOST is not set";
    ASSERT_TRUE(peers.start());
    dir.write("tlog.xml", kTlogXml);
    dir.write("wh.config", peers.config());
    for (const char* folder : {"settings", "pyscripts"}) {
        std::error_code error;
        std::filesystem::create_directory_symlink(sampleFolder(folder), dir.file(folder), error);
        ASSERT_FALSE(error) << folder;
    }
    ASSERT_TRUE(world.start(dir.path()));
    ASSERT_TRUE(world.waitForOutput("Worldhost startup ok", startMs)) << world.output();
}
