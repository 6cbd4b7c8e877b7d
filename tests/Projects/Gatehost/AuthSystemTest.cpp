/*
 * Drives AuthSystem from a queued code to a polled result, with fake verifiers that choose the
 * outcome from the code's text. The fixture registers a creator under a test key, startup makes
 * the verifiers through the factory, and each handleAuth call is noted in gFake. Tests queue codes
 * with authIdentifyCode, gather results through collect and compare them with what gFake saw.
 * Since gFake is shared by the whole process, it is reset before each fixture test starts a
 * system.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Mutex.h"
#include "Engine/ScopedLock.h"
#include "Engine/Timer.h"
#include "Projects/Gatehost/AuthSystem.h"
#include "Projects/Gatehost/AuthSystemHandler.h"
#include "Projects/Gatehost/AuthSystemWorker.h"

namespace {

// What the fake verifiers saw, shared by all instances of one test process.
struct FakeLog {
    // Guards handled alone, which several workers append to; the counters are atomic and need no
    // lock.
    Engine::Mutex lock;
    std::vector<std::string> handled;  // "instance:code" in call order
    std::atomic<int> instances{0};
    std::atomic<int> startups{0};
    // Counted from 0, so 2 refuses the third startup; -1 matches none.
    std::atomic<int> refuseStartupAt{-1};  // startup number that returns false
    std::atomic<int> failuresLeft{0};      // transfers that fail before one completes
    void reset() {
        Engine::ScopedLock guard(lock);
        handled.clear();
        instances = 0;
        startups = 0;
        refuseStartupAt = -1;
        failuresLeft = 0;
    }
    // Returns a copy, so a test can search it while workers go on appending.
    std::vector<std::string> snapshot() {
        Engine::ScopedLock guard(lock);
        return handled;
    }
};
FakeLog gFake;

// Accepts every code as "acct_" + code; "throw" throws; "unknown" leaves the result unknown;
// "fail" always fails its transfer, "slow" fails failuresLeft times.
class FakeHandler : public AuthSystemHandler {
public:
    // The post-increment numbers instances from 0 after a reset, which lets tests predict the
    // "instance:code" entries.
    FakeHandler() : mId(gFake.instances++) {}
    bool startup(const char*, bool, Json::Value&) override {
        return gFake.startups++ != gFake.refuseStartupAt.load();
    }
    bool handleAuth(const char* code, AuthSystem::Result* result) override {
        {
            // The inner block frees the lock before the outcome is chosen, and the entry is made
            // first so that failed and throwing calls are counted too.
            Engine::ScopedLock guard(gFake.lock);
            gFake.handled.push_back(std::to_string(mId) + ":" + code);
        }
        if (std::string(code) == "throw") throw std::runtime_error("bad reply");
        if (std::string(code) == "fail") return false;
        // fetch_sub returns the value before the subtraction. With failuresLeft at 2, the calls
        // see 2 and 1 and fail, then the third sees 0 and goes on to accept the code.
        if (std::string(code) == "slow" && gFake.failuresLeft.fetch_sub(1) > 0) return false;
        // True means the transfer completed, even though the result was left untouched; only false
        // leads to a retry.
        if (std::string(code) == "unknown") return true;
        result->mAccount = std::string("acct_") + code;
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    const int mId;
};

class FakeCreator : public AuthSystemHandlerCreator {
public:
    std::unique_ptr<AuthSystemHandler> create() override {
        return std::unique_ptr<AuthSystemHandler>(new FakeHandler());
    }
};
FakeCreator gFakeCreator;
constexpr char kFakeKey[] = "Test_Fake";

class AuthSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        gFake.reset();
        AuthSystemHandlerFactory::getInstance()->registerCreator(kFakeKey, &gFakeCreator);
    }
    void TearDown() override {
        // Each test's AuthSystem is a local of the test body, so it is already destroyed when the
        // creator is taken out of the registry.
        AuthSystemHandlerFactory::getInstance()->unregisterCreator(kFakeKey);
    }

    // Collects results until count have come or timeoutMs passed.
    static std::vector<AuthSystem::Result> collect(AuthSystem& system, size_t count,
                                                   Engine::UInt64 timeoutMs = 5000) {
        // Polls every 5 ms while nothing is ready. On a timeout it returns the fewer results it
        // has, so callers check the size before they index.
        std::vector<AuthSystem::Result> results;
        Engine::Timer timer;
        const Engine::UInt64 deadline = timer.now() + timeoutMs;
        AuthSystem::Result r;
        while (results.size() < count && timer.now() < deadline) {
            if (system.hasResult(&r))
                results.push_back(r);
            else
                timer.sleep(5);
        }
        return results;
    }

    Json::Value mOptions{Json::objectValue};
};

TEST(AuthSystemHandlerFactory, RegistryKeepsTheLaterCreatorAndIgnoresNull) {
    AuthSystemHandlerFactory* factory = AuthSystemHandlerFactory::getInstance();
    EXPECT_EQ(factory->create("Test_NeverRegistered"), nullptr);
    factory->registerCreator("Test_Null", nullptr);
    EXPECT_FALSE(factory->isRegistered("Test_Null"));

    FakeCreator first;
    FakeCreator second;
    factory->registerCreator("Test_Twice", &first);
    factory->registerCreator("Test_Twice", &second);
    // Clears the count so that the single create below must bring instances to exactly 1, although
    // two creators were registered under the key.
    gFake.reset();
    EXPECT_NE(factory->create("Test_Twice"), nullptr);
    EXPECT_EQ(gFake.instances.load(), 1);
    factory->unregisterCreator("Test_Twice");
    EXPECT_EQ(factory->create("Test_Twice"), nullptr);
    // Every channel without a web call registers itself at program load.
    for (const char* key : {"AT_Internal", "AT_HM", "AT_GI", "AT_Facebook", "AT_YYB", "AT_Zantu",
                            "AT_360", "AT_Tencent", "AT_Mi", "AT_DvexIOS"})
        EXPECT_TRUE(factory->isRegistered(key)) << key;
}

TEST_F(AuthSystemTest, LoginsGoToTheWorkersInRotation) {
    AuthSystem system;
    ASSERT_TRUE(system.startup(5, kFakeKey, "url", false, mOptions));
    // The client ID is 100 plus the code, so a result can be matched to its code in whatever order
    // the five workers finish.
    for (int i = 1; i <= 7; ++i) system.authIdentifyCode(std::to_string(i).c_str(), 9, 100 + i);
    std::vector<AuthSystem::Result> results = collect(system, 7);
    ASSERT_EQ(results.size(), 7u);
    // Worker i owns verifier instance i: codes 1..7 went to workers 0,1,2,3,4,0,1.
    std::vector<std::string> handled = gFake.snapshot();
    const char* expected[] = {"0:1", "1:2", "2:3", "3:4", "4:5", "0:6", "1:7"};
    // Only the pairing of worker and code is fixed, not the order between workers, so each entry
    // is searched for rather than compared by position.
    for (const char* e : expected)
        EXPECT_NE(std::find(handled.begin(), handled.end(), e), handled.end()) << e;
    for (const AuthSystem::Result& r : results) {
        EXPECT_EQ(r.mResult, AuthSystem::RT_Ok);
        EXPECT_EQ(r.mClientID, 9);
        // For example, code "3" was queued with ID 103, and 103 - 100 gives back "acct_3".
        EXPECT_EQ(r.mAccount, "acct_" + std::to_string(r.mAuthClientID - 100));
        EXPECT_EQ(r.mIdentifyCode, std::to_string(r.mAuthClientID - 100));
        EXPECT_EQ(r.mChannel, 0) << "a test key is no AuthType";
    }
    AuthSystem::Result none;
    EXPECT_FALSE(system.hasResult(&none));
}

TEST_F(AuthSystemTest, FailedTransferIsRetriedWithBackOffThenAccepted) {
    AuthSystem system;
    ASSERT_TRUE(system.startup(1, kFakeKey, "url", false, mOptions));
    // Set before the code is queued, so the first two attempts at "slow" fail and the third is
    // accepted.
    gFake.failuresLeft = 2;
    system.authIdentifyCode("slow", 1, 1);
    system.authIdentifyCode("quick", 1, 2);
    std::vector<AuthSystem::Result> results = collect(system, 2);
    ASSERT_EQ(results.size(), 2u);
    // The failed code waits for its back-off while the next one is taken.
    EXPECT_EQ(results[0].mIdentifyCode, "quick");
    EXPECT_EQ(results[1].mIdentifyCode, "slow");
    EXPECT_EQ(results[1].mResult, AuthSystem::RT_Ok);
}

TEST_F(AuthSystemTest, TransferThatKeepsFailingIsRefusedAfterTheLimit) {
    AuthSystem system;
    ASSERT_TRUE(system.startup(1, kFakeKey, "url", false, mOptions));
    system.authIdentifyCode("fail", 3, 4);
    // The wait is twice the usual one because the back-offs between attempts add up before the
    // refusal comes.
    std::vector<AuthSystem::Result> results = collect(system, 1, 10000);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].mResult, AuthSystem::RT_NetworkFailed);
    EXPECT_EQ(results[0].mAuthClientID, 4);
    EXPECT_TRUE(results[0].mAccount.empty());
    // Every attempt is logged before it fails, so the number of entries equals the number of
    // attempts.
    EXPECT_EQ(gFake.snapshot().size(), static_cast<size_t>(AuthSystemWorker::kMaxAttempts));
}

TEST_F(AuthSystemTest, ThrowingVerifierRefusesTheCodeAndKeepsWorking) {
    AuthSystem system;
    ASSERT_TRUE(system.startup(1, kFakeKey, "url", false, mOptions));
    system.authIdentifyCode("throw", 1, 1);
    system.authIdentifyCode("unknown", 1, 2);
    system.authIdentifyCode("ok", 1, 3);
    // A single worker takes the codes in the order queued, which allows the checks by position.
    // The "ok" result shows that the worker outlived the exception.
    std::vector<AuthSystem::Result> results = collect(system, 3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].mResult, AuthSystem::RT_Unknown);
    EXPECT_TRUE(results[0].mAccount.empty());
    EXPECT_EQ(results[1].mResult, AuthSystem::RT_Unknown);
    EXPECT_EQ(results[2].mResult, AuthSystem::RT_Ok);
}

TEST_F(AuthSystemTest, StartupFailures) {
    {
        AuthSystem system;
        EXPECT_FALSE(system.startup(0, kFakeKey, "url", false, mOptions));
        // A count of zero is refused before any verifier is made.
        EXPECT_EQ(gFake.instances.load(), 0);
    }
    {
        AuthSystem system;
        EXPECT_FALSE(system.startup(2, "Test_NeverRegistered", "url", false, mOptions));
    }
    {
        // The verifier of worker 3 refuses: workers 0..2 exist, two threads run, and
        // destroying the system stops them.
        gFake.refuseStartupAt = 2;
        // The two cases above started no verifier, so startups is still 0 here and the third of
        // the five workers is the one refused.
        auto system = std::make_unique<AuthSystem>();
        EXPECT_FALSE(system->startup(5, kFakeKey, "url", false, mOptions));
        EXPECT_EQ(gFake.instances.load(), 3);
        Engine::Timer timer;
        const Engine::UInt64 before = timer.now();
        // Destroys the system right after the failed startup; the time taken shows whether the
        // running threads stop promptly.
        system.reset();
        EXPECT_LT(timer.now() - before, 3000u) << "workers honour their stop flag";
    }
}

TEST_F(AuthSystemTest, ShutdownDrainsQueuedCodesFirst) {
    AuthSystem system;
    ASSERT_TRUE(system.startup(2, kFakeKey, "url", false, mOptions));
    // The same code six times is still six separate logins, told apart by their IDs.
    for (int i = 0; i < 6; ++i) system.authIdentifyCode("c", 1, i);
    system.shutdown();
    // No polling is needed: shutdown returns only after the queued codes were handled, and then no
    // workers remain.
    EXPECT_EQ(gFake.snapshot().size(), 6u);
    EXPECT_EQ(system.getWorkerNum(), 0);
}

}  // namespace
