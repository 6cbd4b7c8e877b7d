/*
 * Checks the world's shutdown by comparing one trace with an expected list. The fixture hands the
 * world a fake clock and a fake shutdown world, and both the shutdown observer and the fake's
 * saves append to mTrace, so that the order across steps and saves shows. Some tests call
 * onShutdown directly; others enter the main loop through run and raise a signal from the frame
 * observer. The fatal signals are raised in death-test children, which report back by exit status
 * and through a record file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Projects/Worldhost/Worldhost.h"
#include "support/ScratchDir.h"
#include "support/WorldhostProbe.h"

namespace {

// The tests compare this list as a whole, so a release step that is added, dropped or moved has to
// change here too. Its first entry also marks where the saves end in a trace.
const std::vector<std::string> kReleaseOrder = {
    "PlayerSet::clearPlayers",
    "RoleSet::clearRoles",
    "RoleTemplateSet::clearAllTemplates",
    "SkillSet::clearTemplates",
    "TalentSet::clearTemplates",
    "RewardSet::clearAllRewards",
    "DungeonSet::clearAllDungeons",
    "MapSet::clearAllMaps",
    "NpcSet::clearAllTalkNpc",
    "ShopSet::clearAllShops",
    "ServerDefault::shutdown",
    "ChatSystem::stop",
    "ItemSet::clearItems",
    "ItemTemplateSet::clearAllTemplates",
    "ActivityManager::clearActivities",
    "GuildActivityManager::clearActivities",
    "MailSystem::clearMail",
    "DataEye::shutdown",
    "GameDB::shutdown",
    "MailDB::shutdown",
    "GMClient::shutdown",
    "AuthClient::shutdown",
    "PayClient::shutdown",
    "PythonEngine::clearPyObjs",
    "shutdownPythonEngine",
    "TLogDestroy",
};

// A world, a clock and a trace of every shutdown step and save.
class ShutdownTest : public ::testing::Test {
protected:
    // mProbe is bound to mApp, which therefore has to stay declared before it. The start time of 0
    // and the fake clock keep real time out of the frames.
    ShutdownTest() : mProbe(mApp) {
        mWorld.mTrace = &mTrace;
        mApp.setFrameClock(&mClock);
        mApp.setShutdownWorld(&mWorld);
        mApp.setShutdownObserver([this](const char* step) { mTrace.push_back(step); });
        mProbe.setStartTime(0);
    }

    // The steps after the saves.
    std::vector<std::string> releaseSteps() const {
        // When no release step was traced, find gives end() and the result is empty, so a
        // comparison with kReleaseOrder fails.
        auto first = std::find(mTrace.begin(), mTrace.end(), kReleaseOrder.front());
        return std::vector<std::string>(first, mTrace.end());
    }
    bool traced(const std::string& what) const {
        return std::find(mTrace.begin(), mTrace.end(), what) != mTrace.end();
    }

    Worldhost mApp;
    WorldhostProbe mProbe;
    FakeClock mClock;
    FakeShutdownWorld mWorld;
    std::vector<std::string> mTrace;
};

TEST_F(ShutdownTest, OrderlyStopSavesPlayersGuildsAndRanksThenReleasesInOrder) {
    // 31 players (index 3 missing, 1 and 30 on line), three guild slots (one empty guild,
    // one free slot), three arena ranks.
    for (Engine::Int32 i = 0; i < 31; ++i) mWorld.mPlayers.push_back({i, i != 3, -1});
    mWorld.mPlayers[1].mClientID = 101;
    mWorld.mPlayers[30].mClientID = 130;
    mWorld.mGuilds = {{5, 2}, {6, 0}, {7, -1}};
    mWorld.mArenaMaxRank = 3;
    mProbe.setLoadedArena(true);

    mApp.onShutdown();

    std::vector<std::string> expected = {"Server::shutdown"};
    // A player on line gets his notice and goes offline before his own save. The missing index 3
    // is not saved but still counts: the pause comes after index 29, the 30th entry, although only
    // 29 players have been saved by then.
    for (Engine::Int32 i = 0; i < 31; ++i) {
        if (i == 1 || i == 30) {
            expected.push_back("notice " + std::to_string(100 + i));
            expected.push_back("offline " + std::to_string(i));
        }
        if (i != 3) expected.push_back("save " + std::to_string(i));
        if (i + 1 == 30) expected.push_back("drain");  // after the 30th counted entry
    }
    // Only guild 5 is saved: guild 6 has no members and the slot of 7 is free.
    expected.push_back("guild 5");
    expected.insert(expected.end(), {"arena 0", "arena 1", "arena 2"});
    expected.insert(expected.end(), kReleaseOrder.begin(), kReleaseOrder.end());
    EXPECT_EQ(expected, mTrace);
}

TEST_F(ShutdownTest, GuildsShareTheCounterOfTheDrainPause) {
    for (Engine::Int32 i = 0; i < 29; ++i) mWorld.mPlayers.push_back({i, true, -1});
    for (Engine::Int32 slot = 0; slot < 32; ++slot) mWorld.mGuilds.push_back({slot, 1});
    // With 29 players, guild 0 is entry 30 and guild 30 is entry 60; the last guild, 31, is entry
    // 61 and brings no third pause.
    mApp.onShutdown();
    // Entry 30 is the first guild, entry 60 the 31st.
    const auto firstDrain = std::find(mTrace.begin(), mTrace.end(), "drain");
    ASSERT_NE(mTrace.end(), firstDrain);
    EXPECT_EQ("guild 0", *(firstDrain - 1));
    EXPECT_EQ(2, std::count(mTrace.begin(), mTrace.end(), "drain"));
    EXPECT_EQ("guild 30", *(std::find(firstDrain + 1, mTrace.end(), "drain") - 1));
    EXPECT_FALSE(traced("arena 0"));  // the arena preload never ended
}

TEST_F(ShutdownTest, AfterAFailedStartupShutdownIsHarmless) {
    Worldhost fresh;
    std::vector<std::string> steps;
    fresh.setShutdownObserver([&steps](const char* step) { steps.push_back(step); });
    fresh.onShutdown();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ("Server::shutdown", steps.front());
    // Nothing stands between the first step and the releases: a world that never started has
    // nothing to save.
    EXPECT_EQ(std::vector<std::string>(steps.begin() + 1, steps.end()), kReleaseOrder);
}

TEST_F(ShutdownTest, StopSignalEndsTheLoopAfterTheFrameUnderWay) {
    mWorld.mPlayers = {{0, true, 7}};
    Worldhost::installSignalHandlers();
    std::vector<Engine::Int32> calls;
    mApp.setFrameObserver([this, &calls](Engine::Int32 number, const char*) {
        calls.push_back(number);
        // Raised at step 5 of frame 2. The rest of that frame still runs, which gives 42 calls in
        // two frames of 21 steps, the last one numbered 21.
        if (mProbe.serverFrame() == 2 && number == 5) raise(Worldhost::kStopSignal);
        // The fake clock moves only here, by one for each observed step.
        ++mClock.mNow;
    });
    mClock.mNow = 100;
    mApp.run();
    EXPECT_EQ(2u, mProbe.serverFrame());
    ASSERT_EQ(42u, calls.size());
    EXPECT_EQ(21, calls.back());
    EXPECT_TRUE(mApp.isNormalExit());
    EXPECT_TRUE(traced("notice 7"));
    EXPECT_TRUE(traced("save 0"));
    EXPECT_EQ(kReleaseOrder, releaseSteps());
}

TEST_F(ShutdownTest, BrokenPipeIsIgnored) {
    Worldhost::installSignalHandlers();
    // The default action of SIGPIPE would end the test process here.
    raise(SIGPIPE);
    EXPECT_TRUE(mApp.isNormalExit());
}

// A fake core-dump tool first on PATH that writes its arguments to GS_CORE_RECORD.
class FatalSignalTest : public ShutdownTest {
protected:
    void SetUp() override {
        // In this style the child starts the test program anew and runs the test up to its
        // death-test statement, SetUp included.
        testing::FLAGS_gtest_death_test_style = "threadsafe";
        // A death-test child runs SetUp again: it keeps the tool and record of its parent.
        if (getenv("GS_CORE_RECORD") != nullptr) return;
        mDir.emplace();
        const std::string tool =
            mDir->write("gcore", "#!/bin/sh\necho \"$@\" >> \"$GS_CORE_RECORD\"\n");
        // The tool is found by name through PATH, so it needs the execute bit.
        ASSERT_EQ(0, chmod(tool.c_str(), 0755));
        const char* path = getenv("PATH");
        ASSERT_EQ(0, setenv("PATH", (mDir->path() + ":" + (path ? path : "")).c_str(), 1));
        ASSERT_EQ(0, setenv("GS_CORE_RECORD", mDir->file("record").c_str(), 1));
        mOldPath = path ? path : "";
    }
    // Without the unset, the next test's SetUp would take itself for a death-test child and make
    // no folder.
    void TearDown() override {
        unsetenv("GS_CORE_RECORD");
        setenv("PATH", mOldPath.c_str(), 1);
    }

    std::string mOldPath;

    // Made by the parent only: a death-test child leaves by exit(), which would leave its
    // own folder behind.
    std::optional<ScratchDir> mDir;
};

// Child body: a fatal signal in frame 2 ends the run without saving; exit status tells.
int runUntilFatalSignal(Worldhost& app, WorldhostProbe& probe, FakeClock& clock,
                        std::vector<std::string>& trace, int signo) {
    // Returns 0 only when the exit was not normal, player 0 was not saved, the releases ran to the
    // last step and the loop ended in frame 2; otherwise 3. The parent sees nothing but this
    // status, since the trace lives in the child.
    Worldhost::installSignalHandlers();
    app.setFrameObserver([&](Engine::Int32 number, const char*) {
        if (probe.serverFrame() == 2 && number == 1) raise(signo);
        ++clock.mNow;
    });
    clock.mNow = 100;
    app.run();
    const bool saved = std::find(trace.begin(), trace.end(), "save 0") != trace.end();
    const bool released = !trace.empty() && trace.back() == "TLogDestroy";
    if (app.isNormalExit() || saved || !released || probe.serverFrame() != 2) return 3;
    return 0;
}

TEST_F(FatalSignalTest, FatalSignalStopsWithoutSavingAndTakesOneCoreDump) {
    mWorld.mPlayers = {{0, true, 7}};
    for (int signo : {SIGSEGV, SIGABRT, SIGFPE}) {
        SCOPED_TRACE(signo);
        // Each signal gets a child of its own, so the crash state of one does not reach the next.
        EXPECT_EXIT(exit(runUntilFatalSignal(mApp, mProbe, mClock, mTrace, signo)),
                    ::testing::ExitedWithCode(0), "");
    }
    const std::string record = mDir->read("record");
    // Date and time parts may have a single digit. The tool appends one line per call, so three
    // children must leave exactly three matches.
    const std::regex line("-o CoreDump_\\d{4}-\\d{1,2}-\\d{1,2}_\\d{1,2}-\\d{1,2}-\\d{1,2} \\d+\n");
    const auto begin = std::sregex_iterator(record.begin(), record.end(), line);
    EXPECT_EQ(3, std::distance(begin, std::sregex_iterator())) << record;
}

TEST_F(FatalSignalTest, SecondFatalSignalExitsWithOne) {
    EXPECT_EXIT(
        {
            Worldhost::installSignalHandlers();
            raise(SIGFPE);
            raise(SIGSEGV);
            exit(0);
        },
        ::testing::ExitedWithCode(Worldhost::kSecondCrashExitCode), "");
    EXPECT_NE(std::string::npos, mDir->read("record").find("-o CoreDump_"));
}

}  // namespace
