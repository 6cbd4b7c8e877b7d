// The gift-code request of a playing client against a gift-code database of its own: the
// cool-down between two redemptions of one player, and a code sent again while its first
// redemption waits for the answer.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Social/ActiveKeyManager.h"
#include "support/PlayingWorld.h"
#include "support/TestServer.h"

namespace {

using Engine::DB::DBTest::AdminConnection;

constexpr std::time_t kNow = 1700000000;

std::string useKey(const std::string& code) {
    const Engine::Int32 length = static_cast<Engine::Int32>(code.size());
    return std::string(1, static_cast<char>(C2S_UseActiveKey)) +
           std::string(reinterpret_cast<const char*>(&length), 4) + code;
}

// Alice plays on the client; the world's gift-code link runs on a private database holding
// GIFT-A and GIFT-B of kind 1 and GIFT-C of kind 2, with one worker, so that answers come in
// the order of the requests; the cool-down is the default 5 s.
class ActiveKeyMessagesTest : public PlayingWorld {
protected:
    void SetUp() override {
        PlayingWorld::SetUp();
        if (HasFatalFailure()) return;
        if (!mServer.load()) GTEST_SKIP() << "GS_MYSQL_HOST/PORT/USER/PASSWORD not set";
        mAdmin = std::make_unique<AdminConnection>(mServer);
        ASSERT_TRUE(mAdmin->ok());
        mName = Engine::DB::DBTest::uniqueName("gs_keys_h");
        ASSERT_TRUE(mAdmin->runFile(Engine::DB::DBTest::sourcePath("sql/30-activekeys.sql"),
                                    "`ActiveKeys`", "`" + mName + "`"));
        ASSERT_TRUE(mAdmin->execute(("USE `" + mName + "`").c_str()));
        ASSERT_TRUE(mAdmin->execute(
            "INSERT INTO GiftKey (code, kind, head, body, resources, items, validity) VALUES "
            "('GIFT-A', 1, 'Gift', '', '1,5;', '', 60), "
            "('GIFT-B', 1, 'Gift', '', '1,5;', '', 60), "
            "('GIFT-C', 2, 'Gift', '', '1,5;', '', 60)"));
        Engine::ConfigFile cfg;
        ASSERT_TRUE(cfg.load(mDir.write("wh.config", "[ActiveKey]\n").c_str()));
        mProbe->applyConfig(cfg);
        mApp->setActiveKeyClock([this] { return mNow; });
        ASSERT_TRUE(mProbe->activeKeys().startup(7, 1, mServer.host.c_str(), mServer.user.c_str(),
                                                 mServer.password.c_str(), mName.c_str(),
                                                 mServer.port));
        mAlice = addPlayer("Alice");
        bindClient(mAlice);
    }
    void TearDown() override {
        if (mProbe) mProbe->activeKeys().shutdown();
        if (mAdmin && mAdmin->ok() && !mName.empty())
            mAdmin->execute(("DROP DATABASE IF EXISTS `" + mName + "`").c_str());
        PlayingWorld::TearDown();
    }

    void send(const std::string& code) { mProbe->dispatchPlaying(mSlot, useKey(code)); }
    // The results of the redemption answers the client receives while the frame's gift-code
    // step runs: until waitMs pass, or shortly after the expected number has come (so that an
    // extra answer would show).
    std::vector<int> answers(std::size_t expected, int waitMs = 10000) {
        std::vector<int> results;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        bool settling = false;
        while (std::chrono::steady_clock::now() < until) {
            mProbe->processActiveKey();
            for (std::string message = mEnd->receive(5); !message.empty();
                 message = mEnd->receive(5)) {
                if (static_cast<Engine::UInt8>(message[0]) == S2C_UseActiveKey &&
                    message.size() == 2)
                    results.push_back(static_cast<Engine::Int8>(message[1]));
            }
            if (!settling && expected > 0 && results.size() >= expected) {
                settling = true;
                until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            }
        }
        return results;
    }
    Engine::Int64 uses(const std::string& code) {
        EXPECT_TRUE(mAdmin->execute(("USE `" + mName + "`").c_str()));
        return mAdmin->queryNumber(
            ("SELECT COUNT(*) FROM GiftKeyUse WHERE code = '" + code + "'").c_str());
    }

    Engine::DB::DBTest::TestServer mServer;
    std::unique_ptr<AdminConnection> mAdmin;
    std::string mName;
    ScratchDir mDir;
    std::time_t mNow = kNow;
    Player* mAlice = nullptr;
};

TEST_F(ActiveKeyMessagesTest, ASecondCodeWaitsForTheCoolDown) {
    send("GIFT-A");
    EXPECT_EQ(std::vector<int>{ActiveKeyManager::R_Ok}, answers(1));
    // Three seconds later the next code is dropped without an answer ...
    mNow = kNow + 3;
    send("GIFT-C");
    EXPECT_TRUE(answers(0, 1500).empty());
    EXPECT_EQ(0, uses("GIFT-C"));
    // ... and at five seconds it is sent.
    mNow = kNow + 5;
    send("GIFT-C");
    EXPECT_EQ(std::vector<int>{ActiveKeyManager::R_Ok}, answers(1));
    EXPECT_EQ(1, uses("GIFT-C"));
}

TEST_F(ActiveKeyMessagesTest, TheSameCodeIsDroppedWhileItsAnswerIsPending) {
    send("GIFT-A");
    // Sent again after the cool-down but before the frame took the first answer.
    mNow = kNow + 5;
    send("GIFT-A");
    // A different code is sent.
    mNow = kNow + 10;
    send("GIFT-C");
    EXPECT_EQ((std::vector<int>{ActiveKeyManager::R_Ok, ActiveKeyManager::R_Ok}), answers(2));
    EXPECT_EQ(1, uses("GIFT-A"));
    // The answers cleared the pending code: the same code is sent again and refused as used.
    mNow = kNow + 15;
    send("GIFT-A");
    EXPECT_EQ(std::vector<int>{ActiveKeyManager::R_KeyUsed}, answers(1));
}

}  // namespace
