/*
 * Takes single battles through loading, play, death, revival, leaving and clearing, and checks the
 * messages each step sends. start() feeds a serialised description to Game::startup, play() brings
 * the participants online and loaded, and the test then calls the player methods or update()
 * directly. The argument of update() does not move the cached clock, so a deadline passes only
 * through advance() and takes effect at the next update(). Messages collect in mOut until reset(),
 * which is why tests reset it before the step whose messages they count.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmhost/Game.h"
#include "Projects/Skirmhost/Map/MapSet.h"
#include "Projects/Skirmhost/ProtocolData.h"
#include "support/BattleTestKit.h"

// The battle instance with its clock held by the test: every step sets the cached clock that
// the frame would set.

using BattleGame::Tools;

namespace {

constexpr int kNoSuchMap = 987654;  // no settings file: no spawn points, default contest
constexpr Engine::Int64 kT0 = 1000000;

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { at(kT0); }

    // The test keeps its own copy of the time in mNow, so that advance() can move the cached clock
    // by a relative amount.
    void at(Engine::Int64 t) {
        mNow = t;
        Tools::updateCurTime(t);
    }
    void advance(Engine::Int64 ms) { at(mNow + ms); }

    void start(const BattleGame::GameDesc& desc, int slot = 0) {
        mGame.setIndex(slot);
        mGame.setWorldhostID(7);
        mGame.setGameIndex(42);
        const std::string data = kit::bytes(desc);
        ASSERT_TRUE(mGame.startup(data.data(), static_cast<int>(data.size())));
    }
    // Logs every listed participant in on its client id and reports it loaded.
    void play(std::initializer_list<std::pair<const char*, int>> clients) {
        // The clients have to cover every participant of the description, dead ones included: the
        // battle enters S_Play at once only when the last of them has loaded. If one is left out,
        // it stays in S_Init and the assertion fails.
        for (const auto& c : clients) mGame.playerOnline(c.first, c.second);
        for (const auto& c : clients) mGame.playerLoaded(c.first);
        ASSERT_EQ(Game::S_Play, mGame.getStatus());
    }

    // Two living participants in camps 0 and 1, one of three heroes.
    static BattleGame::GameDesc duel() {
        return kit::game(kNoSuchMap, 0,
                         {{kit::player("alice", 0, {kit::role(1, 500), kit::role(2, 400)})},
                          {kit::player("bob", 1, {kit::role(3, 300)}, 3)}});
    }

    Engine::Int64 mNow = kT0;
    kit::RecordingOutbox mOut;  // before mGame: the battle closes connections when it goes
    Game mGame;
};

// The description lists b before a, yet a gets index 0. The camp outranks the name: "0c" sorts
// before "a" as text but is in camp 1, so it comes last.
TEST_F(GameTest, ParticipantsAreIndexedByCampThenUUID) {
    start(kit::game(
        kNoSuchMap, 0,
        {{kit::player("b", 0, {kit::role(1, 10)}), kit::player("a", 0, {kit::role(1, 10)})},
         {kit::player("0c", 1, {kit::role(1, 10)})}}));
    EXPECT_EQ(0, mGame.getPlayerIndex("a"));
    EXPECT_EQ(1, mGame.getPlayerIndex("b"));
    EXPECT_EQ(2, mGame.getPlayerIndex("0c"));
    EXPECT_EQ(1, mGame.getPlayerByUUID("0c")->getCampID());
    EXPECT_EQ(0, Game::getGameIndexByUUID("a"));
}

TEST_F(GameTest, ShortDescriptionFailsTheStart) {
    const std::string data = kit::bytes(duel());
    for (size_t cut : {size_t(0), size_t(5), data.size() - 1}) {
        SCOPED_TRACE(cut);
        Game game;
        game.setIndex(3);
        EXPECT_FALSE(game.startup(data.data(), static_cast<int>(cut)));
    }
}

// The first update() finds carol with no living hero, tells the manager and all three clients, and
// starts a wait of 11000 ms. The deadline is exclusive: at exactly 11000 ms she is still there,
// and 1 ms later she is removed. That removal sends nothing, since the clients were told to remove
// her when she died.
TEST_F(GameTest, AllDeadParticipantIsReportedOnceAndRemovedAfterItsDeadline) {
    BattleGame::GameDesc desc = duel();
    desc.mCamps[1].mPlayers["carol"] = kit::player("carol", 1, {kit::role(1, 0), kit::role(2, 0)});
    start(desc);
    play({{"alice", 11}, {"bob", 12}, {"carol", 13}});
    mOut.reset();

    mGame.update(20);
    const auto revive = mOut.managerMessages(BC2S_PlayerRequestRevive);
    ASSERT_EQ(1u, revive.size());
    // After the id byte come world, battle and seconds as 32-bit integers at offsets 1, 5 and 9;
    // the uuid follows the fixed struct without a terminator.
    EXPECT_EQ(7, kit::i32At(revive[0], 1));
    EXPECT_EQ(42, kit::i32At(revive[0], 5));
    EXPECT_EQ(11, kit::i32At(revive[0], 9));  // 11000 ms in whole seconds
    EXPECT_EQ("carol", revive[0].substr(sizeof(BC2SPlayerRequestRevive)));
    const auto dead = mOut.managerMessages(BC2S_PlayerDead);
    ASSERT_EQ(1u, dead.size());
    EXPECT_EQ("carol", dead[0].substr(sizeof(BC2SPlayerDead)));
    for (int client : {11, 12, 13}) {
        const auto removed = mOut.messagesTo(client, S2C_RemovePlayer);
        ASSERT_EQ(1u, removed.size()) << client;
        EXPECT_EQ(2, kit::i32At(removed[0], 1));
    }
    EXPECT_TRUE(mGame.isPlayerWaitingRevive("carol"));

    mOut.reset();
    advance(11000);  // deadline reached, not passed
    mGame.update(20);
    EXPECT_TRUE(mOut.toManager.empty());
    EXPECT_TRUE(mOut.toClients.empty());
    ASSERT_NE(nullptr, mGame.getPlayerByUUID("carol"));

    advance(1);
    mGame.update(20);
    EXPECT_EQ(nullptr, mGame.getPlayerByUUID("carol"));
    EXPECT_FALSE(mGame.isPlayerWaitingRevive("carol"));
    EXPECT_TRUE(mOut.toClients.empty());
    EXPECT_TRUE(mOut.toManager.empty());
}

// Milliseconds are divided by 1000 and the rest is dropped, so 11999 gives 11 and 999 gives 0.
TEST_F(GameTest, ReviveRequestCarriesWholeSecondsLeft) {
    start(duel());
    const struct {
        Engine::Int64 ms;
        int seconds;
    } cases[] = {{11999, 11}, {11000, 11}, {999, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        mOut.reset();
        mGame.notifyNeedRevive(0, c.ms);
        ASSERT_EQ(1u, mOut.toManager.size());
        EXPECT_EQ(c.seconds, kit::i32At(mOut.toManager[0], 9));
    }
}

// The wait has to be exceeded, not just reached: at kLoadWaitMs the battle is still in S_Init, and
// 1 ms more starts it with alice alone loaded.
TEST_F(GameTest, BattleStartsAloneAfterTheLoadWait) {
    start(duel());
    mGame.playerOnline("alice", 11);
    mGame.playerLoaded("alice");
    advance(Game::kLoadWaitMs);
    mGame.update(20);
    EXPECT_EQ(Game::S_Init, mGame.getStatus());
    advance(1);
    testing::internal::CaptureStdout();
    mGame.update(20);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("gameStart__TimeOut"));
    EXPECT_EQ(Game::S_Play, mGame.getStatus());
    // Only the loaded participant hears the start, and learns both participants.
    EXPECT_EQ(1u, mOut.messagesTo(11, S2C_GameStart).size());
    EXPECT_EQ(2u, mOut.messagesTo(11, S2C_CreatePlayer).size());
}

// The mark starts at the time of startup and moves only when nobody loaded is left. Alice leaving
// at +500 ms changes nothing because bob is still loaded; bob leaving at +1000 ms sets it to kT0 +
// 1000.
TEST_F(GameTest, IdleMarkMovesWhenTheLastLoadedParticipantGoesOffline) {
    start(duel());
    EXPECT_EQ(kT0, mGame.getIdleTime());
    play({{"alice", 11}, {"bob", 12}});
    EXPECT_FALSE(mGame.isIdle());
    advance(500);
    mGame.playerOffline("alice");
    EXPECT_EQ(kT0, mGame.getIdleTime());
    advance(500);
    mGame.playerOffline("bob");
    EXPECT_TRUE(mGame.isIdle());
    EXPECT_EQ(kT0 + 1000, mGame.getIdleTime());
}

// The lookup from uuid to battle is shared by all Game objects, and a later startup with the same
// uuid takes the entry over. clear() may therefore erase only entries that still point to its own
// slot: bob's goes, while alice's already belongs to slot 1 and has to stay.
TEST_F(GameTest, ClearClosesConnectionsAndKeepsOtherBattlesUUIDs) {
    start(duel(), 0);
    play({{"alice", 11}, {"bob", 12}});
    {
        // Scoped so that this battle is destroyed before the last check, which expects its
        // destruction to drop alice's entry.
        Game other;
        other.setIndex(1);
        const std::string data =
            kit::bytes(kit::game(kNoSuchMap, 0, {{kit::player("alice", 0, {kit::role(1, 10)})}}));
        ASSERT_TRUE(other.startup(data.data(), static_cast<int>(data.size())));
        EXPECT_EQ(1, Game::getGameIndexByUUID("alice"));  // the newer battle
        mGame.clear();
        EXPECT_EQ((std::vector<int>{11, 12}), mOut.closed);
        EXPECT_EQ(1, Game::getGameIndexByUUID("alice"));  // not this battle's entry
        EXPECT_EQ(-1, Game::getGameIndexByUUID("bob"));
        EXPECT_EQ(-1, mGame.getIndex());
        EXPECT_EQ(Game::S_Init, mGame.getStatus());
        EXPECT_TRUE(mGame.getAllPlayers().empty());
    }
    EXPECT_EQ(-1, Game::getGameIndexByUUID("alice"));
}

// The server keeps alice at x 0 and reports that position in the stop message, whatever the client
// claims. A gap below 1 unit is left alone; from exactly 1 unit on, a move message follows, with
// the client's x as its target at offset 17.
TEST_F(GameTest, StopFarFromTheServersPositionWalksOnToIt) {
    start(duel());
    play({{"alice", 11}, {"bob", 12}});
    const struct {
        float dx;
        bool walksOn;
    } cases[] = {{0.5f, false}, {0.99f, false}, {1.0f, true}, {3.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        mOut.reset();
        mGame.playerStopMove("alice", Vector2(c.dx, 0.0f));
        const auto ids = mOut.idsTo(12);
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(S2C_StopMove, ids[0]);
        const auto stop = mOut.messagesTo(12, S2C_StopMove);
        EXPECT_EQ(0.0f, kit::f32At(stop[0], 5));  // the server's own position
        EXPECT_EQ(c.walksOn ? 2u : 1u, ids.size());
        if (c.walksOn) {
            const std::string move = mOut.messagesTo(12, S2C_MoveTo)[0];
            EXPECT_EQ(1.0f, kit::f32At(move, 5));
            EXPECT_EQ(c.dx, kit::f32At(move, 17));
        }
        // A case that walks on leaves the actor moving; setting it idle gives the next case the
        // same start. Its position is still 0, as no update() runs.
        mGame.getActor(mGame.getPlayerByUUID("alice")->getCurActor())->setStatus(Actor::S_Idle);
    }
}

// A revived participant is added anew: carol had index 2 and now gets 3, and she counts as not
// loaded. Her current hero is still the second, now with 800 hit points, the third argument of its
// kit::role. The position has to be set before update(), which records the death.
TEST_F(GameTest, ReviveWhileWaitingKeepsPlaceCampAndConnection) {
    BattleGame::GameDesc desc = duel();
    desc.mCamps[1].mPlayers["carol"] =
        kit::player("carol", 1, {kit::role(1, 0, 700), kit::role(2, 0, 800)}, 2);
    start(desc);
    play({{"alice", 11}, {"bob", 12}, {"carol", 13}});
    mGame.getPlayerByUUID("carol")->setPosition(Vector2(4.0f, 5.0f));
    mGame.update(20);
    mOut.reset();

    ASSERT_TRUE(mGame.playerRevive("carol"));
    Player* carol = mGame.getPlayerByUUID("carol");
    ASSERT_NE(nullptr, carol);
    EXPECT_EQ(3, carol->getIndex());
    EXPECT_EQ(1, carol->getCampID());
    EXPECT_EQ(13, carol->getClientID());
    EXPECT_FALSE(carol->isLoaded());
    EXPECT_FALSE(mGame.isPlayerWaitingRevive("carol"));
    Actor* current = mGame.getActor(carol->getCurActor());
    EXPECT_EQ(2, current->getClass());
    EXPECT_EQ(800, current->getCurHP());
    EXPECT_EQ(Vector2(4.0f, 5.0f), current->getPosition());
    EXPECT_EQ((std::vector<int>{S2C_PlayerRevive, S2C_CreatePlayer}), mOut.idsTo(13));
    EXPECT_EQ(3, kit::i32At(mOut.messagesTo(13, S2C_PlayerRevive)[0], 1));
    EXPECT_EQ(1u, mOut.messagesTo(11, S2C_CreatePlayer).size());
}

// Once the deadline has removed carol, her connection and position are gone, so she returns with
// client -1 at the origin. Her heroes and camp are still known to the battle, unlike those of a
// uuid it never had.
TEST_F(GameTest, ReviveAfterTheDeadlineReaddsAtTheOriginWithoutConnection) {
    BattleGame::GameDesc desc = duel();
    desc.mCamps[1].mPlayers["carol"] = kit::player("carol", 1, {kit::role(1, 0)});
    start(desc);
    play({{"alice", 11}, {"bob", 12}, {"carol", 13}});
    mGame.update(20);
    advance(Game::kDefaultReviveTime + 1);
    mGame.update(20);
    ASSERT_EQ(nullptr, mGame.getPlayerByUUID("carol"));

    ASSERT_TRUE(mGame.playerRevive("carol"));
    Player* carol = mGame.getPlayerByUUID("carol");
    ASSERT_NE(nullptr, carol);
    EXPECT_EQ(-1, carol->getClientID());
    EXPECT_EQ(1, carol->getCampID());
    EXPECT_EQ(Vector2(0.0f, 0.0f), mGame.getActor(carol->getCurActor())->getPosition());
    EXPECT_FALSE(mGame.playerRevive("nobody"));
}

// Dave is not in the start description, and neither is camp 5, so the battle has to remember both
// from the join.
TEST_F(GameTest, LateReviveOfAJoinedParticipantLandsInItsCamp) {
    start(duel());
    play({{"alice", 11}, {"bob", 12}});
    ASSERT_TRUE(mGame.playerJoinGame(5, kit::player("dave", 5, {kit::role(1, 100)})));
    const int index = mGame.getPlayerIndex("dave");
    mGame.removePlayer(index, false);
    ASSERT_TRUE(mGame.playerRevive("dave"));
    EXPECT_EQ(5, mGame.getPlayerByUUID("dave")->getCampID());
}

// Refused are a uuid already in the battle, a newcomer whose heroes are all dead and one without
// heroes. Refusals use up no index: erin still gets 2, the next after alice and bob.
TEST_F(GameTest, JoinRules) {
    start(duel());
    EXPECT_FALSE(mGame.playerJoinGame(0, kit::player("alice", 0, {kit::role(1, 100)})));
    EXPECT_FALSE(mGame.playerJoinGame(0, kit::player("erin", 0, {kit::role(1, 0)})));
    EXPECT_FALSE(mGame.playerJoinGame(0, kit::player("erin", 0, {})));
    // In S_Init the newcomer is added but announced only when the battle starts.
    ASSERT_TRUE(mGame.playerJoinGame(1, kit::player("erin", 1, {kit::role(1, 100)})));
    EXPECT_EQ(2, mGame.getPlayerIndex("erin"));
    EXPECT_TRUE(mOut.toClients.empty());
}

// Loading again sends one create message each for alice and bob, then the start, to alice's
// client. When carol reloads, her revive request is repeated with the time left, not a fresh wait:
// 11000 - 2500 = 8500 ms, sent as 8 seconds.
TEST_F(GameTest, LoadedAgainInARunningBattleReplaysTheBattle) {
    BattleGame::GameDesc desc = duel();
    desc.mCamps[1].mPlayers["carol"] = kit::player("carol", 1, {kit::role(1, 0)});
    start(desc);
    play({{"alice", 11}, {"bob", 12}, {"carol", 13}});
    mGame.update(20);
    mOut.reset();

    mGame.playerLoaded("alice");
    // Living participants only (carol is dead), then the start.
    EXPECT_EQ((std::vector<int>{S2C_CreatePlayer, S2C_CreatePlayer, S2C_GameStart}),
              mOut.idsTo(11));
    EXPECT_TRUE(mOut.toManager.empty());

    mOut.reset();
    advance(2500);
    mGame.playerLoaded("carol");
    const auto revive = mOut.managerMessages(BC2S_PlayerRequestRevive);
    ASSERT_EQ(1u, revive.size());
    EXPECT_EQ(8, kit::i32At(revive[0], 9));  // 8500 ms left
}

// The hero lacks this skill, yet with AF_CanAct off the answer is CR_Casting, so the ability to
// act is checked first. Of these refusals the one at 0 ms is sent, the one at 200 ms is swallowed
// and the one at 600 ms is sent again. The earlier CR_NoSkill answer does not hold back the first
// of them.
TEST_F(GameTest, RefusedCastIsToldAtMostOncePer500ms) {
    start(duel());
    play({{"alice", 11}, {"bob", 12}});
    Actor* actor = mGame.getActor(mGame.getPlayerByUUID("alice")->getCurActor());

    mGame.playerCastSkill("alice", 1110001, Vector2(), Vector2(0.0f, 1.0f));
    const auto noSkill = mOut.messagesTo(11, S2C_CastSkillResult);
    ASSERT_EQ(1u, noSkill.size());
    EXPECT_EQ(Actor::CR_NoSkill, noSkill[0][1]);

    mOut.reset();
    actor->disableActionFlag(Actor::AF_CanAct);
    mGame.playerCastSkill("alice", 1110001, Vector2(), Vector2(0.0f, 1.0f));
    advance(200);
    mGame.playerCastSkill("alice", 1110001, Vector2(), Vector2(0.0f, 1.0f));
    EXPECT_EQ(1u, mOut.messagesTo(11, S2C_CastSkillResult).size());
    advance(400);
    mGame.playerCastSkill("alice", 1110001, Vector2(), Vector2(0.0f, 1.0f));
    const auto refusals = mOut.messagesTo(11, S2C_CastSkillResult);
    ASSERT_EQ(2u, refusals.size());
    EXPECT_EQ(Actor::CR_Casting, refusals[1][1]);
    EXPECT_TRUE(mOut.messagesTo(12, S2C_CastSkillResult).empty());
}

TEST_F(GameTest, MoveIsIgnoredUnlessTheActorMayWalk) {
    start(duel());
    play({{"alice", 11}, {"bob", 12}});
    Actor* actor = mGame.getActor(mGame.getPlayerByUUID("alice")->getCurActor());
    actor->setStatus(Actor::S_Casting);
    mGame.playerMoveTo("alice", Vector2(), Vector2(5.0f, 5.0f));
    EXPECT_TRUE(mOut.messagesTo(12, S2C_MoveTo).empty());
    actor->setStatus(Actor::S_Idle);
    mGame.playerMoveTo("alice", Vector2(), Vector2(5.0f, 5.0f));
    ASSERT_EQ(1u, mOut.messagesTo(12, S2C_MoveTo).size());
    EXPECT_EQ(Actor::S_Moving, actor->getStatus());
}

// A quitter gets only S2C_PlayerQuit, and the others get the removal. A kicked participant hears
// its own removal instead, and the manager is told as well. Neither closes a connection.
TEST_F(GameTest, QuitAndKickTellTheRightPeople) {
    start(duel());
    play({{"alice", 11}, {"bob", 12}});
    mOut.reset();
    ASSERT_TRUE(mGame.playerQuitGame("bob"));
    EXPECT_EQ((std::vector<int>{S2C_PlayerQuit}), mOut.idsTo(12));
    EXPECT_EQ((std::vector<int>{S2C_RemovePlayer}), mOut.idsTo(11));
    EXPECT_FALSE(mGame.playerQuitGame("bob"));

    mOut.reset();
    mGame.playerKick("alice");
    EXPECT_EQ((std::vector<int>{S2C_RemovePlayer}), mOut.idsTo(11));
    const auto join = mOut.managerMessages(BC2S_PlayerJoinGame);
    ASSERT_EQ(1u, join.size());
    // The id 6, then world 7, battle 42 (0x2a) and the uuid length 5 as 32-bit integers, a zero
    // byte and the uuid: 1 + 4 + 4 + 4 + 1 + 5 = 19 bytes.
    EXPECT_EQ(std::string("\x06\x07\0\0\0\x2a\0\0\0\x05\0\0\0\0alice", 19), join[0]);
    EXPECT_TRUE(mOut.closed.empty());
}

}  // namespace

namespace {

// The map cache is never passed to the battle, which finds it by itself, so maps has to exist
// before the first startup. Map 1 is in the sample data; a map without data still starts, with a
// null grid. GS_SOURCE_DIR has to be set for the test to run.
TEST(GameMapTest, BattleTakesItsGridFromTheMapCache) {
    const char* source = getenv("GS_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    MapSet maps(std::string(source) + "/sample/Skirmhost/");
    kit::RecordingOutbox out;
    for (const auto& c : {std::make_pair(1, true), std::make_pair(kNoSuchMap, false)}) {
        SCOPED_TRACE(c.first);
        Game game;
        game.setIndex(0);
        const std::string data =
            kit::bytes(kit::game(c.first, 0, {{kit::player("a", 0, {kit::role(1, 10)})}}));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(game.startup(data.data(), static_cast<int>(data.size())));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.second, game.getMap() != nullptr);
    }
}

}  // namespace
