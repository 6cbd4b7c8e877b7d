#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeChannelService.h"
#include "Projects/Gatehost/AuthClock.h"
#include "Projects/Gatehost/AuthSystemHandler.h"

// One canned reply and what it must give: the account, or null for a refusal.
struct ReplyCase {
    std::string reply;
    const char* account;
};

// One code, the service's reply (null: no request is expected) and a text the verifier's log
// must hold (null: no error line at all).
struct LogCase {
    const char* key;
    std::string code;
    const char* reply;
    const char* line;
};

// What one handleAuth call gave.
struct VerifyOutcome {
    bool mFinished = false;  // handleAuth's return value
    AuthSystem::Result mResult;

    bool accepted() const { return mResult.mResult == AuthSystem::RT_Ok; }
};

// A fake channel service per test and verifiers made through the registry, pointed at it.
// The verifiers' clock is fixed at kNow.
class WebVerifierTest : public ::testing::Test {
protected:
    static constexpr long long kNow = 1700000000;

    void SetUp() override {
        ASSERT_TRUE(mService.start());
        AuthClock::fix(kNow);
    }
    void TearDown() override { AuthClock::clear(); }

    // A started verifier of key talking to url.
    static std::unique_ptr<AuthSystemHandler> make(const char* key, const std::string& url,
                                                   Json::Value options) {
        std::unique_ptr<AuthSystemHandler> handler =
            AuthSystemHandlerFactory::getInstance()->create(key);
        if (!handler) {
            ADD_FAILURE() << "no verifier registered under " << key;
            return nullptr;
        }
        EXPECT_TRUE(handler->startup(url.c_str(), false, options));
        return handler;
    }

    static VerifyOutcome run(AuthSystemHandler& handler, const std::string& code) {
        VerifyOutcome outcome;
        outcome.mFinished = handler.handleAuth(code.c_str(), &outcome.mResult);
        return outcome;
    }

    // One code through a fresh verifier of key against the fake service at path.
    VerifyOutcome verify(const char* key, const Json::Value& options, const std::string& code,
                         const std::string& path = "/verify") {
        std::unique_ptr<AuthSystemHandler> handler = make(key, mService.url(path), options);
        if (!handler) return VerifyOutcome();
        return run(*handler, code);
    }

    // Runs code through a fresh verifier of key once per case, each answered by its reply;
    // every case comes to an end after exactly one request.
    void expectReplies(const char* key, const Json::Value& options, const std::string& code,
                       const std::vector<ReplyCase>& cases, const std::string& path = "/verify") {
        for (const ReplyCase& c : cases) {
            SCOPED_TRACE(std::string(key) + " reply '" + c.reply + "'");
            mService.clearRequests();
            mService.pushReply(c.reply);
            const VerifyOutcome out = verify(key, options, code, path);
            EXPECT_TRUE(out.mFinished);
            EXPECT_EQ(mService.requestCount(), 1u);
            if (c.account) {
                EXPECT_EQ(out.mResult.mResult, AuthSystem::RT_Ok);
                EXPECT_EQ(out.mResult.mAccount, c.account);
            } else {
                EXPECT_EQ(out.mResult.mResult, AuthSystem::RT_AuthFailed);
                EXPECT_EQ(out.mResult.mAccount, "");
            }
        }
    }

    // Each code is refused at once, with no request.
    void expectNoRequest(const char* key, const Json::Value& options,
                         const std::vector<std::string>& codes) {
        mService.clearRequests();
        mService.setDefaultReply(FakeChannelService::Reply{"{}"});
        for (const std::string& code : codes) {
            SCOPED_TRACE(std::string(key) + " code '" + code + "'");
            const VerifyOutcome out = verify(key, options, code);
            EXPECT_TRUE(out.mFinished);
            EXPECT_EQ(out.mResult.mResult, AuthSystem::RT_AuthFailed);
        }
        EXPECT_EQ(mService.requestCount(), 0u) << key;
    }

    // Runs each case through a fresh verifier and checks what it printed.
    void expectLogLines(const Json::Value& options, const std::vector<LogCase>& cases) {
        for (const LogCase& c : cases) {
            SCOPED_TRACE(std::string(c.key) + " code '" + c.code + "'");
            mService.clearRequests();
            if (c.reply) mService.pushReply(c.reply);
            testing::internal::CaptureStdout();
            const VerifyOutcome out = verify(c.key, options, c.code);
            const std::string logged = testing::internal::GetCapturedStdout();
            EXPECT_TRUE(out.mFinished);
            EXPECT_EQ(mService.requestCount(), c.reply ? 1u : 0u);
            if (c.line)
                EXPECT_NE(logged.find(c.line), std::string::npos) << logged;
            else
                EXPECT_EQ(logged.find("[ERROR]"), std::string::npos) << logged;
        }
    }

    FakeChannelService mService;
};
