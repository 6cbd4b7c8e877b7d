/*
 * Runs the built world program against private peers and a copy of the sample scripts in which one
 * system module has been replaced, then reads its exit status and output. It needs the built
 * program, GS_SOURCE_DIR and a database, and skips when one of them is absent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"

namespace {

// A script singleton that does not load stops the world program with its reason and status
// 255 before it serves anybody, instead of running with every script event dropped.
TEST(ScriptStartupTest, ASingletonThatDoesNotLoadExitsWith255) {
    if (!ProgramProcess("Worldhost").isBuilt())
        GTEST_SKIP() << "the Worldhost program is not built";
    const char* source = std::getenv("GS_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "GS_SOURCE_DIR is not set";
    if (!WorldPeers::hasDatabase()) GTEST_SKIP() << "GS_MYSQL_HOST and GS_MYSQL_PORT are not set";
    struct Case {
        const char* module;
        const char* line;
    };
    // Three ways to fail: an exception, an exit raised during import, and a module that loads but
    // lacks its Instance.
    const Case cases[] = {
        {"raise RuntimeError('titles are broken')\n", "titles are broken"},
        {"import sys\nsys.exit(3)\n", "SystemExit"},
        {"class TitleSys(object):\n    pass\n", "Script module titlesys has no Instance."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WorldPeers peers;
        ASSERT_TRUE(peers.start());
        ScratchDir dir;
        dir.write("tlog.xml", kTlogXml);
        dir.write("wh.config", peers.config(""));
        std::filesystem::copy(std::string(source) + "/sample/Worldhost/scripts",
                              dir.file("pyscripts"),
                              std::filesystem::copy_options::recursive);
        // Written after the copy, so that it replaces the sample's module.
        dir.write("pyscripts/systems/titlesys.py", c.module);
        WorldhostProcess program(dir);
        ASSERT_TRUE(program.start({}));
        EXPECT_EQ(255, program.waitExit());
        const std::string out = program.output();
        // The position of the reason is kept so that the failure message is accepted only after
        // it; a start message anywhere fails the case.
        const size_t reason = out.find(c.line);
        ASSERT_NE(std::string::npos, reason) << out;
        EXPECT_NE(std::string::npos, out.find("Start server failed.", reason)) << out;
        EXPECT_EQ(std::string::npos, out.find("Starting service...")) << out;
    }
}

}  // namespace
