/*
 * Checks the AT_Internal channel, which looks a login code up as a key in Redis and takes the
 * stored string as the account. The TokenStore tests use a server named by the environment and
 * reach it over two connections: the fixture's own for planting and inspecting keys, and the one
 * the verifier opens at startup. The TokenStoreLink tests start a private server, so that they can
 * stop or freeze it under a connected verifier. Throughout, the return value of handleAuth tells
 * whether the exchange came to an end, and mResult carries the verdict.
 */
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
#include "Projects/Gatehost/support/PrivateRedis.h"
#include "support/FreePort.h"

namespace {

// The token store channel against the Redis server named by GS_REDIS_HOST / GS_REDIS_PORT.
class TokenStore : public ::testing::Test {
protected:
    void SetUp() override {
        const char* host = std::getenv("GS_REDIS_HOST");
        const char* port = std::getenv("GS_REDIS_PORT");
        // GTEST_SKIP leaves SetUp at once and the test body is not run, but TearDown still is,
        // which is why mRedis starts as null and is tested there.
        if (!host || !port) GTEST_SKIP() << "GS_REDIS_HOST/GS_REDIS_PORT not set: no Redis";
        mAddress = std::string(host) + ":" + port;
        mRedis = redisConnect(host, std::atoi(port));
        // hiredis reports a failed connection through err in a context that is not null; TearDown
        // frees that context too.
        ASSERT_TRUE(mRedis && !mRedis->err) << "cannot reach Redis at " << mAddress;
        // Keys unique to this process, so parallel tests never share a token.
        mPrefix = "gs-test-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-";
    }
    void TearDown() override {
        if (mRedis) redisFree(mRedis);
    }

    // Stores the value under exactly these bytes: %b takes a pointer and a length, so blanks or
    // zero bytes do not end the argument. The function returns void because ASSERT_NE needs that.
    void put(const std::string& key, const std::string& value) {
        redisReply* r = static_cast<redisReply*>(
            redisCommand(mRedis, "SET %b %b", key.data(), key.size(), value.data(), value.size()));
        ASSERT_NE(r, nullptr);
        freeReplyObject(r);
    }
    // Anything but an integer reply of 1 counts as absent, including a null reply from a broken
    // connection.
    bool exists(const std::string& key) {
        redisReply* r = static_cast<redisReply*>(redisCommand(mRedis, "EXISTS %s", key.c_str()));
        bool found = r && r->type == REDIS_REPLY_INTEGER && r->integer == 1;
        if (r) freeReplyObject(r);
        return found;
    }
    // Gives back a started verifier, or null when the channel is unknown or startup refuses the
    // address. Tests of a bad address rely on that null.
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
    // A login uses the token up: the key must be gone by the time handleAuth returns, and the
    // second attempt then ends as a refusal, not as a failed transfer.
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
    // RPUSH makes the key a list, which Redis string commands answer with an error. That reply
    // still has to end in a refusal with no account, not in a failed transfer.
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
    // Two verifiers give each thread a connection of its own, since a hiredis context must not be
    // used by two threads at once.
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
        // Each thread writes only its own result, and both are read after the joins, so the
        // results need no lock.
        std::thread ta([&] { EXPECT_TRUE(a->handleAuth(token.c_str(), &ra)); });
        std::thread tb([&] { EXPECT_TRUE(b->handleAuth(token.c_str(), &rb)); });
        ta.join();
        tb.join();
        // Counts the logins as 0, 1 or 2. If a verifier read the token and removed it in two
        // separate steps, both threads could read it first and the sum would be 2.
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
    // The port text has to be a number; an address without one is refused at startup.
    EXPECT_EQ(startHandler("127.0.0.1:notaport"), nullptr);
}

}  // namespace

namespace {

TEST(TokenStoreLink, LostStoreFailsTheTransferAndIsReopened) {
    if (access("/usr/bin/redis-server", X_OK) != 0) GTEST_SKIP() << "no redis-server";
    // The port is kept for the whole test, because the server must come back at the address the
    // verifier was started with.
    const int port = pickFreePort();
    PrivateRedis redis(port);
    ASSERT_TRUE(redis.start());
    std::unique_ptr<AuthSystemHandler> handler =
        AuthSystemHandlerFactory::getInstance()->create("AT_Internal");
    Json::Value options(Json::objectValue);
    ASSERT_TRUE(handler->startup(("127.0.0.1:" + std::to_string(port)).c_str(), false, options));

    // The server goes away only after startup has succeeded, so the next call meets a connection
    // that has just broken. The call after it has to fail in the same way while nothing is
    // listening.
    redis.stop();
    AuthSystem::Result lost;
    EXPECT_FALSE(handler->handleAuth("t1", &lost)) << "a lost store is a failed transfer";
    EXPECT_EQ(lost.mResult, AuthSystem::RT_Unknown);
    AuthSystem::Result stillDown;
    EXPECT_FALSE(handler->handleAuth("t1", &stillDown));

    ASSERT_TRUE(redis.start());
    // The token is stored only after the restart, so finding it proves that the same handler
    // reached the new server without another startup.
    redis.put("t1", "back_again");
    AuthSystem::Result back;
    EXPECT_TRUE(handler->handleAuth("t1", &back));
    EXPECT_EQ(back.mResult, AuthSystem::RT_Ok);
    EXPECT_EQ(back.mAccount, "back_again");
}

}  // namespace

