#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/BattleTestKit.h"
#include "support/FakeBroker.h"
#include "support/HostProcess.h"
#include "support/Messages.h"
#include "support/PlayerClient.h"

// Player connections of the real Skirmhost program that never log in: they give their slots
// back after the login deadline, while a bound participant's connection stays.

namespace {

constexpr int kMap = 987654;
constexpr int kSlots = 3;

class SilentClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mBroker.listen());
        ASSERT_TRUE(mHost.start(mBroker.port(), 4, kSlots, "LoginTimeout = 600\n"));
        mBroker.acceptLogin();
        ASSERT_TRUE(mHost.waitReady()) << mHost.log();
        BattleGame::GameDesc desc =
            kit::game(kMap, 0,
                      {{kit::player("alice", 0, {kit::role(1, 500, 1000, 0, 11)})},
                       {kit::player("bob", 1, {kit::role(3, 300, 1000, 0, 31)}, 3)}});
        ASSERT_TRUE(mBroker.send(bs2c::start(1, 1, kit::bytes(desc))));
        ASSERT_FALSE(mBroker.receive().empty());
    }

    std::unique_ptr<PlayerClient> connect() {
        std::unique_ptr<PlayerClient> c(new PlayerClient());
        EXPECT_TRUE(c->connect(mHost.servicePort()));
        return c;
    }

    // The S2CLogin answer's ok byte, or -1 when none came.
    static int loginOk(PlayerClient& c, const std::string& uuid) {
        if (!c.send(PlayerClient::login(uuid))) return -1;
        const std::string answer = c.receiveID(1);
        return answer.size() > 1 ? static_cast<unsigned char>(answer[1]) : -1;
    }

    static bool waitClosed(PlayerClient& c, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!c.isClosed() && std::chrono::steady_clock::now() < end) c.receive(50);
        return c.isClosed();
    }

    FakeBroker mBroker;
    HostProcess mHost;
};

TEST_F(SilentClientTest, SilentSlotsComeFreeAndARealLoginGetsIn) {
    auto alice = connect();
    ASSERT_EQ(loginOk(*alice, "alice"), 1);
    // The other slots are held by connections that say nothing.
    std::vector<std::unique_ptr<PlayerClient>> silent;
    for (int i = 1; i < kSlots; ++i) silent.push_back(connect());
    for (auto& c : silent) EXPECT_TRUE(waitClosed(*c, 5000));
    EXPECT_TRUE(mHost.waitForLog("closed: no login within 600 ms"));
    // One line per address and minute, however many connections it closed.
    EXPECT_EQ(mHost.countInLog("closed: no login within 600 ms"), 1) << mHost.log();

    auto bob = connect();
    EXPECT_EQ(loginOk(*bob, "bob"), 1);
    // The bound participant's connection outlives the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    alice->receive(100);
    EXPECT_FALSE(alice->isClosed());
    EXPECT_FALSE(bob->isClosed());
}

// A flood of malformed moves from one connection writes its first few lines only.
TEST_F(SilentClientTest, RepeatedBadMessagesAreLoggedAFewTimes) {
    auto alice = connect();
    ASSERT_EQ(loginOk(*alice, "alice"), 1);
    const std::string bad = Bytes().u8(3).f32(0).f32(0).f32(1e30f).f32(0).str();
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(alice->send(bad));
    // The answer to a login after them shows they have all been read.
    ASSERT_EQ(loginOk(*alice, "alice"), 1);
    // Only the lines written one by one count: a summary of the held-back ones may follow.
    const int lines = mHost.countInLog("dropped: coordinate out of range");
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 5) << mHost.log();
    EXPECT_FALSE(alice->isClosed());
}

}  // namespace
