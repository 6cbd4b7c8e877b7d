// An arena win through the real programs: a bot challenges a robot, reports the win, and
// the place it took is still its own after an orderly restart.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"
#include "support/RoadWorld.h"

namespace {

// Generous, since an answer passes through several real processes; it is an upper limit and costs
// nothing when the answer comes early.
constexpr int kMessageWaitMs = 60000;
// The peers' ladder: 21 places, place r held by the sample robot "Sentinel" r + 1. A player
// without a place draws among places 16 to 20.
constexpr Engine::Int32 kMaxRank = 21;
// The target must lie among places 16 to 20, which a newcomer may challenge. Place 19 belongs to
// Sentinel 19 + 1, hence the name Sentinel0020; change the two together.
constexpr Engine::Int32 kTargetRank = 19;
const char* const kTargetName = "Sentinel0020";

class ArenaRoadTest : public RoadWorld {
protected:
    // The bot's names follow from this prefix and its index 0: the character is arena0 and the
    // account hm_arena0, as the stored row shows below.
    std::unique_ptr<BotPool> startPool() { return RoadWorld::startPool(1, "arena"); }

    // The rank field (rank + 1) of an overview.
    static Engine::Int32 shownRank(const std::string& overview) {
        S2CGetArenaInfo header{};
        // A missing or short message gives -1, which no expected rank equals, so a timeout shows
        // up as a failed comparison.
        if (overview.size() < sizeof(header)) return -1;
        std::memcpy(&header, overview.data(), sizeof(header));
        return header.mRank;
    }
};

TEST_F(ArenaRoadTest, AWonPlaceSurvivesAnOrderlyRestart) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = startPool();
    bots->login();
    bots->create();
    ASSERT_TRUE(waitFor([&] { return bots->stats().mCreated == 1; })) << mWorld->output();
    const std::string overview(1, static_cast<char>(C2S_GetArenaInfo));

    bots->sendScriptMessage(0, overview);
    const std::string before = bots->waitForArenaMessage(0, 0, kMessageWaitMs);
    // No place is shown as 22, one more than the 21 that the last place, 20, would show.
    EXPECT_EQ(kMaxRank + 1, shownRank(before))
        << "a new character holds no place; " << bots->stats().describe();

    // The first argument is the phase: 0 opens the fight, 1 below reports it won.
    bots->sendScriptMessage(0, BotPool::arenaAttackMessage(0, kTargetName));
    // The second argument is the number of arena messages already seen: the overview was the
    // first, so this waits for the one after it.
    const std::string started = bots->waitForArenaMessage(0, 1, kMessageWaitMs);
    ASSERT_GE(started.size(), sizeof(S2CAttackArenaPlayer) + sizeof(PlayerBaseInfo))
        << bots->stats().describe() << "\n"
        << mWorld->output();
    S2CAttackArenaPlayer answer{};
    std::memcpy(&answer, started.data(), sizeof(answer));
    // The gtest macros take their arguments by reference, so fields of the wire structures are
    // copied into locals before they are compared.
    const Engine::Int32 protocol = answer.mProtocol;
    const Engine::Int32 startResult = answer.mResult;
    const Engine::Int32 robot = answer.mIsRobot;
    EXPECT_EQ(S2C_AttackArenaPlayer, protocol);
    ASSERT_EQ(Err_Ok, startResult);
    EXPECT_EQ(1, robot);
    PlayerBaseInfo opponent{};
    std::memcpy(&opponent, started.data() + sizeof(answer), sizeof(opponent));
    EXPECT_STREQ(kTargetName, opponent.mName);

    bots->sendScriptMessage(0, BotPool::arenaAttackMessage(1, kTargetName));
    const std::string won = bots->waitForArenaMessage(0, 2, kMessageWaitMs);
    // The answer to a win carries the player's own ArenaPlayerInfo where the opening answer
    // carried the opponent's PlayerBaseInfo, so its size tells the two apart.
    ASSERT_EQ(sizeof(S2CAttackArenaPlayer) + sizeof(ArenaPlayerInfo), won.size());
    std::memcpy(&answer, won.data(), sizeof(answer));
    const Engine::Int32 result = answer.mResult;
    const Engine::Int32 energy = answer.mEnergy;
    EXPECT_EQ(Err_Ok, result);
    EXPECT_GT(energy, 0);
    ArenaPlayerInfo self{};
    std::memcpy(&self, won.data() + sizeof(answer), sizeof(self));
    const Engine::Int32 rank = self.mRank;
    // The rank is the plain place here, 19, whereas the overview shows it as 20.
    EXPECT_EQ(kTargetRank, rank);
    EXPECT_STREQ("arena0", self.mName);

    EXPECT_EQ(0, bots->stats().mBadFrames);
    // The world is stopped before the tables are read, so its pending writes are done by then.
    stopWorld();
    bots->stop();
    EXPECT_EQ(std::vector<std::string>{"arena0|hm_arena0|0"},
              rows("SELECT CONCAT_WS('|', name, account, robot) FROM ArenaInfo WHERE `rank` = " +
                   std::to_string(kTargetRank)));
    // The player must hold one place only; a second row would put him on the ladder twice after a
    // restart.
    EXPECT_EQ(std::vector<std::string>{"1"},
              rows("SELECT COUNT(*) FROM ArenaInfo WHERE name = 'arena0'"));

    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> again = startPool();
    // The character already exists, so the second pool only logs in. Its message count starts at 0
    // again, as does the index waited for below.
    again->login();
    again->sendScriptMessage(0, overview);
    const std::string after = again->waitForArenaMessage(0, 0, kMessageWaitMs);
    EXPECT_EQ(kTargetRank + 1, shownRank(after)) << mWorld->output();
    again->stop();
}

}  // namespace
