// A battle end to end: two bots logged in through the real Gatehost and Worldhost have the
// sample scripts start a battle through the real Skirmbroker and join them to it; each is
// sent to the real Skirmhost, where their battle bots fight until one dies (the killer
// buffed by the scripts on the way). The death and the revive request reach the scripts,
// the revive offer reaches the client, whose request reaches the scripts, whose grant comes
// back from the battle server; the scripts' end of the battle reaches each player once and
// the scripts once.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BattleBot.h"
#include "BotEvents.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/PyMessages.h"
#include "support/RoadWorld.h"
#include "tools/botclient/BotBattle.h"
#include "tools/botclient/TextMessage.h"

namespace {

const char* const kPrefix = "battleroad";
// The sample battle map the scripts start; its settings are replaced so that the two camps
// spawn one unit apart, the first facing the second, without protection.
constexpr Engine::Int32 kMapID = 1;
const char* const kMapSettings = "{\"RefreshPoints\":[[8,0],[9,0]],\"ProtectedTime\":0}";
// Battle attributes: hit (5) and the three classes of the sample's roles.
constexpr Engine::Int32 kHit = 5;
constexpr Engine::Int32 kJobs[] = {1, 2, 3};
// The buff the scripts give the killer.
constexpr Engine::Int32 kBuffID = 3;
// The gold price the scripts put on the revive.
constexpr Engine::Int32 kRevivePrice = 10;
// How long one battle answer is waited for (ms), and how often a script record is read.
constexpr int kBattleWaitMs = 10000;
constexpr int kRecordReads = 100;
constexpr int kRecordPauseMs = 100;
// Casts of the killer, each followed by a short wait for the death.
constexpr int kCasts = 60;
constexpr int kCastWaitMs = 250;
// Bots in the pool: the killer (camp 0) and the one who dies (camp 1).
constexpr Engine::Int32 kKiller = 0;
constexpr Engine::Int32 kVictim = 1;

class BattleRoadTest : public RoadWorld {
protected:
    // Sends a text message from a bot and returns the values of its answer after the name
    // (empty when none came or it was another message).
    std::vector<std::string> ask(Engine::Int32 bot, const TextMessage& message) {
        const std::string name = TextMessage::values(message.bytes()).at(0);
        mBots->sendScriptMessage(bot, message.bytes());
        const std::string answer = mBots->waitForScriptMessage(bot, mSeen[bot], kRoadWaitMs);
        if (answer.empty()) return {};
        ++mSeen[bot];
        std::vector<std::string> values = TextMessage::values(answer);
        if (values.empty() || values[0] != name) return {};
        values.erase(values.begin());
        return values;
    }

    // The scripts' record of the battle events of an id, read until it holds count entries
    // (bounded); what was read last.
    std::vector<std::string> recorded(Engine::Int32 id, size_t count) {
        std::vector<std::string> events;
        for (int read = 0; read < kRecordReads; ++read) {
            const size_t answered = mSeen[kKiller];
            events = ask(kKiller, TextMessage("battleevents").integer(id));
            // No answer at all: the world is not listening any more.
            if (events.size() >= count || mSeen[kKiller] == answered) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kRecordPauseMs));
        }
        return events;
    }

    // The battle messages of an id a bot has received.
    std::vector<std::string> battleMessages(Engine::Int32 bot, Engine::UInt8 id) const {
        std::vector<std::string> found;
        for (const std::string& message : mBots->battleMessages(bot))
            if (!message.empty() && static_cast<Engine::UInt8>(message[0]) == id)
                found.push_back(message);
        return found;
    }

    std::string waitForBattleMessage(Engine::Int32 bot, Engine::UInt8 id) const {
        return mBots->waitForBattleMessage(
            bot, 0,
            [id](const std::string& message) {
                return static_cast<Engine::UInt8>(message[0]) == id;
            },
            kRoadWaitMs);
    }

    std::unique_ptr<BotPool> mBots;
    size_t mSeen[2] = {0, 0};
};

