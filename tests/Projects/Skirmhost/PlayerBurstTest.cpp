#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/BattleTestKit.h"
#include "support/BurstClient.h"
#include "support/Bytes.h"
#include "support/FakeBroker.h"
#include "support/HostProcess.h"
#include "support/Messages.h"
#include "support/PlayerClient.h"

// A player of the real Skirmhost program who writes many requests at once: the frames read a
// share of them each, in order, while another player is served at once.

namespace {

constexpr int kMap = 987654;
// Messages of one connection a frame reads, here.
constexpr int kShare = 8;
// The flood: logins, every third for a participant that does not exist.
constexpr int kFlood = 10 * kShare;
constexpr int kWaitMs = 10000;
constexpr int kS2CLogin = 1;

using Clock = BurstClient::Clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

TEST(PlayerBurstTest, AFloodIsReadAShareAFrameInOrderWhileAnotherPlayerIsServed) {
    FakeBroker broker;
    HostProcess host;
    ASSERT_TRUE(broker.listen());
    ASSERT_TRUE(host.start(broker.port(), 4, 8,
                           "MaxClientMessagesPerFrame = " + std::to_string(kShare) + "\n"));
    broker.acceptLogin();
    ASSERT_TRUE(host.waitReady()) << host.log();
    const BattleGame::GameDesc desc =
        kit::game(kMap, 0,
                  {{kit::player("alice", 0, {kit::role(1, 500, 1000, 0, 11)})},
                   {kit::player("bob", 1, {kit::role(3, 300, 1000, 0, 31)})}});
    ASSERT_TRUE(broker.send(bs2c::start(1, 1, kit::bytes(desc))));
    ASSERT_EQ(14u, broker.receive().size());

    BurstClient flooder;
    BurstClient quiet;
    ASSERT_TRUE(flooder.connect(static_cast<Engine::UInt16>(host.servicePort())));
    ASSERT_TRUE(quiet.connect(static_cast<Engine::UInt16>(host.servicePort())));
    std::string flood;
    std::vector<bool> accepted;
    for (int i = 0; i < kFlood; ++i) {
        const bool known = i % 3 != 2;
        flood += BurstClient::frame(PlayerClient::login(known ? "alice" : "nobody"));
        accepted.push_back(known);
    }
    ASSERT_TRUE(flooder.write(flood));
    const Clock::time_point quietSent = Clock::now();
    ASSERT_TRUE(quiet.write(BurstClient::frame(PlayerClient::login("bob"))));

    ASSERT_TRUE(quiet.waitCount(kS2CLogin, 1, kWaitMs)) << host.log();
    ASSERT_TRUE(flooder.waitCount(kS2CLogin, kFlood, kWaitMs)) << host.log();
    const std::vector<BurstClient::Received> answers = flooder.received(kS2CLogin);
    ASSERT_EQ(static_cast<size_t>(kFlood), answers.size());
    for (int i = 0; i < kFlood; ++i) {
        SCOPED_TRACE(i);
        const std::string expected = accepted[static_cast<size_t>(i)]
                                         ? Bytes().u8(1).u8(1).i32(0).i32(0).str()
                                         : Bytes().u8(1).u8(0).i32(-1).i32(-1).str();
        ASSERT_EQ(expected, answers[static_cast<size_t>(i)].mBytes);
    }
    const BurstClient::Received bob = quiet.received(kS2CLogin).front();
    EXPECT_EQ(Bytes().u8(1).u8(1).i32(1).i32(1).str(), bob.mBytes);

    // Ten frames at least (20 ms each) read the flood; the quiet player's answer came before
    // its end, with the first frames.
    const double floodMs = msBetween(answers.front().mAt, answers.back().mAt);
    EXPECT_GE(floodMs, 8 * 20.0);
    EXPECT_LT(bob.mAt, answers.back().mAt);
    EXPECT_LT(msBetween(quietSent, bob.mAt), floodMs / 2);
}

}  // namespace
