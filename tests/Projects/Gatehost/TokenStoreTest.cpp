#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <json/json.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Engine/Timer.h"
#include "Projects/Gatehost/AuthSystemHandler.h"
#include "support/FreePort.h"

namespace {

// The token store channel against the Redis server named by GS_REDIS_HOST / GS_REDIS_PORT.
class TokenStore : public ::testing::Test {
protected:
    void SetUp() override {
        const char* host = std::getenv("GS_REDIS_HOST");
        const char* port = std::getenv("GS_REDIS_PORT");
        if (!host || !port) GTEST_SKIP() << "GS_REDIS_HOST/GS_REDIS_PORT not set: no Redis";
        mAddress = std::string(host) + ":" + port;
        mRedis = redisConnect(host, std::atoi(port));
        ASSERT_TRUE(mRedis && !mRedis->err) << "cannot reach Redis at " << mAddress;
        // Keys unique to this process, so parallel tests never share a token.
        mPrefix = "gs-test-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-";
    }
    void TearDown() override {
        if (mRedis) redisFree(mRedis);
    }

    void put(const std::string& key, const std::string& value) {
        redisReply* r = static_cast<redisReply*>(
            redisCommand(mRedis, "SET %b %b", key.data(), key.size(), value.data(), value.size()));
        ASSERT_NE(r, nullptr);
        freeReplyObject(r);
    }
    bool exists(const std::string& key) {
        redisReply* r = static_cast<redisReply*>(redisCommand(mRedis, "EXISTS %s", key.c_str()));
        bool found = r && r->type == REDIS_REPLY_INTEGER && r->integer == 1;
        if (r) freeReplyObject(r);
        return found;
    }
    std::unique_ptr<AuthSystemHandler> startHandler(const std::string& address) {
        std::unique_ptr<AuthSystemHandler> h =
            AuthSystemHandlerFactory::getInstance()->create("AT_Internal");
        EXPECT_NE(h, nullptr);
        if (h && !h->startup(address.c_str(), false, mOptions)) h.reset();
        return h;
    }

    redisContext* mRedis = nullptr;
    std::string mAddress;
    std::string mPrefix;
    Json::Value mOptions{Json::objectValue};
};

TEST_F(TokenStore, TokenLogsInOnceAndIsRemoved) {
    auto handler = startHandler(mAddress);
    ASSERT_NE(handler, nullptr);
    const std::string token = mPrefix + "token with blanks";
    put(token, "account_1");

    AuthSystem::Result first;
    EXPECT_TRUE(handler->handleAuth(token.c_str(), &first));
    EXPECT_EQ(first.mResult, AuthSystem::RT_Ok);
    EXPECT_EQ(first.mAccount, "account_1");
    EXPECT_FALSE(exists(token));

    AuthSystem::Result again;
    EXPECT_TRUE(handler->handleAuth(token.c_str(), &again));
    EXPECT_EQ(again.mResult, AuthSystem::RT_AuthFailed);
    EXPECT_TRUE(again.mAccount.empty());

    // The key is the code exactly: a trimmed form of a stored token is no token.
    put(mPrefix + " padded ", "account_2");
    AuthSystem::Result trimmed;
    EXPECT_TRUE(handler->handleAuth((mPrefix + "padded").c_str(), &trimmed));
    EXPECT_EQ(trimmed.mResult, AuthSystem::RT_AuthFailed);
}

TEST_F(TokenStore, OnlyAStringValueIsAnAccount) {
    auto handler = startHandler(mAddress);
    ASSERT_NE(handler, nullptr);
    const std::string listKey = mPrefix + "list";
    redisReply* r = static_cast<redisReply*>(redisCommand(mRedis, "RPUSH %s a b", listKey.c_str()));
    ASSERT_NE(r, nullptr);
    freeReplyObject(r);
    AuthSystem::Result result;
    EXPECT_TRUE(handler->handleAuth(listKey.c_str(), &result));
    EXPECT_EQ(result.mResult, AuthSystem::RT_AuthFailed);
    EXPECT_TRUE(result.mAccount.empty());
    r = static_cast<redisReply*>(redisCommand(mRedis, "DEL %s", listKey.c_str()));
    if (r) freeReplyObject(r);
}

TEST_F(TokenStore, TwoRequestsRacingForOneTokenLogInOnce) {
    auto a = startHandler(mAddress);
    auto b = startHandler(mAddress);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round) {
        const std::string token = mPrefix + std::to_string(round);
        put(token, "racer");
        AuthSystem::Result ra;
        AuthSystem::Result rb;
        std::thread ta([&] { EXPECT_TRUE(a->handleAuth(token.c_str(), &ra)); });
        std::thread tb([&] { EXPECT_TRUE(b->handleAuth(token.c_str(), &rb)); });
        ta.join();
        tb.join();
        const int wins = (ra.mResult == AuthSystem::RT_Ok) + (rb.mResult == AuthSystem::RT_Ok);
        ASSERT_EQ(wins, 1) << "round " << round;
    }
}

