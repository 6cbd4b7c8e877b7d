/*
 * Drives battle traffic through a playing world from three sides: the calls that report a battle's
 * progress, the client's own commands, and the orders scripts give through MMain. The fixture puts
 * battle 7 into the broker's table before each test. A test then calls a handler or dispatches a
 * message, reads what Alice's client received, and compares the events the scripts recorded, each
 * a tuple of code, battle index and data. Those events pile up until engine.clear, so a second
 * comparison from scratch needs a clear first. The last test builds a player's battle description
 * directly.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Pets/PetTemplateSet.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/Bytes.h"
#include "support/PlayingWorld.h"

namespace bp = boost::python;

namespace {

// How long a reply that is not expected is waited for (ms).
constexpr int kQuietMs = 200;

// Alice is on line through the playing world's client, Bob in memory but off line. Battle 7
// holds Alice in camp 1 and Bob in camp 2.
class BattleMessagesTest : public PlayingWorld {
protected:
    void SetUp() override {
        PlayingWorld::SetUp();
        // An ASSERT in the base SetUp only returns from that function, so without this check the
        // code below would go on with a world that was not built.
        if (HasFatalFailure()) return;
        mAlice = addPlayer("Alice");
        mBob = addPlayer("Bob");
        ASSERT_NE(mAlice, nullptr);
        ASSERT_NE(mBob, nullptr);
        bindClient(mAlice);
        bind("alice", mAlice->getPyObject());
        bind("bob", mBob->getPyObject());
        bind("engine", PythonEngine::getSingleton(PythonEngine::SS_Engine));
        // MMain is imported here for the tests that call it by name; the clear drops what was
        // recorded while the world was set up, so event lists start empty.
        run("import MMain\nengine.clear()");
        // Each player is entered twice, in the set of the camp and in the map from uuid to camp,
        // and the two entries have to name the same camp.
        Skirmbroker::Game game;
        game.mGameIndex = 7;
        game.mCamps[1].mPlayers.insert(mAlice->getUUID());
        game.mPlayerCamps[mAlice->getUUID()] = 1;
        game.mCamps[2].mPlayers.insert(mBob->getUUID());
        game.mPlayerCamps[mBob->getUUID()] = 2;
        broker().addGame(game);
    }

    Skirmbroker& broker() { return mProbe->broker(); }
    // Hands the bytes straight to the dispatcher for the client's slot, so the effect on the
    // scripts can be checked as soon as it returns.
    void send(const std::string& message) { mProbe->dispatchPlaying(mSlot, message); }
    std::string reply(int waitMs = 5000) { return mEnd->receive(waitMs); }
    bool holds(const std::string& expression) { return bp::extract<bool>(eval(expression))(); }
    // The uuid of a player as a Python literal.
    std::string uuidOf(Player* player) { return "'" + std::string(player->getUUID()) + "'"; }

    Player* mAlice = nullptr;
    Player* mBob = nullptr;
};

TEST_F(BattleMessagesTest, AConfirmedStartTellsEachCampAndTheScripts) {
    testing::internal::CaptureStdout();
    mApp->onBGStartGame(7, true, "10.0.0.8", 9000);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Start game 7, 1, 10.0.0.8, 9000")) << out;
    const std::string start = reply();
    // One byte of message code, 4 for the first number, 1 for the address length, 4 for the port
    // and 8 characters of address: 18, with no terminating zero.
    EXPECT_EQ(18u, start.size());
    EXPECT_EQ(start, std::string(Bytes().u8(S2C_BattleGameStart).i32(1).u8(8).i32(9000).text(
                         "10.0.0.8")));
    EXPECT_EQ("", reply(kQuietMs)) << "Bob is off line";
    EXPECT_TRUE(holds("engine.events == [(150, 7, None)]"));

    // A refused start forgets the battle; a result for an unknown battle raises nothing.
    run("engine.clear()");
    mApp->onBGStartGame(7, false, "", 0);
    EXPECT_EQ(nullptr, broker().getGame(7));
    mApp->onBGStartGame(7, true, "h", 1);
    mApp->onBGPlayerJoinGame(7, mAlice->getUUID(), 1, "h", 1);
    // One event only: the refusal is reported with False, and the start and the join that follow
    // find no battle 7, so they add nothing.
    EXPECT_TRUE(holds("engine.events == [(151, 7, False)]"));
    EXPECT_EQ("", reply(kQuietMs));
}

TEST_F(BattleMessagesTest, AGameOverReachesEachCampOnceAndTheScriptsEachTime) {
    mApp->onBGGameOver(7, 0);
    EXPECT_EQ(reply(), std::string(Bytes().u8(S2C_BattleGameOver).i32(1).i32(0)));
    EXPECT_EQ(nullptr, broker().getGame(7));
    EXPECT_EQ(nullptr, broker().getGameByPlayerUUID(mAlice->getUUID()));
    // The first call removed the battle, so there is no camp left to tell, yet the scripts still
    // get a second event 152.
    mApp->onBGGameOver(7, 0);
    EXPECT_EQ("", reply(kQuietMs));
    EXPECT_TRUE(holds("engine.events == [(152, 7, None), (152, 7, None)]"));
}

TEST_F(BattleMessagesTest, PlayerEventsReachTheScriptsAndTheClient) {
    // The map is ordered by key, so 1 comes before 3 in the script's list whatever the order here.
    // 0.5 and 1.0 are exact as floats, which lets the Python comparison use equality.
    std::map<Engine::Int32, float> hp{{3, 1.0f}, {1, 0.5f}};
    mApp->onBGPlayerJoinGame(7, mAlice->getUUID(), 1, "10.0.0.8", 9000);
    EXPECT_EQ(reply(), std::string(Bytes().u8(S2C_BattleGameStart).i32(1).u8(8).i32(9000).text(
                           "10.0.0.8")));
    mApp->onBGPlayerQuitGame(7, mAlice->getUUID(), 1, hp);
    EXPECT_EQ(reply(), std::string(Bytes().u8(S2C_QuitBattleGame).u8(1)));
    mApp->onBGPlayerDead(7, mAlice->getUUID());
    mApp->onBGPlayerRequestRevive(7, mAlice->getUUID(), "Killer", "Guild", 30);
    mApp->onBGActorDead(7, mAlice->getUUID(), "k-uuid", 2);
    mApp->onBGPlayerRevive(7, mAlice->getUUID(), 1);
    mApp->onBGPlayerBuff(7, mAlice->getUUID(), 5, 0);
    mApp->onBGGameDataSync(7, "{\"a\":1}", 7);
    const std::string a = uuidOf(mAlice);
    // The list is compared as a whole, so both the order of the calls and the shape of each
    // payload count: several values arrive as a tuple, a single one bare.
    EXPECT_TRUE(holds("engine.events == [(154, 7, (" + a + ", 1)), (156, 7, (" + a +
                      ", 1, [(1, 0.5), (3, 1.0)])), (155, 7, " + a + "), (159, 7, (" + a +
                      ", 'Killer', 'Guild', 30)), (157, 7, (" + a + ", 'k-uuid', 2)), (158, 7, (" +
                      a + ", 1)), (161, 7, (" + a + ", 5, 0)), (153, 7, '{\"a\":1}')]"))
        << bp::extract<std::string>(bp::str(recordedEvents()))();
}

// The synchronised data reaches the scripts as text up to its first zero byte, and never
// past the length given.
TEST_F(BattleMessagesTest, SyncedDataReachesTheScriptsUpToItsFirstZeroByte) {
    struct Case {
        std::string mData;
        Engine::Int32 mLength;
        const char* mText;  // a Python literal
    };
    // The explicit lengths keep the zero byte and what follows in the string; without them the
    // constructor would stop at the zero. 12 is 7 characters, the zero and 4 more. For "abc" with
    // 2 there is no zero to stop at, so the length alone decides.
    const Case cases[] = {
        {std::string("{\"a\":1}\0tail", 12), 12, "'{\"a\":1}'"},
        {std::string("\0tail", 5), 5, "''"},
        {"abc", 2, "'ab'"},
        {"abc", 0, "''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        run("engine.clear()");
        mApp->onBGGameDataSync(7, c.mData.data(), c.mLength);
        EXPECT_TRUE(holds(std::string("engine.events == [(153, 7, ") + c.mText + ")]"))
            << bp::extract<std::string>(bp::str(recordedEvents()))();
    }
}

TEST_F(BattleMessagesTest, ReviveOffersGoToOnlineClientsOnly) {
    mApp->showBGRevive(-1, "Killer", "Guild", 20, 30);
    EXPECT_EQ("", reply(kQuietMs));
    run("MMain.rtShowRevive(bob, 'K', 'G', 20, 30)\nMMain.rtShowRevive(None, 'K', 'G', 20, 30)");
    EXPECT_EQ("", reply(kQuietMs));
    run("MMain.rtShowRevive(alice, 'Killer', 'Guild', 20, 30)");
    // Both text lengths, 6 and 5, come before the texts, which follow each other without a
    // separator; the lengths are what tells a reader where the first ends.
    EXPECT_EQ(reply(), std::string(Bytes()
                                       .u8(S2C_ShowBattleGameRevive)
                                       .i32(20)
                                       .i32(30)
                                       .i32(6)
                                       .i32(5)
                                       .text("KillerGuild")));
}

TEST_F(BattleMessagesTest, TheClientsBattleCommandsAreOneByteLong) {
    // In a battle: the quit waits for the broker, the revive request goes to the scripts.
    send(Bytes().u8(C2S_QuitBattleGame));
    send(Bytes().u8(C2S_BattleGameRevive));
    // Exactly one event: the quit sent before the revive request left no trace with the scripts
    // and gives the client no answer yet.
    EXPECT_TRUE(holds("engine.events == [(160, 7, " + uuidOf(mAlice) + ")]"));
    EXPECT_EQ("", reply(kQuietMs));
    // Longer messages are ignored.
    send(Bytes().u8(C2S_QuitBattleGame).u8(0));
    send(Bytes().u8(C2S_BattleGameRevive).u8(0));
    EXPECT_EQ("", reply(kQuietMs));
    // In no battle both are refused at once.
    broker().removeGame(7);
    send(Bytes().u8(C2S_QuitBattleGame));
    EXPECT_EQ(reply(), std::string(Bytes().u8(S2C_QuitBattleGame).u8(0)));
    send(Bytes().u8(C2S_BattleGameRevive));
    EXPECT_EQ(reply(), std::string(Bytes().u8(S2C_BattleGameRevive).u8(0)));
}

TEST_F(BattleMessagesTest, ScriptOrdersGoThroughTheBrokerClient) {
    // The numbers are handed out at once, one after the other, although the battles themselves are
    // not yet in the table.
    run("first = MMain.rtStartGame(3, 0)\nsecond = MMain.rtStartGame(3, 0)");
    EXPECT_TRUE(holds("second == first + 1"));
    // Not in the table before the broker client's next frame.
    EXPECT_TRUE(holds("MMain.rtPlayerJoinGame(first, 0, " + uuidOf(mAlice) + ", [], []) == False"));
    EXPECT_TRUE(holds("MMain.rtPlayerJoinGame(7, 0, 'nobody', [], []) == False"));
    EXPECT_TRUE(holds("MMain.rtPlayerJoinGame(7, 1, " + uuidOf(mAlice) +
                      ", [[1, 100, 50]], [[1, float('nan')]]) == True"));
    EXPECT_TRUE(holds("MMain.rtPlayerRevive(7, " + uuidOf(mBob) + ") == True"));
    EXPECT_TRUE(holds("MMain.rtPlayerRevive(7, 'nobody') == False"));
    EXPECT_TRUE(holds("MMain.rtPlayerBuff(7, 'nobody', 1, 2, 3) == False"));
    EXPECT_TRUE(holds("MMain.rtPlayerQuitGame(7, " + uuidOf(mBob) + ") == True"));
    // A bad element raises before anything is queued.
    run("try:\n    MMain.rtPlayerJoinGame(7, 1, 'x', [[1]], [])\n    raised = False\n"
        "except IndexError:\n    raised = True");
    // An unknown uuid such as 'nobody' gives False above, so an IndexError for 'x' shows that the
    // lists are unpacked before an unknown player is turned down.
    EXPECT_TRUE(holds("raised"));
    run("MMain.rtEndGame(7)");
}

// A description takes each role in list order: its final values plus the share of the
// battle-slot pets, then the scripts' bonuses (a missing id from 0), then the starting life;
// the current role names the class the player enters with.
TEST_F(BattleMessagesTest, ADescriptionAddsThePetShareThenTheBonusesToEveryRole) {
    RoleSet* roles = RoleSet::getInstance();
    PetSet* pets = PetSet::getInstance();
    ASSERT_NE(roles, nullptr);
    ASSERT_NE(pets, nullptr);
    ASSERT_NE(PetTemplateSet::getInstance(), nullptr);
    // The playing world makes no pet pool of its own.
    ASSERT_TRUE(pets->initPets(8));
    const char* source = std::getenv("GS_SOURCE_DIR");
    ASSERT_TRUE(PetTemplateSet::getInstance()->loadTemplates(
        (std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings/").c_str()));
    std::vector<Role*> made;
    for (Engine::Int32 job : {1, 2}) {
        Role* role = roles->getRole(roles->addRole(job * 1000 + 30, nullptr));
        ASSERT_NE(role, nullptr);
        role->setJob(static_cast<Role::Job>(job));
        role->setLevel(30);
        role->initSkillInfo();
        ASSERT_TRUE(mAlice->addRole(role->getIndex()));
        made.push_back(role);
    }
    mAlice->setCurRole(made[1]->getIndex());
    std::vector<Pet*> slotted;
    for (Engine::Int32 templateID : {1001, 2001, 1002}) {
        Pet* pet = pets->getPet(pets->addPet(templateID, nullptr));
        ASSERT_NE(pet, nullptr);
        ASSERT_TRUE(mAlice->addPet(pet->getIndex()));
        slotted.push_back(pet);
    }
    // The third pet stays out of the battle slots.
    ASSERT_TRUE(mAlice->equipPet(slotted[0]->getIndex(), 1));
    ASSERT_TRUE(mAlice->equipPet(slotted[1]->getIndex(), 2));
    // From here slotted mirrors the two battle slots, so that share sums just the pets that count.
    slotted.pop_back();
    const Engine::Int32 percent = broker().getPetAttrPercent();
    // Takes the getter as a member pointer, sums it over the slotted pets in 64 bits and applies
    // the percentage once, to the total, not pet by pet.
    const auto share = [&](Engine::Int32 (Pet::*final)()) {
        Engine::Int64 sum = 0;
        for (Pet* pet : slotted) sum += (pet->*final)();
        return Skirmbroker::petShare(percent, sum);
    };

    BattleGame::PlayerDesc desc;
    // Bonuses are keyed by attribute and starting life by class. Attribute 1 gets the pair 10 and
    // 20; attribute 13 has no value of its own, so the pair 5 and 0 gives 5 from 0; class 1 starts
    // with half its life.
    broker().buildPlayerDesc(mAlice, 1, desc, {{1, {10, 20}}, {13, {5, 0}}}, {{1, 0.5f}});
    EXPECT_EQ("Alice", desc.mName);
    EXPECT_EQ(mAlice->getUUID(), desc.mUUID);
    EXPECT_EQ(1, desc.mCampID);
    EXPECT_EQ(2, desc.mCurActorClass);
    ASSERT_EQ(2u, desc.mRoles.size());
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        Role* role = made[i];
        const BattleGame::RoleDesc& out = desc.mRoles[i];
        EXPECT_EQ(static_cast<Engine::Int32>(role->getJob()), out.mClass);
        EXPECT_EQ(0, out.mWeaponID);
        EXPECT_EQ(0, out.mEquipSetID);
        const Engine::Int32 life = role->getFinalLife() + share(&Pet::getFinalLife);
        EXPECT_EQ(life, out.mBattleAttributes.at(0));
        EXPECT_EQ(
            Skirmbroker::withBonus(role->getFinalAttack() + share(&Pet::getFinalAttack), 10, 20),
            out.mBattleAttributes.at(1));
        EXPECT_EQ(role->getFinalShieldCD() + share(&Pet::getFinalShieldCD),
                  out.mBattleAttributes.at(10));
        EXPECT_EQ(0, out.mBattleAttributes.at(11));
        EXPECT_EQ(30, out.mBattleAttributes.at(12));
        EXPECT_EQ(5, out.mBattleAttributes.at(13));
        // Only the first role's class has a starting share of its life.
        EXPECT_EQ(i == 0 ? Skirmbroker::hpShare(0.5f, life) : life, out.mCurHP);
        // The sizes must match first, since the loop below moves a second iterator along without
        // checking it for the end.
        ASSERT_EQ(role->getAllSkill().size(), out.mSkills.size());
        auto skill = role->getAllSkill().begin();
        for (const BattleGame::RoleSkillDesc& entry : out.mSkills) {
            EXPECT_EQ(skill->first, entry.mID);
            EXPECT_EQ(skill->second, entry.mLevel);
            ++skill;
        }
        EXPECT_EQ(role->getAllTalent().size(), out.mPassiveSkills.size());
    }
    // Were this share zero, the attack sums above would match even if the pets were left out.
    EXPECT_GT(share(&Pet::getFinalAttack), 0) << "the pets add to the attack";
}

}  // namespace
