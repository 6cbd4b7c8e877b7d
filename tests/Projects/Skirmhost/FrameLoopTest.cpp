#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Engine/TimerImpl.h"
#include "Projects/Skirmhost/Combat/BattleSystemConfig.h"
#include "Projects/Skirmhost/Game.h"
#include "Projects/Skirmhost/GameSet.h"
#include "Projects/Skirmhost/Skirmhost.h"
#include "support/BattleTestKit.h"
#include "support/ScratchDir.h"

// The battle server's frame loop on a clock that the test moves; no broker, no listener.

namespace {

class HeldClock : public Engine::TimerImpl {
public:
    explicit HeldClock(Engine::UInt64 t) : mNow(t) {}
    Engine::UInt64 now() override { return mNow.load(); }
    void sleep(Engine::UInt64) override {}
    void advance(Engine::Int64 ms) { mNow += static_cast<Engine::UInt64>(ms); }

private:
    std::atomic<Engine::UInt64> mNow;
};

class FrameLoopTest : public ::testing::Test {
protected:
    FrameLoopTest()
        : mClock(new HeldClock(1700000000000ull)),
          mHost(std::unique_ptr<Engine::TimerImpl>(mClock)) {}

    void SetUp() override {
        // Walk speed of class 1: 2 x 2.5 = 5 map units per second.
        const std::string path = mDir.write("battleConfig.txt", "Name\tValue\nu\t0\nmonk\t2.5\n");
        ASSERT_TRUE(mConfig.loadConfig(path.c_str()));
        ASSERT_TRUE(mHost.startPools(2, 4));
        mHost.resetFrameClock();
        const std::string data =
            kit::bytes(kit::game(987654, 0, {{kit::player("walker", 0, {kit::role(1, 100)})}}));
        ASSERT_EQ(
            0, GameSet::getInstance()->addGame(1, 1, data.data(), static_cast<int>(data.size())));
        mGame = GameSet::getInstance()->getGame(0);
        mGame->gameStart();
    }

    // Runs passes until the frame count has caught up with the clock (bounded).
    void catchUp(int maxPasses = 1000) {
        for (int pass = 0; pass < maxPasses; ++pass) {
            const Engine::UInt64 before = mHost.getCurServerFrame();
            mHost.update();
            if (mHost.getCurServerFrame() == before) return;
        }
        FAIL() << "the loop never caught up";
    }
    float walkerX() {
        Player* p = mGame->getPlayerByUUID("walker");
        return mGame->getActor(p->getCurActor())->getPosition().mX;
    }

    ScratchDir mDir;
    HeldClock* mClock;  // owned by mHost
    Skirmhost mHost;
    BattleSystemConfig mConfig;  // made after the host's own: this one is the instance
    Game* mGame = nullptr;
};

TEST_F(FrameLoopTest, CatchUpFramesAdvanceBattlesByWallTimeOnly) {
    mClock->advance(20);
    catchUp();  // the hero's first frame makes it idle, ready to walk
    mGame->playerMoveTo("walker", Vector2(), Vector2(1000.0f, 0.0f));
    mClock->advance(20);
    catchUp();
    ASSERT_EQ(2u, mHost.getCurServerFrame());
    const float start = walkerX();
    EXPECT_NEAR(0.1f, start, 1e-4f);  // one frame of 20 ms at 5 units/s

    mClock->advance(1000);  // a stall of one second
    catchUp();
    EXPECT_EQ(52u, mHost.getCurServerFrame());
    EXPECT_NEAR(start + 5.0f, walkerX(), 1e-3f);
    EXPECT_EQ(static_cast<Engine::Int64>(1700000000000ull + 1040), BattleGame::Tools::curTime());
}

TEST_F(FrameLoopTest, ClockStepsBackAreWaitedOut) {
    mClock->advance(100);
    catchUp();
    const Engine::UInt64 frames = mHost.getCurServerFrame();
    mClock->advance(-500);
    testing::internal::CaptureStdout();
    mHost.update();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("Time error. Wait..."));
    EXPECT_EQ(frames, mHost.getCurServerFrame());
}