TEST_F(TokenStore, StoreDownAtStartupFailsWithinTheConnectTimeout) {
    // Port 1 is privileged and nothing listens on it here.
    Engine::Timer timer;
    const Engine::UInt64 before = timer.now();
    EXPECT_EQ(startHandler("127.0.0.1:1"), nullptr);
    EXPECT_LT(timer.now() - before, 2000u);
    EXPECT_EQ(startHandler("127.0.0.1:notaport"), nullptr);
}

}  // namespace

namespace {

// A private redis-server on a free port, for a store that goes away and comes back.
class PrivateRedis {
public:
    explicit PrivateRedis(int port) : mPort(port) {}
    ~PrivateRedis() { stop(); }

    bool start() {
        mPid = fork();
        if (mPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const std::string port = std::to_string(mPort);
            execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1",
                   "--save", "", "--appendonly", "no", "--loglevel", "warning",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up within 5 s, or not at all.
        for (int i = 0; i < 250; ++i) {
            redisContext* c = redisConnect("127.0.0.1", mPort);
            const bool up = c && !c->err;
            if (c) redisFree(c);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void stop() {
        if (mPid <= 0) return;
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    void put(const std::string& key, const std::string& value) {
        redisContext* c = redisConnect("127.0.0.1", mPort);
        ASSERT_TRUE(c && !c->err);
        redisReply* r =
            static_cast<redisReply*>(redisCommand(c, "SET %s %s", key.c_str(), value.c_str()));
        ASSERT_NE(r, nullptr);
        freeReplyObject(r);
        redisFree(c);
    }

private:
    const int mPort;
    pid_t mPid = -1;
};

TEST(TokenStoreLink, LostStoreFailsTheTransferAndIsReopened) {
    if (access("/usr/bin/redis-server", X_OK) != 0) GTEST_SKIP() << "no redis-server";
    const int port = pickFreePort();
    PrivateRedis redis(port);
    ASSERT_TRUE(redis.start());
    std::unique_ptr<AuthSystemHandler> handler =
        AuthSystemHandlerFactory::getInstance()->create("AT_Internal");
    Json::Value options(Json::objectValue);
    ASSERT_TRUE(handler->startup(("127.0.0.1:" + std::to_string(port)).c_str(), false, options));

    redis.stop();
    AuthSystem::Result lost;
    EXPECT_FALSE(handler->handleAuth("t1", &lost)) << "a lost store is a failed transfer";
    EXPECT_EQ(lost.mResult, AuthSystem::RT_Unknown);
    AuthSystem::Result stillDown;
    EXPECT_FALSE(handler->handleAuth("t1", &stillDown));

    ASSERT_TRUE(redis.start());
    redis.put("t1", "back_again");
    AuthSystem::Result back;
    EXPECT_TRUE(handler->handleAuth("t1", &back));
    EXPECT_EQ(back.mResult, AuthSystem::RT_Ok);
    EXPECT_EQ(back.mAccount, "back_again");
}

}  // namespace
