/*
 * Checks ActiveKeyManager against a real MySQL database that each test creates and drops for
 * itself. Requests such as useActiveKey and countInvitation only hand work to the manager's
 * workers; the answers come back when the test thread calls update() and then drains the matching
 * has...Result queue. Tests therefore pump in loops with a deadline, and read the tables over a
 * separate admin connection to see what was really stored. Answers may come in another order than
 * the requests, so a step that builds on an earlier write first waits until that write shows in
 * the database.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Worldhost/Social/ActiveKeyManager.h"
#include "support/TestServer.h"

namespace {

using Engine::DB::DBTest::AdminConnection;

// A gift-code database of its own, made from the project's schema, with the manager started
// on it (four workers).
class ActiveKeyDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns before mAdmin, mName and the manager are set up, and TearDown still
        // runs afterwards, which is why it tests each of them.
        if (!mServer.load()) GTEST_SKIP() << "GS_MYSQL_HOST/PORT/USER/PASSWORD not set";
        mAdmin = std::make_unique<AdminConnection>(mServer);
        ASSERT_TRUE(mAdmin->ok());
        mName = Engine::DB::DBTest::uniqueName("gs_keys_t");
        // The schema file names its database itself, so the name in backquotes is swapped for the
        // private one; execute() and number() then select that database by mName.
        ASSERT_TRUE(mAdmin->runFile(Engine::DB::DBTest::sourcePath("sql/30-activekeys.sql"),
                                    "`ActiveKeys`", "`" + mName + "`"));
        // GIFT-A and GIFT-B share kind 1 while GIFT-C is of kind 2. The one-code-of-a-kind rule is
        // tested on exactly this split, so changing a kind here changes the expected results
        // below.
        execute("INSERT INTO GiftKey (code, kind, head, body, resources, items, validity) VALUES "
                "('GIFT-A', 1, 'Gift', 'For you', '1,500;', '5,50000001,3;', 3600), "
                "('GIFT-B', 1, 'Gift', 'For you', '1,500;', '', 60), "
                "('GIFT-C', 2, 'Other', '', '2,10;', '', 60)");
        // A fixed clock makes the times in an answer exact: GIFT-A is valid for 3600 s, so its end
        // is 1000000 + 3600 = 1003600. It is set before startup so that the workers find it in
        // place.
        mKeys.setClock([] { return 1000000u; });
        ASSERT_TRUE(mKeys.startup(7, 4, mServer.host.c_str(), mServer.user.c_str(),
                                  mServer.password.c_str(), mName.c_str(), mServer.port));
    }
    void TearDown() override {
        // The manager stops first, so that none of its workers is still using the database when it
        // is dropped.
        mKeys.shutdown();
        if (mAdmin && mAdmin->ok() && !mName.empty())
            mAdmin->execute(("DROP DATABASE IF EXISTS `" + mName + "`").c_str());
    }

    void execute(const std::string& sql) {
        // A failed ASSERT in this helper leaves only the helper; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(mAdmin->execute(("USE `" + mName + "`").c_str()));
        ASSERT_TRUE(mAdmin->execute(sql.c_str())) << sql;
    }
    Engine::Int64 number(const std::string& sql) {
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        EXPECT_TRUE(mAdmin->execute(("USE `" + mName + "`").c_str()));
        return mAdmin->queryNumber(sql.c_str());
    }
    // Pumps the answers until count redemptions are answered; bounded.
    std::vector<ActiveKeyManager::UseResult> answers(std::size_t count) {
        std::vector<ActiveKeyManager::UseResult> found;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // One update() may bring several answers, so the inner loop empties the queue before the
        // next pause. After ten seconds the loop gives up and the count check below reports the
        // shortfall instead of hanging.
        while (found.size() < count && std::chrono::steady_clock::now() < until) {
            mKeys.update();
            ActiveKeyManager::UseResult result;
            while (mKeys.hasUseActiveKeyResult(result)) found.push_back(result);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(count, found.size());
        return found;
    }
    // Sends a single request and waits for its answer, so calls in a row see each other's effects.
    // Without an answer it returns a default result, and answers() has already recorded the
    // failure.
    ActiveKeyManager::UseResult redeem(const std::string& account, const std::string& code) {
        EXPECT_TRUE(mKeys.useActiveKey(3, ("name-" + account).c_str(), ("uuid-" + account).c_str(),
                                       account.c_str(), 100, code.c_str()));
        const auto found = answers(1);
        return found.empty() ? ActiveKeyManager::UseResult() : found.front();
    }

    Engine::DB::DBTest::TestServer mServer;
    std::unique_ptr<AdminConnection> mAdmin;
    std::string mName;
    ActiveKeyManager mKeys;
};

TEST_F(ActiveKeyDBTest, ACodeIsRedeemedOnceAndAnAccountTakesOneCodeOfAKind) {
    const ActiveKeyManager::UseResult ok = redeem("acc1", "GIFT-A");
    EXPECT_EQ(ActiveKeyManager::R_Ok, ok.mResult);
    EXPECT_EQ(3, ok.mClientID);
    EXPECT_EQ("name-acc1", ok.mPlayerName);
    EXPECT_EQ("uuid-acc1", ok.mPlayerUUID);
    EXPECT_EQ("Gift", ok.mHead);
    EXPECT_EQ("For you", ok.mBody);
    EXPECT_EQ("1,500;", ok.mResources);
    EXPECT_EQ("5,50000001,3;", ok.mItems);
    EXPECT_EQ(1000000u, ok.mCreateTime);
    EXPECT_EQ(1003600u, ok.mValidTime);

    // The order of the cases matters, since each builds on the redemptions before it. acc1 already
    // took GIFT-A of kind 1, so the unused GIFT-B is refused as R_AccountUsed, while GIFT-C of
    // kind 2 is still granted.
    const struct {
        const char* mAccount;
        const char* mCode;
        Engine::Int32 mResult;
    } cases[] = {
        {"acc2", "GIFT-A", ActiveKeyManager::R_KeyUsed},
        {"acc2", "NO-SUCH", ActiveKeyManager::R_KeyInvalid},
        {"acc1", "GIFT-B", ActiveKeyManager::R_AccountUsed},
        {"acc1", "GIFT-C", ActiveKeyManager::R_Ok},
        // A code held in quotes and SQL stays a parameter.
        {"acc3", "x'; DELETE FROM GiftKey; --", ActiveKeyManager::R_KeyInvalid},
    };
    for (const auto& entry : cases) {
        const ActiveKeyManager::UseResult result = redeem(entry.mAccount, entry.mCode);
        EXPECT_EQ(entry.mResult, result.mResult) << entry.mAccount << " " << entry.mCode;
        // Every answer names the requesting player, reward or not.
        EXPECT_EQ(std::string("uuid-") + entry.mAccount, result.mPlayerUUID);
        if (entry.mResult != ActiveKeyManager::R_Ok) {
            EXPECT_EQ("", result.mHead);
        }
    }
    // All three seeded codes are still there: a redeemed code keeps its row, and the DELETE inside
    // the acc3 code was never run.
    EXPECT_EQ(3, number("SELECT COUNT(*) FROM GiftKey"));
    // The refused redemption of GIFT-B left it free for another account.
    EXPECT_EQ(ActiveKeyManager::R_Ok, redeem("acc4", "GIFT-B").mResult);
}

TEST_F(ActiveKeyDBTest, OneCodeFromManyConnectionsAtOnceHasOneWinner) {
    // Eight different accounts ask before any answer is read, so the four workers compete for the
    // same row. As no account has redeemed before, R_AccountUsed cannot occur and each loser must
    // get R_KeyUsed.
    for (int i = 0; i < 8; ++i) {
        const std::string account = "racer" + std::to_string(i);
        ASSERT_TRUE(mKeys.useActiveKey(i, account.c_str(), ("uuid-" + account).c_str(),
                                       account.c_str(), 0, "GIFT-A"));
    }
    int winners = 0;
    for (const ActiveKeyManager::UseResult& result : answers(8)) {
        if (result.mResult == ActiveKeyManager::R_Ok) {
            ++winners;
        } else {
            EXPECT_EQ(ActiveKeyManager::R_KeyUsed, result.mResult);
        }
    }
    EXPECT_EQ(1, winners);
    // The table of uses must agree with the answers: a loser leaves no row behind.
    EXPECT_EQ(1, number("SELECT COUNT(*) FROM GiftKeyUse"));
}

TEST_F(ActiveKeyDBTest, InvitationsRegisterCountAndCheck) {
    // The code is what follows the semicolon when there is exactly one. With none, or with two as
    // in a;b;c, the whole account is the code, and abc; gives an empty code.
    const struct {
        const char* mAccount;
        const char* mCode;
    } splits[] = {{"abc;xyz", "xyz"}, {"abc", "abc"}, {"abc;", ""}, {"a;b;c", "a;b;c"}};
    for (const auto& entry : splits)
        EXPECT_EQ(entry.mCode, ActiveKeyManager::invitationCodeOf(entry.mAccount));

    ASSERT_TRUE(mKeys.playercreate("up;UPCODE", ""));
    ASSERT_TRUE(mKeys.playercreate("down;DOWNCODE", ""));
    // The requests run on any worker: both characters are registered before the commit.
    const auto registered = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number("SELECT COUNT(*) FROM Invitation") != 2 &&
           std::chrono::steady_clock::now() < registered) {
        mKeys.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(1, number("SELECT COUNT(*) FROM Invitation WHERE code = 'UPCODE'"));
    // DOWNCODE names UPCODE as its inviter, which raises the count of UPCODE from 0 to 1.
    ASSERT_TRUE(mKeys.commitInvitation("DOWNCODE", "UPCODE"));
    // These rows are written directly to get two states: idle has neither count nor extra, and
    // extra has a count of 0 but an extra of 1.
    execute("INSERT INTO Invitation (account, code, count, extra) VALUES ('idle', 'IDLE', 0, 0), "
            "('extra', 'EXTRA', 0, 1)");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Without this wait another worker could read the count of UPCODE before the commit has raised
    // it.
    while (number("SELECT count FROM Invitation WHERE code = 'UPCODE'") != 1 &&
           std::chrono::steady_clock::now() < until) {
        mKeys.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Of these five requests only 11, 13 and 14 are answered. Client 12 has nothing to report,
    // with count and extra both 0, and client 15 asks about a code that was never committed.
    ASSERT_TRUE(mKeys.countInvitation(11, "up;UPCODE"));
    ASSERT_TRUE(mKeys.countInvitation(12, "idle"));
    ASSERT_TRUE(mKeys.countInvitation(13, "extra"));
    ASSERT_TRUE(mKeys.checkInvitation(14, "down;DOWNCODE", "UPCODE"));
    ASSERT_TRUE(mKeys.checkInvitation(15, "down;DOWNCODE", "NOCODE"));
    std::vector<ActiveKeyManager::InvitationResult> counts;
    std::vector<ActiveKeyManager::InvitationValid> checks;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((counts.size() < 2 || checks.size() < 1) && std::chrono::steady_clock::now() < end) {
        mKeys.update();
        ActiveKeyManager::InvitationResult count;
        while (mKeys.hasInvitationResult(count)) counts.push_back(count);
        ActiveKeyManager::InvitationValid valid;
        while (mKeys.hasInvitationValid(valid)) checks.push_back(valid);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Give the unanswered requests a moment: no row, no record.
    for (int i = 0; i < 50; ++i) {
        // Fifty rounds of 2 ms keep pumping for at least 100 ms, so that a late count would reach
        // the queue and be caught by the check below.
        mKeys.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ActiveKeyManager::InvitationResult extraCount;
    EXPECT_FALSE(mKeys.hasInvitationResult(extraCount));
    ASSERT_EQ(2u, counts.size());
    // The two counts may arrive in either order, so each is recognised by its client id.
    for (const auto& count : counts) {
        if (count.mClientID == 11) {
            EXPECT_EQ(1, count.mCount);
            EXPECT_EQ("up;UPCODE", count.mAccount);
        } else {
            EXPECT_EQ(13, count.mClientID);
            EXPECT_EQ(0, count.mCount);
            EXPECT_EQ(1, count.mExtra);
        }
    }
    ASSERT_EQ(1u, checks.size());
    EXPECT_EQ(14, checks[0].mClientID);
    EXPECT_EQ("UPCODE", checks[0].mCode);
    EXPECT_EQ(1, checks[0].mIsValid);
}

}  // namespace
