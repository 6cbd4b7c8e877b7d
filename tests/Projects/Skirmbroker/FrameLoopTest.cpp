#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Engine/TimerImpl.h"
#include "Projects/Skirmbroker/Skirmbroker.h"
#include "support/Bytes.h"
#include "support/FreePort.h"
#include "support/Peer.h"
#include "support/ScratchDir.h"

namespace {

// A clock the test moves by hand; sleeping moves it forward by the time slept.
struct ClockState {
    Engine::UInt64 now = 1000000;
    Engine::UInt64 slept = 0;
};

class FakeClock : public Engine::TimerImpl {
public:
    explicit FakeClock(ClockState* state) : mState(state) {}
    Engine::UInt64 now() override { return mState->now; }
    void sleep(Engine::UInt64 ms) override {
        mState->now += ms;
        mState->slept += ms;
    }

private:
    ClockState* mState;
};

// Runs the broker in-process from a scratch folder holding its sb.config.
class FrameLoopTest : public testing::Test {
protected:
    void SetUp() override {
        mDir.reset(new ScratchWorkingDir());
        ASSERT_TRUE(mDir->ok());
        mWorldPort = pickFreePort();
        mDir->write("sb.config", "[Main]\nWHHostport = " + std::to_string(mWorldPort) +
                                     "\nSHHostport = " + std::to_string(pickFreePort()) + "\n");
        mBroker.reset(new Skirmbroker(std::unique_ptr<Engine::TimerImpl>(new FakeClock(&mClock))));
        ASSERT_TRUE(mBroker->startup(0, nullptr));
        mStart = mClock.now;
    }

    void TearDown() override {
        mBroker.reset();
        mDir.reset();
    }

    // Drives the loop until `frame` has run, the clock creeping on by 1 ms a pass as a wall
    // clock would; bounded in passes.
    void runTo(Engine::UInt64 frame) {
        for (int pass = 0; pass < 100000 && mBroker->serverFrame() < frame; ++pass) {
            mClock.now += 1;
            mBroker->update();
        }
        ASSERT_EQ(mBroker->serverFrame(), frame);
    }

    ClockState mClock;
    Engine::UInt64 mStart = 0;
    std::unique_ptr<Skirmbroker> mBroker;
    std::unique_ptr<ScratchWorkingDir> mDir;
    int mWorldPort = 0;
};

TEST_F(FrameLoopTest, CatchesUpFourFramesAfterAHundredMillisecondStall) {
    mClock.now = mStart + 100;
    for (int i = 0; i < 4; ++i) mBroker->update();
    EXPECT_EQ(mBroker->serverFrame(), 4u);
    EXPECT_EQ(mClock.slept, 0u);
    // 20 ms behind the slot: no frame; the millisecond until the next one is slept.
    mBroker->update();
    EXPECT_EQ(mBroker->serverFrame(), 4u);
    EXPECT_EQ(mClock.slept, 1u);
    // Inside the slot the loop sleeps until the next frame is due (the lag past 20 ms).
    mClock.now = mStart + 85;
    mClock.slept = 0;
    mBroker->update();
    EXPECT_EQ(mClock.slept, 16u);
    EXPECT_EQ(mBroker->serverFrame(), 4u);
    mClock.now += 1;
    mBroker->update();
    EXPECT_EQ(mBroker->serverFrame(), 5u);
}

TEST_F(FrameLoopTest, ClockGoingBackwardsWaitsAndSaysSo) {
    runTo(3);
    mClock.now = mStart + 3 * 20 - 5;
    mClock.slept = 0;
    testing::internal::CaptureStdout();
    mBroker->update();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[ERROR][Skirmbroker] Time error. Wait..."), std::string::npos);
    EXPECT_EQ(mClock.slept, 25u);
    EXPECT_EQ(mBroker->serverFrame(), 3u);
}

TEST_F(FrameLoopTest, LogsServerTimeEveryFiveHundredFrames) {
    testing::internal::CaptureStdout();
    runTo(1000);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(":500]"), std::string::npos);
    EXPECT_NE(out.find(":1000]"), std::string::npos);
    EXPECT_EQ(out.find(":499]"), std::string::npos);
}

TEST_F(FrameLoopTest, PingsOnTheThreeSecondFramesOnlyWhileAnswered) {
    Peer peer;
    ASSERT_TRUE(peer.connect(mWorldPort));
    ASSERT_TRUE(peer.send(Bytes().u8(1).i32(12)));
    // Give the network threads real time to take the connection and the login over, then
    // run frames until the login is answered, so the connection is registered.
    usleep(300 * 1000);
    std::string answer;
    for (int i = 0; i < 100 && answer.empty(); ++i) {
        mClock.now += 1;
        mBroker->update();
        answer = peer.receive(5);
    }
    ASSERT_EQ(answer, Bytes().u8(1).u8(1).str());
    ASSERT_LT(mBroker->serverFrame(), 150u);

    runTo(149);
    EXPECT_TRUE(peer.quietFor(50));
    runTo(150);
    EXPECT_EQ(peer.receive(), std::string(1, '\0'));
    runTo(300);  // no answer yet: no second ping
    EXPECT_TRUE(peer.quietFor(100));
    ASSERT_TRUE(peer.send(std::string(1, '\0')));
    usleep(1000 * 1000);  // let the answer arrive before the fake clock races ahead
    runTo(449);
    EXPECT_TRUE(peer.quietFor(50));
    runTo(450);
    EXPECT_EQ(peer.receive(), std::string(1, '\0'));
}

}  // namespace