namespace {

// A store that hangs (SIGSTOP) fails the transfer after the command time-out instead of
// holding the worker; once it goes on, the reopened connection verifies again.
TEST(TokenStoreLink, HungStoreFailsTheTransferAfterTheCommandTimeout) {
    if (access("/usr/bin/redis-server", X_OK) != 0) GTEST_SKIP() << "no redis-server";
    PrivateRedis redis(pickFreePort());
    ASSERT_TRUE(redis.start());
    struct Case {
        const char* option;  // Internal_CommandTimeoutMs, or null for the default
        Engine::UInt64 atLeastMs;
        Engine::UInt64 belowMs;
    };
    // The ranges do not overlap: the option's case must end below 1900 ms, while the default takes
    // at least 2000 ms. A verifier that ignored the option would therefore fail the second case.
    const Case cases[] = {
        {nullptr, 2000, 6000},
        {"300", 300, 1900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "default");
        Json::Value options(Json::objectValue);
        if (c.option) options["Internal_CommandTimeoutMs"] = c.option;
        std::unique_ptr<AuthSystemHandler> handler =
            AuthSystemHandlerFactory::getInstance()->create("AT_Internal");
        ASSERT_TRUE(handler->startup(redis.address().c_str(), false, options));

        // Pausing must wait until startup has connected, so that the time measured below is that
        // of the command alone.
        redis.pause();
        Engine::Timer timer;
        const Engine::UInt64 before = timer.now();
        AuthSystem::Result hung;
        const bool ended = handler->handleAuth("hung-token", &hung);
        const Engine::UInt64 took = timer.now() - before;
        // The server resumes before the put further down, which needs a running server.
        redis.resume();
        EXPECT_FALSE(ended) << "a hung store is a failed transfer";
        EXPECT_EQ(hung.mResult, AuthSystem::RT_Unknown);
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LT(took, c.belowMs);

        redis.put("back-token", "after_hang");
        // The server may still answer the timed-out command once it resumes. On the old connection
        // that late reply could be taken for the answer to back-token, so the verifier has to use
        // a new one.
        AuthSystem::Result back;
        EXPECT_TRUE(handler->handleAuth("back-token", &back));
        EXPECT_EQ(back.mResult, AuthSystem::RT_Ok);
        EXPECT_EQ(back.mAccount, "after_hang");
    }
}

TEST(TokenStoreLink, CommandTimeoutOptionMustBeWholeMilliseconds) {
    if (access("/usr/bin/redis-server", X_OK) != 0) GTEST_SKIP() << "no redis-server";
    PrivateRedis redis(pickFreePort());
    ASSERT_TRUE(redis.start());
    // These stand for zero, a negative number, a unit suffix, a value that is too large and a
    // fraction. Startup must refuse them although the server is reachable, so a bad setting shows
    // up before any login.
    const Json::Value refused[] = {Json::Value("0"), Json::Value("-5"), Json::Value("2s"),
                                   Json::Value("99999999"), Json::Value(1.5)};
    for (const Json::Value& value : refused) {
        SCOPED_TRACE(value.toStyledString());
        Json::Value options(Json::objectValue);
        options["Internal_CommandTimeoutMs"] = value;
        std::unique_ptr<AuthSystemHandler> handler =
            AuthSystemHandlerFactory::getInstance()->create("AT_Internal");
        EXPECT_FALSE(handler->startup(redis.address().c_str(), false, options));
    }
    Json::Value options(Json::objectValue);
    // A plain JSON number is accepted as well as text, and this success shows that the refusals
    // above came from the values, not from the server.
    options["Internal_CommandTimeoutMs"] = 2500;
    std::unique_ptr<AuthSystemHandler> handler =
        AuthSystemHandlerFactory::getInstance()->create("AT_Internal");
    EXPECT_TRUE(handler->startup(redis.address().c_str(), false, options));
}

}  // namespace
