#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/support/WorldBurst.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "support/WaitFor.h"
#include "tools/botclient/BotPool.h"

// A player of the real Worldhost program who writes thousands of requests at once: the world
// answers all of them, in order, a share a frame, while another player is served as usual.

namespace {

constexpr Engine::Int32 kWorldServerID = 3;
constexpr int kPhaseMs = 60000;
// Requests of the flood, in one write (11 bytes each), read 8 a frame.
constexpr int kFlood = 1000;
// The quiet player's requests are each answered within this, while the flood is read (ms). A
// frame that read the whole flood at once would hold them for seconds.
constexpr double kQuietBoundMs = 1500;

class BurstRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramProcess("Worldhost").isBuilt()) GTEST_SKIP() << "the programs are not built";
        if (!WorldPeers::hasDatabase()) GTEST_SKIP() << "the tests' MariaDB is not named";
        ASSERT_TRUE(mPeers.start());
        mWorldDir.write("tlog.xml", kTlogXml);
        mWorldDir.write("wh.config", mPeers.config("[Main]\nMaxClientMessagesPerFrame = 8\n"));
        mWorld.reset(new WorldhostProcess(mWorldDir));
        ASSERT_TRUE(mWorld->start({}));
        ASSERT_TRUE(mWorld->waitForOutput("Worldhost startup ok")) << mWorld->output();
    }

    void TearDown() override {
        if (mPool) mPool->stop();
        if (!mWorld) return;
        mWorld->signal(31);
        EXPECT_EQ(0, mWorld->waitExit()) << tail();
    }

    // Two players who made their characters and logged in again, so that each holds a session.
    std::vector<std::string> twoSessions() {
        BotConfig config;
        config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
        config.mHMKey = "hmkey";
        config.mServerID = kWorldServerID;
        config.mAccountPrefix = "bu" + std::to_string(getpid() % 100000) + "p";
        mPool.reset(new BotPool(config));
        EXPECT_TRUE(mPool->connect(2));
        EXPECT_TRUE(mPool->start());
        mPool->login();
        mPool->create();
        EXPECT_TRUE(waitFor([&] { return mPool->stats().mCreated == 2; }, kPhaseMs)) << tail();
        mPool->reconnect();
        EXPECT_TRUE(waitFor(
            [&] {
                const std::vector<std::string> sessions = mPool->sessions();
                return std::none_of(sessions.begin(), sessions.end(),
                                    [](const std::string& s) { return s.empty(); });
            },
            kPhaseMs))
            << tail();
        return mPool->sessions();
    }

    std::string tail() const {
        const std::string out = mWorld ? mWorld->output() : std::string();
        return out.size() > 6000 ? out.substr(out.size() - 6000) : out;
    }

    WorldPeers mPeers;
    ScratchDir mWorldDir;
    std::unique_ptr<WorldhostProcess> mWorld;
    std::unique_ptr<BotPool> mPool;
};

TEST_F(BurstRoadTest, AFloodIsAnsweredWholeAndInOrderWhileAnotherPlayerIsServed) {
    const std::vector<std::string> sessions = twoSessions();
    ASSERT_EQ(2u, sessions.size());
    BurstClient flooder;
    BurstClient quiet;
    ASSERT_TRUE(flooder.connect(static_cast<Engine::UInt16>(mPeers.servicePort())));
    ASSERT_TRUE(quiet.connect(static_cast<Engine::UInt16>(mPeers.servicePort())));
    ASSERT_TRUE(resumePlayer(flooder, sessions[0])) << tail();
    ASSERT_TRUE(resumePlayer(quiet, sessions[1])) << tail();
    // What the logins send (the bag among it) is in before anything is timed.
    for (BurstClient* client : {&flooder, &quiet}) {
        ASSERT_TRUE(client->waitQuiet(300, kPhaseMs));
        client->clear();
    }

    // Requests that name no role: each is answered with its own item index, and nothing
    // changes.
    std::string flood;
    for (Engine::Int32 i = 0; i < kFlood; ++i) {
        const C2SEquipItem request{C2S_EquipItem, i, -1};
        flood += BurstClient::frame(
            std::string(reinterpret_cast<const char*>(&request), sizeof(request)));
    }
    ASSERT_TRUE(flooder.write(flood));

    // The quiet player asks for his bag again and again until the flood is answered.
    const std::string bagRequest =
        BurstClient::frame(std::string(1, static_cast<char>(C2S_GetBagData)));
    std::vector<double> quietMs;
    const auto deadline = BurstClient::Clock::now() + std::chrono::milliseconds(kPhaseMs);
    while (flooder.count(S2C_EquipItem) < static_cast<size_t>(kFlood) &&
           BurstClient::Clock::now() < deadline && !flooder.isClosed()) {
        const size_t before = quiet.count(S2C_GetBagData);
        const auto sent = BurstClient::Clock::now();
        ASSERT_TRUE(quiet.write(bagRequest));
        ASSERT_TRUE(quiet.waitCount(S2C_GetBagData, before + 1, kPhaseMs));
        quietMs.push_back(std::chrono::duration<double, std::milli>(
                              quiet.received(S2C_GetBagData).back().mAt - sent)
                              .count());
    }
    ASSERT_TRUE(flooder.waitCount(S2C_EquipItem, kFlood, kPhaseMs)) << tail();
    EXPECT_FALSE(flooder.isClosed());

    const std::vector<BurstClient::Received> answers = flooder.received(S2C_EquipItem);
    ASSERT_EQ(static_cast<size_t>(kFlood), answers.size());
    for (Engine::Int32 i = 0; i < kFlood; ++i) {
        S2CEquipItem answer{};
        ASSERT_GE(answers[static_cast<size_t>(i)].mBytes.size(), sizeof(answer));
        std::memcpy(&answer, answers[static_cast<size_t>(i)].mBytes.data(), sizeof(answer));
        // Copied out of the packed record before they are compared.
        const Engine::Int32 itemIndex = answer.mItemIndex;
        const Engine::Int32 roleIndex = answer.mRoleIndex;
        ASSERT_EQ(i, itemIndex) << "answer " << i;
        ASSERT_EQ(-1, roleIndex);
    }
    ASSERT_FALSE(quietMs.empty());
    const double slowest = *std::max_element(quietMs.begin(), quietMs.end());
    EXPECT_LT(slowest, kQuietBoundMs) << quietMs.size() << " requests while the flood was read";
    const std::chrono::duration<double, std::milli> floodMs =
        answers.back().mAt - answers.front().mAt;
    RecordProperty("flood_ms", static_cast<int>(floodMs.count()));
    RecordProperty("quiet_slowest_ms", static_cast<int>(slowest));
}

}  // namespace
