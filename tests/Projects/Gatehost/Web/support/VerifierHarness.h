#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "FakeChannelService.h"
#include "Projects/Gatehost/AuthClock.h"
#include "Projects/Gatehost/AuthSystemHandler.h"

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

    FakeChannelService mService;
};