TEST_F(BattleRoadTest, AScriptedBattleIsFoughtOnTheBattleServerAndEndsOnce) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    // The map settings are read when a battle starts.
    std::ofstream(mPeers.folder("skirmhost") + "/settings/Battle/BattleMap/map_" +
                  std::to_string(kMapID) + ".json")
        << kMapSettings;
    mBots = startPool(2, kPrefix);
    mBots->login();
    mBots->create();
    ASSERT_TRUE(waitFor([&] {
        const BotStats stats = mBots->stats();
        return stats.mLoggedIn == 2 && stats.mMustCreate == stats.mCreated;
    })) << allOutput();
    const BotPlayerInfo killer = lastPlayerInfo(*mBots, kKiller);
    const BotPlayerInfo victim = lastPlayerInfo(*mBots, kVictim);
    ASSERT_FALSE(killer.mUUID.empty());
    ASSERT_FALSE(victim.mUUID.empty());

    // The killer always hits; every role of the victim has a single point of life.
    EXPECT_EQ(
        std::vector<std::string>{"1"},
        ask(kKiller,
            TextMessage("battleattr").text(killer.mUUID).integer(kHit).integer(1000).integer(0)));
    for (Engine::Int32 job : kJobs) {
        ASSERT_FALSE(
            ask(kKiller, TextMessage("battlehp").text(victim.mUUID).integer(job).real(0.001f))
                .empty());
    }

    // Start and join: each player is sent to the battle server with his camp.
    const std::vector<std::string> started = ask(kKiller, TextMessage("battle")
                                                              .integer(kMapID)
                                                              .text(killer.mUUID)
                                                              .integer(0)
                                                              .text(victim.mUUID)
                                                              .integer(1));
    ASSERT_EQ(1u, started.size()) << allOutput();
    const std::string index = started[0];
    for (Engine::Int32 bot : {kKiller, kVictim}) {
        SCOPED_TRACE(bot);
        BotBattle::Start start;
        ASSERT_TRUE(BotBattle::readStart(waitForBattleMessage(bot, S2C_BattleGameStart), start))
            << allOutput() << mPeers.output("broker") << mPeers.output("skirmhost");
        EXPECT_EQ(bot == kKiller ? 0 : 1, start.mCampID);
        EXPECT_EQ("127.0.0.1", start.mHost);
        EXPECT_EQ(mPeers.battlePort(), start.mPort);
    }
    EXPECT_EQ(std::vector<std::string>{"150|" + index}, recorded(MSG_BATTLEGAME_GAME_STARTED, 1));
    EXPECT_EQ((std::vector<std::string>{"154|" + index + "|" + killer.mUUID + "|1",
                                        "154|" + index + "|" + victim.mUUID + "|1"}),
              recorded(MSG_BATTLEGAME_PLAYER_JOINED, 2));

    // On the battle server.
    BattleBot fighter(killer.mUUID, 1);
    BattleBot target(victim.mUUID, 2);
    for (BattleBot* bot : {&fighter, &target}) {
        ASSERT_TRUE(bot->connect(mPeers.battlePort())) << bot->uuid();
        ASSERT_TRUE(bot->login(kBattleWaitMs)) << bot->uuid() << mPeers.output("skirmhost");
    }
    for (BattleBot* bot : {&fighter, &target}) ASSERT_TRUE(bot->sendLoaded());
    for (BattleBot* bot : {&fighter, &target}) {
        ASSERT_TRUE(
            bot->waitUntil([bot] { return bot->participants().size() == 2; }, kBattleWaitMs))
            << bot->uuid() << mPeers.output("skirmhost");
    }
    // A buff order reaches the battle and its result the scripts.
    EXPECT_EQ(std::vector<std::string>{"1"}, ask(kKiller, TextMessage("battlebuff")
                                                              .integer(std::stoi(index))
                                                              .integer(kBuffID)
                                                              .integer(20)
                                                              .integer(60)));
    EXPECT_EQ((std::vector<std::string>{"161|" + index + "|" + killer.mUUID + "|" +
                                        std::to_string(kBuffID) + "|1"}),
              recorded(MSG_BATTLEGAME_PLAYER_BUFF, 1));

    const Engine::Int32 victimIndex = target.playerIndex();
    const auto victimGone = [victimIndex](const bot::RemovePlayer& removed) {
        return removed.playerIndex == victimIndex;
    };
    const Engine::Int32 attack =
        fighter.actorClass() * 100000 + 1010001;  // the common attack of the class
    bool dead = false;
    for (int cast = 0; cast < kCasts && !dead; ++cast) {
        const auto& seen = fighter.participants();
        auto other = seen.find(victimIndex);
        ASSERT_NE(seen.end(), other);
        bot::Point direction{other->second.position.x - fighter.position().x,
                             other->second.position.y - fighter.position().y};
        if (std::fabs(direction.x) + std::fabs(direction.y) == 0.0f) direction = {1.0f, 0.0f};
        ASSERT_TRUE(fighter.castSkill(attack, direction));
        (void)fighter.pollFor(kCastWaitMs / 2);
        dead = target.waitFor<bot::RemovePlayer>(kCastWaitMs / 2, victimGone).has_value();
    }
    ASSERT_TRUE(dead) << mPeers.output("skirmhost");

    // The death and the revive request reach the scripts.
    EXPECT_EQ(std::vector<std::string>{"155|" + index + "|" + victim.mUUID},
              recorded(MSG_BATTLEGAME_PLAYER_DEAD, 1));
    const std::vector<std::string> needs = recorded(MSG_BATTLEGAME_PLAYER_NEED_REVIVE, 1);
    ASSERT_EQ(1u, needs.size());
    const std::string needPrefix = "159|" + index + "|" + victim.mUUID + "|" + killer.mName + "||";
    ASSERT_EQ(needPrefix, needs[0].substr(0, needPrefix.size()));
    const Engine::Int32 secondsLeft = std::stoi(needs[0].substr(needPrefix.size()));
    EXPECT_GT(secondsLeft, 0);

    // The scripts show the offer; the client asks; the scripts grant it.
    EXPECT_EQ(std::vector<std::string>{"1"},
              ask(kVictim, TextMessage("showrevive").integer(kRevivePrice)));
    BotBattle::ReviveOffer offer;
    ASSERT_TRUE(
        BotBattle::readReviveOffer(waitForBattleMessage(kVictim, S2C_ShowBattleGameRevive), offer));
    EXPECT_EQ(kRevivePrice, offer.mPrice);
    EXPECT_EQ(secondsLeft, offer.mTimeLeft);
    EXPECT_EQ(killer.mName, offer.mKillerName);
    EXPECT_EQ("", offer.mKillerGuildName);
    mBots->sendScriptMessage(kVictim, BotBattle::reviveMessage());
    EXPECT_EQ(std::vector<std::string>{"160|" + index + "|" + victim.mUUID},
              recorded(MSG_BATTLEGAME_PLAYER_REQUEST_REVIVE, 1));
    EXPECT_TRUE(battleMessages(kVictim, S2C_BattleGameRevive).empty());
    EXPECT_EQ(std::vector<std::string>{"1"},
              ask(kVictim, TextMessage("battlerevive").integer(std::stoi(index))));
    EXPECT_EQ(std::vector<std::string>{"158|" + index + "|" + victim.mUUID + "|1"},
              recorded(MSG_BATTLEGAME_PLAYER_REVIVE, 1));
    EXPECT_TRUE(target.waitFor<bot::PlayerRevive>(kBattleWaitMs).has_value());

    // The scripts end the battle: each camp hears it once, the scripts once.
    EXPECT_EQ(std::vector<std::string>{index},
              ask(kKiller, TextMessage("battleend").integer(std::stoi(index))));
    for (Engine::Int32 bot : {kKiller, kVictim}) {
        BotBattle::Over over;
        ASSERT_TRUE(BotBattle::readOver(waitForBattleMessage(bot, S2C_BattleGameOver), over))
            << allOutput();
        EXPECT_EQ(bot == kKiller ? 0 : 1, over.mCampID);
        EXPECT_EQ(0, over.mResult);
    }
    EXPECT_EQ(std::vector<std::string>{"152|" + index}, recorded(MSG_BATTLEGAME_GAME_FINISHED, 1));
    // A later round trip through the world shows nothing more arrived.
    EXPECT_EQ(std::vector<std::string>{"152|" + index},
              ask(kKiller, TextMessage("battleevents").integer(MSG_BATTLEGAME_GAME_FINISHED)));
    for (Engine::Int32 bot : {kKiller, kVictim}) {
        EXPECT_EQ(1u, battleMessages(bot, S2C_BattleGameOver).size()) << bot;
        EXPECT_EQ(1u, battleMessages(bot, S2C_BattleGameStart).size()) << bot;
    }
    mBots->stop();
}

}  // namespace
