// Score reports to a stand-in web centre: which scores are sent, the exact request, and the
// walking-steps throttle.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Scenes/RankSystem.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/FreePort.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

namespace {

// Time limits in milliseconds: the first for the web centre process to start listening, the second
// for the expected reports to arrive.
constexpr int kStartMs = 15000;
constexpr int kWaitMs = 10000;

// "%XX" and "+" of a query back to bytes.
std::string urlDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more characters after the "%"; a cut-off one at the end is copied as
        // it stands. In "a%20b" the "%" is at 1, the space is added, and i moves to 3 so that the
        // loop goes on at "b".
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            // Only a bare "+" means a space. A real plus sign arrives as "%2B" and is handled by
            // the branch above.
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// The parameters of each "GET /private/update_ranks?..." line the web centre printed.
std::vector<std::map<std::string, std::string>> reports(const std::string& output) {
    std::vector<std::map<std::string, std::string>> found;
    const std::string start = "GET /private/update_ranks?";
    for (size_t at = output.find(start); at != std::string::npos;
         at = output.find(start, at + 1)) {
        const size_t from = at + start.size();
        // The query ends at the first space after it; spaces inside values are encoded and cannot
        // end it early.
        const std::string query = output.substr(from, output.find(' ', from) - from);
        std::map<std::string, std::string> params;
        size_t begin = 0;
        // For "t=3&v=77", 8 characters long, the pairs start at 0 and 4. The last one ends at 8,
        // which sets begin to 9 and stops the loop.
        while (begin <= query.size()) {
            size_t end = query.find('&', begin);
            if (end == std::string::npos) end = query.size();
            const std::string pair = query.substr(begin, end - begin);
            // The pair is split before it is decoded, so an encoded "&" or "=" inside a value,
            // such as the JSON in "d", does not break it up. A piece without "=" is skipped.
            const size_t equals = pair.find('=');
            if (equals != std::string::npos)
                params[urlDecode(pair.substr(0, equals))] = urlDecode(pair.substr(equals + 1));
            begin = end + 1;
        }
        found.push_back(params);
    }
    return found;
}

// Runs a real HTTP exchange: RankSystem queues a report, the host's HTTP queue sends it to a
// FakeWebCentre process, and the test reads the request back from what that process printed. Time
// for the throttle comes from mNow, not from the system clock.
class RankReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host is created before anything else, because the player set and rank system used
        // below are fetched through getInstance() afterwards.
        mApp = std::make_unique<Worldhost>();
        mProbe = std::make_unique<WorldhostProbe>(*mApp);
        ASSERT_TRUE(PlayerSet::getInstance()->initPlayers(4));
        PlayerSet* players = PlayerSet::getInstance();
        // addBlankPlayer gives an index, which getPlayer turns into the player. The quotes in the
        // account and the "ä" in the name make the reports need both JSON and URL escaping.
        mPlayer = players->getPlayer(players->addBlankPlayer(1, "uuid-R", "acc \"R\"", "Ränk"));
        ASSERT_NE(mPlayer, nullptr);
        mRanks = RankSystem::getInstance();
        ASSERT_NE(mRanks, nullptr);
        // The clock reads mNow on each call, so a test moves time forward just by changing that
        // field.
        mRanks->setClock([this] { return mNow; });
        mDir.write("answers.txt", "");
        mWeb = std::make_unique<ProgramProcess>("FakeWebCentre");
        const int port = pickFreePort();
        ASSERT_TRUE(mWeb->start(mDir.path(), {std::to_string(port)}));
        // Waits until the process listens before its address is handed to the host, so no report
        // is sent to a closed port.
        ASSERT_TRUE(mWeb->waitForOutput("listening on", kStartMs)) << mWeb->output();
        mProbe->setWebCenter("http://127.0.0.1:" + std::to_string(port) + "/", "Test");
        ASSERT_TRUE(mProbe->httpQueue().startup(1, mApp.get()));
    }
    void TearDown() override {
        // The web centre stops first. The probe was built on *mApp, so it has to go before the
        // host does.
        mWeb.reset();
        mProbe.reset();
        mApp.reset();
    }

    // Waits until the web centre printed count reports (and a little longer, so that any
    // further report would show).
    std::vector<std::map<std::string, std::string>> received(size_t count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (reports(mWeb->output()).size() < count && std::chrono::steady_clock::now() < until) {
            // The queue is driven from this loop, as nothing else in the test calls update().
            mProbe->httpQueue().update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // 40 rounds of 5 ms give at least 200 ms more, enough for a surplus report to appear and
        // make the count wrong.
        for (int i = 0; i < 40; ++i) {
            mProbe->httpQueue().update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return reports(mWeb->output());
    }

    ScratchDir mDir;
    std::unique_ptr<Worldhost> mApp;
    std::unique_ptr<WorldhostProbe> mProbe;
    std::unique_ptr<ProgramProcess> mWeb;
    // Both pointers are borrowed; the fixture does not delete them.
    RankSystem* mRanks = nullptr;
    Player* mPlayer = nullptr;
    std::time_t mNow = 1000;
};

TEST(RankScoreTest, LevelScoresJoinLevelAndProgress) {
    // The score is level x 100 plus the progress in whole percent, at most 99: 300 of 1200 is 25,
    // giving 1225, and 999 of 1000 is cut to 99, giving 299. A full bar counts 99, so it stays
    // below the next level. With nothing needed, 5 of 0 adds 0, but 0 of 0 counts as full and
    // gives 399.
    const struct {
        Engine::Int32 mLevel, mExperience, mNeeded, mScore;
    } cases[] = {{12, 300, 1200, 1225}, {12, 1200, 1200, 1299}, {2, 999, 1000, 299},
                 {50, 1, 3, 5033},      {7, 5, 0, 700},         {3, 0, 0, 399}};
    for (const auto& c : cases)
        EXPECT_EQ(c.mScore, RankSystem::levelScore(c.mLevel, c.mExperience, c.mNeeded))
            << c.mLevel << " " << c.mExperience << "/" << c.mNeeded;
}

// "d" is the player as jsoncpp writes him compactly, members in key order and a line feed,
// whether his names are plain ASCII or need escapes.
TEST(RankParamsTest, TheDescriptionIsThePlayerAsCompactJson) {
    Worldhost app;
    PlayerSet* players = PlayerSet::getInstance();
    // The cases share one player set, so it needs a slot for each of them; 16 is more than enough.
    ASSERT_TRUE(players->initPlayers(16));
    const struct {
        const char* mAccount;
        const char* mName;
        const char* mUUID;
        Engine::Int32 mLevel, mValue;
        const char* mDescription;
    } cases[] = {
        {"acc1", "Hero", "uuid-1", 12, 1225,
         "{\"a\":\"acc1\",\"l\":12,\"n\":\"Hero\",\"u\":\"uuid-1\",\"v\":1225,\"vl\":0}\n"},
        {"a/b c~", "{[x]}:,", "uuid-2", 1, -5,
         "{\"a\":\"a/b c~\",\"l\":1,\"n\":\"{[x]}:,\",\"u\":\"uuid-2\",\"v\":-5,\"vl\":0}\n"},
        {"q\"b\\s", "Tab\tEnd\x01", "uuid-3", 2, 0,
         "{\"a\":\"q\\\"b\\\\s\",\"l\":2,\"n\":\"Tab\\tEnd\\u0001\",\"u\":\"uuid-3\","
         "\"v\":0,\"vl\":0}\n"},
        {"acc4", "R\xc3\xa4nk", "uuid-4", 3, 7,
         "{\"a\":\"acc4\",\"l\":3,\"n\":\"R\\u00e4nk\",\"u\":\"uuid-4\",\"v\":7,\"vl\":0}\n"},
    };
    for (const auto& c : cases) {
        Player* player =
            players->getPlayer(players->addBlankPlayer(1, c.mUUID, c.mAccount, c.mName));
        ASSERT_NE(player, nullptr) << c.mUUID;
        player->setLevel(c.mLevel);
        // buildParams is called directly, so the text is checked without the URL encoding or the
        // web centre.
        const auto params = RankSystem::buildParams(9, RankSystem::RT_Endless, player, c.mValue);
        EXPECT_EQ(c.mDescription, params.at("d")) << c.mUUID;
        EXPECT_EQ(std::to_string(c.mValue), params.at("v")) << c.mUUID;
    }
}

// Scores at their thresholds send nothing; the others send one GET each whose "v" and the
// "v" of "d" agree, "d" being compact JSON in key order with a line feed.
TEST_F(RankReportTest, ReportsAboveTheirThresholdsCarryThePlayer) {
    mPlayer->setLevel(1);
    mRanks->logLevel(mPlayer);
    mRanks->logVipLevel(mPlayer);
    mRanks->logBattlePoint(mPlayer);
    mRanks->logEndless(mPlayer, 0);
    mRanks->logWalkingSteps(mPlayer, 0);
    mRanks->logWalkingSteps(mPlayer, -4);
    mRanks->logEndless(mPlayer, 77);
    // The clock has not moved since the calls with 0 and -4, yet this report must go out, so a
    // score that is not sent does not start the ten-second wait.
    mRanks->logWalkingSteps(mPlayer, 1234);
    const auto all = received(2);
    // Stops the test on a wrong count, because all[0] and all[1] are read below.
    ASSERT_EQ(2u, all.size()) << mWeb->output();
    const std::map<std::string, std::string> endless = {
        {"svrid", std::to_string(mApp->getServerID())},
        {"t", "3"},
        {"k", "uuid-R"},
        {"v", "77"},
        {"d",
         "{\"a\":\"acc \\\"R\\\"\",\"l\":1,\"n\":\"R\\u00e4nk\",\"u\":\"uuid-R\",\"v\":77,"
         "\"vl\":0}\n"}};
    // Compares the whole map, so an extra or missing parameter fails as well as a wrong value.
    EXPECT_EQ(endless, all[0]);
    EXPECT_EQ("4", all[1].at("t"));
    EXPECT_EQ("1234", all[1].at("v"));
    // The comma after 1234 makes sure the number ends there and is not the start of a longer one.
    EXPECT_NE(std::string::npos, all[1].at("d").find("\"v\":1234,"));
}

TEST_F(RankReportTest, WalkingStepsAreReportedOnceInTenSeconds) {
    mRanks->logWalkingSteps(mPlayer, 10);
    // The time is now 1009, 9 seconds after the first report, which is still too early.
    mNow += 9;
    mRanks->logWalkingSteps(mPlayer, 20);  // dropped
    // At 1010 exactly ten seconds have passed since the report of 10, which is enough. The dropped
    // call at 1009 does not restart the wait, or 30 would be dropped too.
    mNow += 1;
    mRanks->logWalkingSteps(mPlayer, 30);
    const auto all = received(2);
    ASSERT_EQ(2u, all.size()) << mWeb->output();
    EXPECT_EQ("10", all[0].at("v"));
    EXPECT_EQ("30", all[1].at("v"));
}

}  // namespace