TEST_F(FrameLoopTest, PlayingBattleWithoutLoadedPlayersEndsAfterTheIdleTime) {
    // The default idle time is 300000 ms from start-up; the battle then reports its end.
    mClock->advance(300000 - 40);
    catchUp(20000);
    EXPECT_EQ(Game::S_Play, mGame->getStatus());
    mClock->advance(60);
    testing::internal::CaptureStdout();
    catchUp();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Game::S_Finished, mGame->getStatus());
    EXPECT_NE(std::string::npos, log.find("Game 1 finished."));
}

TEST(PerSecondStepTest, EveryBattleSyncsOnceASecondOnItsOwnFrame) {
    // More battles than frames in a second: some frames carry two battles' steps.
    constexpr int kBattles = 60;
    constexpr int kSeconds = 3;
    auto* clock = new HeldClock(1700000000000ull);
    Skirmhost host{std::unique_ptr<Engine::TimerImpl>(clock)};
    ASSERT_TRUE(host.startPools(kBattles, 4));
    host.resetFrameClock();
    kit::RecordingOutbox outbox;
    for (int b = 0; b < kBattles; ++b) {
        const std::string data = kit::bytes(
            kit::game(987654, 0, {{kit::player("p" + std::to_string(b), 0, {kit::role(1, 100)})}}));
        ASSERT_EQ(
            b, GameSet::getInstance()->addGame(1, b, data.data(), static_cast<int>(data.size())));
        GameSet::getInstance()->getGame(b)->gameStart();
    }
    std::map<int, std::vector<Engine::UInt64>> framesOf;  // battle -> frames of its syncs
    size_t mostInOneFrame = 0;
    for (int pass = 0; pass < kSeconds * Skirmhost::kFramesPerSecond; ++pass) {
        clock->advance(Skirmhost::kFrameMs);
        host.update();
        ASSERT_EQ(static_cast<Engine::UInt64>(pass + 1), host.getCurServerFrame());
        mostInOneFrame = std::max(mostInOneFrame, outbox.syncs.size());
        for (const auto& sync : outbox.syncs) {
            framesOf[sync.first - 1000].push_back(host.getCurServerFrame());
        }
        outbox.syncs.clear();
    }
    EXPECT_LE(mostInOneFrame, 2u);  // spread over the second, not all on one frame
    ASSERT_EQ(static_cast<size_t>(kBattles), framesOf.size());
    for (const auto& battle : framesOf) {
        SCOPED_TRACE("battle " + std::to_string(battle.first));
        ASSERT_EQ(static_cast<size_t>(kSeconds), battle.second.size());
        for (size_t i = 1; i < battle.second.size(); ++i) {
            EXPECT_EQ(static_cast<Engine::UInt64>(Skirmhost::kFramesPerSecond),
                      battle.second[i] - battle.second[i - 1]);
        }
    }
}

}  // namespace

namespace {

// A program object whose running flag the test raises without a listener.
class RunningHost : public Skirmhost {
public:
    void markRunning() { mRunning = true; }
    // The frame's first step: the queued connection events, in order.
    void applyEvents() { applyClientEvents(); }
};

TEST(ClientEventsTest, ConnectionBeyondTheClientPoolIsRefusedAndLogged) {
    RunningHost host;
    ASSERT_TRUE(host.startPools(1, 1));  // two client slots
    testing::internal::CaptureStdout();
    Skirmhost::netCallbackC(&host, 5, Engine::Net::SE_Connected);  // not running: ignored
    host.markRunning();
    for (int id : {6, 7, 8}) Skirmhost::netCallbackC(&host, id, Engine::Net::SE_Connected);
    Skirmhost::netCallbackC(&host, 6, Engine::Net::SE_Disconnected);
    host.applyEvents();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string::npos, log.find("Client 5 connected."));
    EXPECT_NE(std::string::npos, log.find("Client 6 connected. [curNum:1]"));
    EXPECT_NE(std::string::npos, log.find("Client 7 connected. [curNum:2]"));
    EXPECT_NE(std::string::npos, log.find("Client 8 refused: client pool full."));
    EXPECT_NE(std::string::npos, log.find("Client 6 disconnected. [curNum:1]"));
}

}  // namespace

namespace {

TEST(CrashDumpTest, SignalThirtyOneOnlyStopsTheLoop) {
    RunningHost host;
    host.markRunning();
    testing::internal::CaptureStdout();
    host.onCrashDump(31);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(host.isRunning());
    EXPECT_NE(std::string::npos, log.find("On exception signal 31"));
}

}  // namespace
