/*
 * Starts the embedded interpreter on the sample scripts, fills a small PlayerSet and shuts the
 * world down, recording the name of each step through the shutdown observer. At the clearPyObjs
 * step the observer also copies the event ids the scripts have recorded, because the interpreter
 * is gone once onShutdown returns. The assertions on both records follow after the world is
 * destroyed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/python.hpp>
#include <cstdlib>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/ScratchDir.h"

namespace bp = boost::python;

namespace {

constexpr Engine::Int32 kPoolSize = 4;

// The world server's shutdown with the interpreter running on the sample scripts (this test
// runs in a process of its own: the interpreter starts once per process).
TEST(ScriptedShutdown, TellsTheScriptsThenReleasesTwinsAndTheInterpreter) {
    const char* source = std::getenv("GS_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "GS_SOURCE_DIR is not set";
    ScratchDir dir;
    const std::string scripts = std::string(source) + "/sample/Worldhost/scripts";
    // The scripts are linked into the scratch folder, which then becomes the working directory;
    // the old one is restored at the end.
    ASSERT_EQ(0, symlink(scripts.c_str(), dir.file("pyscripts").c_str()));
    char oldCwd[4096];
    ASSERT_NE(nullptr, getcwd(oldCwd, sizeof(oldCwd)));
    ASSERT_EQ(0, chdir(dir.path().c_str()));

    std::vector<std::string> steps;
    std::vector<int> eventsAtClear;
    {
        // The inner block destroys the world before the working directory changes back.
        Worldhost app;
        char program[] = "Worldhost";
        char* argv[] = {program, nullptr};
        testing::internal::CaptureStdout();
        const bool started = app.startupPythonEngine(1, argv);
        const std::string startLog = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started) << startLog;
        const std::string starting = "Initializing python engine...";
        const size_t first = startLog.find(starting);
        ASSERT_NE(std::string::npos, first) << startLog;
        EXPECT_EQ(std::string::npos, startLog.find(starting, first + 1)) << "logged once";
        {
            // Python objects may be touched only with the GIL held; the block gives it back before
            // the shutdown starts.
            PythonEngine::GIL gil;
            ASSERT_TRUE(PythonEngine::initPyObjs());
            PlayerSet* players = PlayerSet::getInstance();
            ASSERT_NE(nullptr, players);
            ASSERT_TRUE(players->initPlayers(kPoolSize));
            ASSERT_GE(players->addBlankPlayer(1, "uuid-1", "account-1", "Alice"), 0);
        }
        app.setShutdownObserver([&](const char* step) {
            steps.push_back(step);
            // Every step is recorded, but only this one looks further: the script objects still
            // exist and the players are already cleared.
            if (std::string(step) != "PythonEngine::clearPyObjs") return;
            // Still under the world and interpreter locks here.
            bp::list events(PythonEngine::getSingleton(PythonEngine::SS_Engine).attr("events"));
            for (bp::ssize_t i = 0; i < bp::len(events); ++i) {
                eventsAtClear.push_back(bp::extract<int>(events[i][0])());
            }
            EXPECT_EQ(0, PlayerSet::getInstance()->getUsed());
        });
        app.onShutdown();
        EXPECT_FALSE(PythonEngine::isRunning());
    }
    ASSERT_EQ(0, chdir(oldCwd));

    EXPECT_EQ(std::vector<int>{MSG_SERVER_SHUTDOWN}, eventsAtClear);
    // A fatal check, because steps[1] would be read out of bounds in a shorter list.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ("PythonEngine::invoke(MSG_SERVER_SHUTDOWN)", steps[1]);
    EXPECT_EQ("TLogDestroy", steps.back());
}

}  // namespace

// Full stacks for allocations, so that the interpreter's own leftovers at exit match the
// suppressions of tests/lsan.supp.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
