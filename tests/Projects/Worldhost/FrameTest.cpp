/*
 * Drives Worldhost::update() with a hand-moved clock and checks when a frame runs, how long a pass
 * sleeps and what it logs. The fixture sets the start time to kStart, so tests work in elapsed
 * milliseconds; in the expected values, lag is that elapsed time less 20 ms per frame already
 * counted. updateAt() places the clock for a single pass, while runUntil() lets many passes carry
 * it forward. Observers see the numbered calls inside a frame, and two tests move the clock from
 * there to imitate a slow frame.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Projects/Worldhost/Worldhost.h"
#include "support/WorldhostProbe.h"

namespace {

class FrameTest : public ::testing::Test {
protected:
    // mProbe is built on mApp, so mApp has to stay declared before it. The clock and the observer
    // are hooked up in the body, once all members exist.
    FrameTest() : mProbe(mApp) {
        mClock.mProbe = &mProbe;
        mApp.setFrameClock(&mClock);
        mApp.setFrameObserver([this](Engine::Int32 number, const char*) {
            // Call 1 happens once per frame, so counting it alone counts frames rather than calls.
            if (number == 1) ++mFramesSeen;
        });
    }

    // One update() at elapsed ms; returns the sleep it made (0 for none).
    Engine::UInt64 updateAt(Engine::UInt64 elapsed) {
        mClock.mNow = kStart + elapsed;
        // Cleared so that back() can only come from this pass; otherwise a pass that ran a frame
        // would return an earlier sleep instead of 0.
        mClock.mSleeps.clear();
        EXPECT_TRUE(mApp.update());
        return mClock.mSleeps.empty() ? 0 : mClock.mSleeps.back();
    }

    // Calls update() as run() would, with the clock moving by the time slept, or by 1 ms
    // when a pass neither ran a frame nor slept, until elapsed reaches endMs.
    void runUntil(Engine::UInt64 endMs) {
        // The guard ends the loop even if the clock stops advancing.
        for (int guard = 0; guard < 1000000 && mClock.mNow < kStart + endMs; ++guard) {
            const Engine::UInt64 frame = mProbe.serverFrame();
            const size_t sleeps = mClock.mSleeps.size();
            mApp.update();
            // A pass that ran a frame gets no extra millisecond, so a backlog shrinks by 20 ms per
            // frame while the clock stands still.
            if (frame == mProbe.serverFrame() && sleeps == mClock.mSleeps.size()) ++mClock.mNow;
        }
    }

    // Each match is cut to start at the needle, which drops the log prefix and lets tests compare
    // exact text.
    static std::vector<std::string> linesWith(const std::string& text, const char* needle) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (line.find(needle) != std::string::npos)
                lines.push_back(line.substr(line.find(needle)));
        }
        return lines;
    }

    // Well above zero, so the unsigned clock can be set before the start (kStart - 10) without
    // wrapping.
    static constexpr Engine::UInt64 kStart = 1000000;

    Worldhost mApp;
    WorldhostProbe mProbe;
    FakeClock mClock;
    int mFramesSeen = 0;

    void SetUp() override { mProbe.setStartTime(kStart); }
};

TEST_F(FrameTest, SleepsUntilTheFrameIsDueThenRunsIt) {
    // A frame is due once the lag passes 20 ms: the sleep reaches that millisecond.
    EXPECT_EQ(6u, updateAt(15));
    EXPECT_EQ(0u, mProbe.serverFrame());
    EXPECT_EQ(0u, updateAt(21));
    EXPECT_EQ(1u, mProbe.serverFrame());
    EXPECT_EQ(20u, updateAt(21));  // lag 1 after frame 1
    // Lag is 41 - 20 = 21 ms, past the threshold again.
    EXPECT_EQ(0u, updateAt(41));
    EXPECT_EQ(2u, mProbe.serverFrame());
    EXPECT_EQ(2, mFramesSeen);
    EXPECT_TRUE(mClock.mSleptUnlocked);
}

TEST_F(FrameTest, CatchesUpBackToBackWithoutSkippingFrames) {
    // Lag before these passes is 100, 80, 60 and 40 ms, each over 20, so four frames run at one
    // clock reading.
    for (Engine::UInt64 frame = 1; frame <= 4; ++frame) {
        EXPECT_EQ(0u, updateAt(100));
        EXPECT_EQ(frame, mProbe.serverFrame());
    }
    // Lag exactly 20: no frame; the one millisecond until the next is slept, not polled.
    EXPECT_EQ(1u, updateAt(100));
    EXPECT_EQ(4u, mProbe.serverFrame());
    EXPECT_EQ(0u, updateAt(101));
    EXPECT_EQ(5u, mProbe.serverFrame());
}

TEST_F(FrameTest, ClockSetBackLogsTimeErrorAndWaits) {
    mProbe.setServerFrame(50);
    // Frame 50 corresponds to 1000 ms, so lag is 0 and 21 ms remain until the next frame is due.
    EXPECT_EQ(21u, updateAt(1000));
    testing::internal::CaptureStdout();
    // The clock is now 1000 ms behind frame 50, and the wait is that gap plus 20 ms.
    EXPECT_EQ(1020u, updateAt(0));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, linesWith(out, "Time error. Wait...").size());
    EXPECT_NE(std::string::npos, out.find("[ERROR]"));
    EXPECT_EQ(50u, mProbe.serverFrame());

    // Before the start itself: still a wait, never a frame.
    mClock.mNow = kStart - 10;
    mClock.mSleeps.clear();
    mApp.update();
    ASSERT_EQ(1u, mClock.mSleeps.size());
    // The gap is 1010 ms here, again plus 20.
    EXPECT_EQ(1030u, mClock.mSleeps[0]);
    EXPECT_EQ(50u, mProbe.serverFrame());
}

TEST_F(FrameTest, MakesTheTwentyOneCallsInOrderUnderBothLocks) {
    struct Seen {
        Engine::Int32 mNumber;
        std::string mName;
        bool mClients;
        bool mWorld;
        bool mDebug;
    };
    std::vector<Seen> seen;
    // Replaces the constructor's observer, so mFramesSeen stays 0 in this test.
    mApp.setFrameObserver([this, &seen](Engine::Int32 number, const char* name) {
        seen.push_back({number, name, mProbe.clientsLocked(), mProbe.worldLocked(),
                        mProbe.debugClientsLocked()});
    });
    updateAt(21);
    const char* const expected[] = {
        "processReloadConfig",
        "AuthClient::update",
        "PayClient::update",
        "GameDB::update",
        "MailDB::update",
        "processDB_LoadOfflinePlayer",
        "processDB_LoadMailInfo",
        "processWaiting",
        "processPvPQueue",
        "processPvEQueue",
        "processTimeEvent",
        "processPay",
        "processAuth",
        "processChat",
        "processClientProtocols",
        "processDebugClientProtocols",
        "processLoadPlayerForPython",
        "processActiveKey",
        "processInvitation",
        "HttpQueue::update",
        "Skirmbroker::update",
    };
    // Must stop the test on a mismatch: the loop indexes expected by the size of seen.
    ASSERT_EQ(21u, seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(static_cast<Engine::Int32>(i + 1), seen[i].mNumber);
        EXPECT_EQ(expected[i], seen[i].mName);
        EXPECT_TRUE(seen[i].mClients);
        EXPECT_TRUE(seen[i].mWorld);
        EXPECT_FALSE(seen[i].mDebug);
    }
    EXPECT_FALSE(mProbe.clientsLocked());
    EXPECT_FALSE(mProbe.worldLocked());
}

TEST_F(FrameTest, GMWorkWaitsForTheFrameToRelease) {
    // The GM thread's bracket is the world lock: taken between frames, it holds frames off.
    mApp.lockPythonEngine();
    EXPECT_TRUE(mProbe.worldLocked());
    mApp.unlockPythonEngine();
    EXPECT_FALSE(mProbe.worldLocked());
    // The bracket is closed before this pass, because the frame takes the world lock itself.
    updateAt(21);
    EXPECT_EQ(1u, mProbe.serverFrame());
}

TEST_F(FrameTest, LostTimeLinesOnlyWhenTheBacklogMovesBy300Ms) {
    const Engine::UInt64 stallFrame = 10;
    mApp.setFrameObserver([this, stallFrame](Engine::Int32 number, const char*) {
        if (number == 21 && mProbe.serverFrame() == stallFrame) mClock.mNow += 500;
    });
    testing::internal::CaptureStdout();
    runUntil(4000);
    const std::vector<std::string> lines =
        linesWith(testing::internal::GetCapturedStdout(), "Lost time:");
    ASSERT_EQ(2u, lines.size());
    // The frame starts at 21 ms of lag, the stall raises it to 521 and counting the frame takes
    // off 20. The remaining 501 ms are 481 past the 20 ms threshold, shown as 0.48.
    EXPECT_EQ("Lost time: 0.48 s(+0.48)", lines[0]);
    EXPECT_EQ("Lost time: 0.00 s(-0.48)", lines[1]);
    // Every frame was run: none is skipped to catch up.
    EXPECT_GE(mProbe.serverFrame(), (4000u - 20) / 20);
}

TEST_F(FrameTest, SmallDriftLogsNothing) {
    mApp.setFrameObserver([this](Engine::Int32 number, const char*) {
        // A 250 ms stall stays under the 300 ms limit, and about 13 frames work it off, long
        // before the next multiple of 50, so the stalls do not add up.
        if (number == 21 && mProbe.serverFrame() % 50 == 0) mClock.mNow += 250;
    });
    testing::internal::CaptureStdout();
    runUntil(3000);
    EXPECT_TRUE(linesWith(testing::internal::GetCapturedStdout(), "Lost time:").empty());
}

}  // namespace
