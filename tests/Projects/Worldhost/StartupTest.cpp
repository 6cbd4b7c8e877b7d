#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Projects/Worldhost/Worldhost.h"
#include "support/WorldhostProbe.h"

namespace {

class StartupWaitTest : public ::testing::Test {
protected:
    StartupWaitTest() : mProbe(mApp) { mApp.setFrameClock(&mClock); }

    Worldhost mApp;
    WorldhostProbe mProbe;
    FakeClock mClock;
};

TEST_F(StartupWaitTest, WaitsForTheNextWholeMinuteUnlessToldNotTo) {
    struct Case {
        Engine::Int32 mNoWaitTime;
        int mSecond;
        std::vector<Engine::UInt64> mSleeps;
    };
    const Case cases[] = {
        {0, 0, {}}, {0, 45, {15000}}, {0, 1, {59000}}, {0, 59, {1000}}, {1, 45, {}}, {1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mNoWaitTime) + " at second " + std::to_string(c.mSecond));
        mClock.mSleeps.clear();
        testing::internal::CaptureStdout();
        mProbe.waitForWholeMinute(c.mNoWaitTime, c.mSecond);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.mSleeps, mClock.mSleeps);
        EXPECT_EQ(!c.mSleeps.empty(), out.find("Wait time...") != std::string::npos) << out;
    }
}

TEST_F(StartupWaitTest, APreloadThatNeverFinishesGivesUpAfterItsBound) {
    int polls = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mProbe.waitForLoad("guild data", [&polls] {
        ++polls;
        return true;
    }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Loading guild data took longer than")) << out;
    // One 1 ms sleep per poll until the bound, by the injected clock.
    EXPECT_EQ(Worldhost::kPreloadWaitMs, mClock.mNow);
    EXPECT_EQ(static_cast<int>(Worldhost::kPreloadWaitMs) + 1, polls);
}

TEST_F(StartupWaitTest, APreloadThatFinishesEndsTheWaitAtOnce) {
    int polls = 0;
    EXPECT_TRUE(mProbe.waitForLoad("arena data", [&polls] { return ++polls < 4; }));
    EXPECT_EQ(4, polls);
    EXPECT_EQ(3u, mClock.mSleeps.size());
}

}  // namespace
