/*
 * Drives a battle of two participants through Game and checks the outcome on the actors and in the
 * messages RecordingOutbox kept. The fixture starts the battle from serialized bytes, connects p
 * as client 31 and q as client 32, reports both loaded, runs one frame and then empties the
 * outbox, so a test does not count the messages of the start. The tests then kill, move or switch
 * heroes, run a frame where the change needs one, and compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "Projects/Skirmhost/Game.h"
#include "Projects/Skirmhost/ProtocolData.h"
#include "support/BattleTestKit.h"

// A participant and its heroes: which one is current, and what the clients hear of a switch.

namespace {

constexpr int kNoSuchMap = 987654;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        BattleGame::Tools::updateCurTime(2000000);
        mGame.setIndex(0);
        const std::string data = kit::bytes(kit::game(
            kNoSuchMap, 0,
            {{kit::player("p", 0, {kit::role(3, 30), kit::role(1, 10), kit::role(2, 20)}, 1)},
             {kit::player("q", 1, {kit::role(1, 10)})}}));
        ASSERT_TRUE(mGame.startup(data.data(), static_cast<int>(data.size())));
        mGame.playerOnline("p", 31);
        mGame.playerOnline("q", 32);
        mGame.playerLoaded("p");
        mGame.playerLoaded("q");
        mPlayer = mGame.getPlayerByUUID("p");
        mGame.update(20);
        mOut.reset();
    }
    Actor* hero(int actorClass) { return mGame.getActor(mPlayer->getAllActors().at(actorClass)); }
    Actor* current() { return mGame.getActor(mPlayer->getCurActor()); }

    // Declared before mGame, so it is registered before the battle is built and still there while
    // the battle is destroyed.
    kit::RecordingOutbox mOut;
    Game mGame;
    Player* mPlayer = nullptr;
};

TEST_F(PlayerTest, DeadCurrentHeroIsReplacedNextFrameWhereItFell) {
    ASSERT_EQ(1, current()->getClass());
    EXPECT_EQ(Actor::S_Hide, hero(2)->getStatus());
    hero(1)->setPosition(Vector2(3.0f, 4.0f));
    mGame.update(20);  // the participant records where its hero stands
    hero(1)->setCurHP(0);
    mGame.update(20);
    // Class 2 takes over, although class 3 comes first in p's role list and has more HP (30
    // against 20).
    ASSERT_EQ(2, current()->getClass());
    EXPECT_EQ(Vector2(3.0f, 4.0f), current()->getPosition());
    EXPECT_EQ(Vector2(3.0f, 4.0f), mPlayer->getPosition());
    EXPECT_EQ(2, mPlayer->getDesc()->mCurActorClass);
    for (int client : {31, 32}) {
        const auto sw = mOut.messagesTo(client, S2C_SwitchActor);
        ASSERT_EQ(1u, sw.size()) << client;
        // Nine bytes: id 7, then participant index 0 and class 2 as little-endian 32-bit numbers.
        // The explicit length keeps the zero bytes, at which a plain literal would end.
        EXPECT_EQ(std::string("\x07\0\0\0\0\x02\0\0\0", 9), sw[0]);
    }
}

TEST_F(PlayerTest, PerSecondReplacementIsSilent) {
    hero(1)->setCurHP(0);
    // Called directly and not through mGame.update, whose own replacement is announced to the
    // clients.
    mPlayer->updatePerSecond();
    EXPECT_EQ(2, current()->getClass());
    EXPECT_TRUE(mOut.messagesTo(32, S2C_SwitchActor).empty());
}

TEST_F(PlayerTest, EveryHeroDeadLeavesNoCurrentActorAndKeepsThePosition) {
    mPlayer->setPosition(Vector2(7.0f, 7.0f));
    for (int c : {1, 2, 3}) hero(c)->setCurHP(0);
    mGame.update(20);
    EXPECT_EQ(-1, mPlayer->getCurActor());
    EXPECT_TRUE(mPlayer->isAllActorDead());
    EXPECT_EQ(Vector2(7.0f, 7.0f), mPlayer->getPosition());
}

TEST_F(PlayerTest, SwitchRequests) {
    hero(3)->setCurHP(0);
    // The rows run in order on one battle, each from the state the last one left. p has no class 5
    // and its class 3 is dead; the second 2 asks for the hero already current, which is accepted
    // and announced again.
    const struct {
        int actorClass;
        bool accepted;
        int currentAfter;
    } cases[] = {{5, false, 1}, {3, false, 1}, {2, true, 2}, {2, true, 2}, {1, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actorClass);
        mOut.reset();
        mGame.playerSwitchActor("p", c.actorClass);
        EXPECT_EQ(c.currentAfter, current()->getClass());
        EXPECT_EQ(c.accepted ? 1u : 0u, mOut.messagesTo(32, S2C_SwitchActor).size());
    }
    // The hero switched away from waits hidden where it was.
    EXPECT_EQ(Actor::S_Hide, hero(2)->getStatus());
    EXPECT_FALSE(hero(2)->isBattleStateEnabled(Actor::BSF_CanTakeDmg));
    EXPECT_TRUE(hero(1)->isBattleStateEnabled(Actor::BSF_CanTakeDmg));
}

TEST_F(PlayerTest, JoinDuringPlayIsAnnouncedToEveryConnectedClient) {
    ASSERT_TRUE(mGame.playerJoinGame(1, kit::player("r", 1, {kit::role(1, 10)})));
    for (int client : {31, 32}) {
        const auto created = mOut.messagesTo(client, S2C_CreatePlayer);
        ASSERT_EQ(1u, created.size()) << client;
        // p and q hold indexes 0 and 1, so r gets 2. It is read at offset 1, behind the one-byte
        // id.
        EXPECT_EQ(2, kit::i32At(created[0], 1));
    }
}

}  // namespace
