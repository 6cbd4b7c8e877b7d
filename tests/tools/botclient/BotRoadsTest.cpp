// The bot program as a user runs it: each road through the real Worldhost, Gatehost,
// Skirmbroker and Skirmhost (with the fake payment and GM tool servers) on a game database of
// the test's own, the sample tables and scripts; its exit status and the lines it prints.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ProgramProcess.h"
#include "support/RoadWorld.h"

namespace {

// How long one run of the bot program may take (ms): logins, a road and its answers.
constexpr int kBotRunMs = 240000;

// Runs the bot program in a folder of its own; its exit status (ProgramProcess::kStillRunning
// when it did not end in time) and what it printed.
int runBot(const std::string& folder, const std::vector<std::string>& args, std::string& output) {
    ProgramProcess bot("bot");
    if (!bot.start(folder, args)) return ProgramProcess::kStillRunning;
    const int status = bot.waitExit(kBotRunMs);
    output = bot.output();
    return status;
}

class BotRoadsTest : public RoadWorld {
protected:
    void SetUp() override {
        if (!ProgramProcess("bot").isBuilt()) GTEST_SKIP() << "bot is not built";
        RoadWorld::SetUp();
    }

    // The bot program against the world: bots bots in one thread, no idle time, a road.
    int takeRoad(const std::string& road, int bots, std::string& output) {
        const std::string folder = mDir.file("bot-" + road);
        std::filesystem::create_directories(folder);
        return runBot(
            folder,
            {std::to_string(mPeers.servicePort()), std::to_string(bots), std::to_string(bots), "0",
             "hmkey", std::to_string(kWorldServerID), "8", "6379", "--road", road},
            output);
    }
};

// Every road in turn on one world, each ending with status 0 and showing what the world
// answered at its main step; the bots are new characters when the first road starts.
TEST_F(BotRoadsTest, EveryRoadEndsWellAndShowsWhatTheWorldAnswered) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    struct Case {
        const char* mRoad;
        int mBots;
        std::vector<std::string> mLines;
    };
    const Case cases[] = {
        {"items",
         1,
         {"items    bot0_0 has 2 roles; role ", " (job 1) wears 1 items, weapon 11011011",
          "items    weapon taken off role ", "items    bag: 1 of ", ", 1 x item 11011011",
          "items    item 11011011 worn by role ", " again: done",
          "items    vitality bought: done"}},
        {"lottery",
         1,
         {"lottery  item draw won 5 x item 55010001 (type 5)", "lottery  summoned pet 1001",
          "into battle slot 1: done"}},
        {"dungeon",
         1,
         {"dungeon  entered dungeon 20101",
          "dungeon  finished with 3 stars in 1 s: 60 experience, 300 money, reward 201"}},
        {"social",
         2,
         {"social   bot0_0 asks bot0_1 to be friends: done", "social   bot0_1 agrees: done",
          "social   bot0_0 has 1 friends: bot0_1 (on line)",
          "social   bot0_1 hears bot0_0 on channel 3: \"hello from bot0_0\""}},
        {"guild",
         2,
         {"guild    bought gold_300 with order SN1: done",
          "guild    bot0_0 founds guild Bots with gold money: done",
          "guild    bot0_1 applies to Bots: refused (Err_LevelLimitation)",
          "guild    guild Bots members: bot0_0 (post 5)",
          "guild    bot0_0 hears bot0_0 on channel 2: \"hello guild from bot0_0\""}},
        {"battle",
         2,
         {"battle   bot0_0 is sent to the battle server at 127.0.0.1:" +
              std::to_string(mPeers.battlePort()) + ", camp 0",
          "battle   bot0_1 is sent to the battle server at 127.0.0.1:" +
              std::to_string(mPeers.battlePort()) + ", camp 1",
          "battle   bot0_1 hears battle"}},
    };
    for (const Case& road : cases) {
        SCOPED_TRACE(road.mRoad);
        std::string output;
        EXPECT_EQ(0, takeRoad(road.mRoad, road.mBots, output)) << output << allOutput();
        for (const std::string& line : road.mLines)
            EXPECT_NE(std::string::npos, output.find(line)) << line << "\n" << output;
    }
}

// Scripts that leave the battle request unanswered: the battle road says what did not come and
// ends with status 1 once its wait is over.
TEST_F(BotRoadsTest, ARoadWhoseAnswerDoesNotComeSaysWhatIsMissingAndFails) {
    appendScript("engine.py", "\nInstance.textHandlers['battle'] = lambda player, params: None\n");
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::string output;
    EXPECT_EQ(1, takeRoad("battle", 2, output)) << output;
    EXPECT_NE(std::string::npos,
              output.find("battle   no battle started by the scripts within 30000 ms"))
        << output;
}

// A name that is no road, or a road with fewer bots than it needs: the usage and status 2,
// before any connection.
TEST(BotRoads, AnUnknownRoadOrTooFewBotsGiveTheUsage) {
    if (!ProgramProcess("bot").isBuilt()) GTEST_SKIP() << "bot is not built";
    ScratchDir dir;
    const std::vector<std::vector<std::string>> refused = {
        {"1", "1", "1", "0", "--road", "fishing"},
        {"1", "1", "1", "0", "--road", "social"},
        {"1", "1", "1", "0", "--road"},
    };
    for (const std::vector<std::string>& args : refused) {
        SCOPED_TRACE(args.back());
        std::string output;
        EXPECT_EQ(2, runBot(dir.path(), args, output));
        EXPECT_NE(std::string::npos,
                  output.find("roads: items, lottery, dungeon, battle, guild, social"))
            << output;
    }
}

}  // namespace
