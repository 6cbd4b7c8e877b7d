/*
 * Checks, byte for byte, what the world server sends when a player switches, trains or improves
 * roles, skills and talents. Requests go straight into the server's handler through
 * WorldhostProbe, while the answers travel over real loopback connections and are read back by the
 * hero's and the watcher's clients. Messages arrive in sending order, so each test must read all
 * that earlier steps caused before it expects the next one. Silence on the hero's side is proved
 * by a harmless request whose answer must come next. The expected totals all follow from the small
 * tables that the fixture writes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Net/Client.h"
#include "Projects/Worldhost/Character/RoleInfoWriter.h"
#include "Projects/Worldhost/Character/SkillStrengthen.h"
#include "Projects/Worldhost/Character/TalentStrengthen.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/GameListener.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/Bytes.h"
#include "support/CharacterWorld.h"

namespace {

constexpr int kWaitMs = 5000;
// Used on the watcher's connection where nothing should come. Such a wait always runs to its end
// when the test passes, so it is much shorter than kWaitMs.
constexpr int kQuietMs = 200;
constexpr Engine::Int32 kMaxPackSize = 204800;
constexpr Engine::Int32 kMaxSendSize = 102400;
constexpr Engine::Int32 kMaxRecvSize = 10240;
constexpr Engine::Int32 kClientBufferSize = 1024 * 1024;

// Eleven bytes: the id 41, a 16-bit type, then two 32-bit numbers. For a spent currency these are
// the change and the new amount, as in -10 and 90 for energy; other types use them differently,
// such as a job and a role index for type 24.
std::string notice(Engine::Int32 type, Engine::Int32 value, Engine::Int32 absValue) {
    return Bytes().i8(41).i16(type).i32(value).i32(absValue).str();
}

// The battle-point notice, then the seven final values of a job-1 role whose training
// stands at level 1 of the table below and whose attack is trainedAttack.
std::vector<std::string> refresh(Engine::Int32 delta, Engine::Int32 total,
                                 Engine::Int32 trainedAttack = 20) {
    // Only the battle-point notice carries a change; the seven value notices, types 11 to 17 in
    // attribute order, have 0 there. Life is 500 base + 10 training = 510, and the other six are
    // the training values alone.
    return {notice(19, delta, total), notice(11, 0, 510), notice(12, 0, trainedAttack),
            notice(13, 0, 30),        notice(14, 0, 40),  notice(15, 0, 50),
            notice(16, 0, 60),        notice(17, 0, 70)};
}

// The world server comes first: its own components register as singletons, and the test's
// pools and tables, made after it, take their place. The listener outlives it.
class WorldServer {
protected:
    // Members are destroyed in reverse order of declaration, so mListener has to stay above mApp.
    GameListener mListener;
    Worldhost mApp;
};

// A world server whose game listener (127.0.0.1, ephemeral port) has two clients: the hero's
// and a watcher's. The hero (level 30) has a job-2 role and a current job-1 role with skill
// 101011 at level 1, talent 2010101 owned, life 500 and training level 1 everywhere; battle
// points weigh life and attack (job 1 only), so the job-1 role starts at 510 + 20 + 10.
class RoleMessages : public WorldServer, public CharacterWorld {
protected:
    void SetUp() override {
        WorldhostProbe probe(mApp);
        ASSERT_TRUE(mListener.start(probe, 2, kMaxPackSize, kMaxSendSize, kMaxRecvSize));
        // The clients connect before the players are made, since each player is tied to its client
        // by the connection number returned here.
        const Engine::Int32 heroConnection = connect(mClient);
        const Engine::Int32 watcherConnection = connect(mWatcherClient);
        ASSERT_GE(heroConnection, 0);
        ASSERT_GE(watcherConnection, 0);

        loadTables();
        mHero = makePlayer("Hero", 30);
        mHero->setClientID(heroConnection);
        mHero->setEnergy(100);
        mSecond = makeRole(mHero, 2, 30);
        // The tests count on mRole being the hero's current role from here on; nothing later in
        // the set-up selects it.
        mRole = makeRole(mHero, 1, 30);
        // The loop runs over a copy of the skill map, because delSkill changes the original while
        // the loop is under way. Clearing the skills leaves 101011 as the only one that adds to
        // the battle points.
        for (const auto& skill : Role::SkillMap(mRole->getAllSkill())) mRole->delSkill(skill.first);
        mRole->addSkill(101011, 1);
        mRole->setLife(500);
        // Besides checking the start value, this stores the 540 that later notices measure their
        // change from: a total of 550 is then announced as +10.
        ASSERT_EQ(540, mHero->getBattlePoint(true));
        mGameClient.setClientID(heroConnection);
        mGameClient.setPlayerIndex(mHero->getIndex());

        mWatcher = makePlayer("Watcher", 30);
        mWatcher->setClientID(watcherConnection);
        mStranger = makePlayer("Stranger", 30);
        mForeign = makeRole(mStranger, 1, 30);
    }

    // Runs before any fixture member is destroyed, so the server shuts down while its listener,
    // pools and tables still exist.
    void TearDown() override { mApp.onShutdown(); }

    // Replaces the given client with a new one and returns the server's number for the connection,
    // negative if it could not be made.
    Engine::Int32 connect(std::unique_ptr<Engine::Net::Client>& client) {
        client.reset(new Engine::Net::Client(kClientBufferSize, kClientBufferSize, true));
        return mListener.connect(*client, kWaitMs);
    }

    void loadTables() {
        StrengthenTables tables;
        // Each value of a level is one above that of the level before, so one level of attack
        // training moves the total by exactly 1. The third column is the experience that the level
        // needs, and the training list reports it last.
        tables.mTrain = {"1\t1\t100\t10\t20\t30\t40\t50\t60\t70",
                         "1\t2\t200\t11\t21\t31\t41\t51\t61\t71",
                         "1\t3\t300\t12\t22\t32\t42\t52\t62\t72"};
        loadStrengthen(tables);
        // A weight of 100 counts an attribute at its full value and 0 leaves it out: 510 life + 20
        // attack = 530. The powers of owned skills and equipped talents come on top.
        ASSERT_TRUE(mPower.loadConfig(
            writeTable("powercos.txt", "job\tl\ta\td\tc\tac\th\tdo", {"1\t100\t100\t0\t0\t0\t0\t0"})
                .c_str()));
        // Leaving level 1 costs 10 energy, which the hero's 100 covers and the 5 of the refusal
        // test does not.
        writeTable("s/skillupgrade.txt", "level\tenergy", {"1\t10", "2\t20"});
        // The cost column is empty, so an advance succeeds with no material and causes no spending
        // notice.
        writeTable("s/skilladvance.txt", "id\tnew\tcost", {"101011\t101012\t"});
        ASSERT_TRUE(mSkillStrengthen.loadConfig((mDir.path() + "/s/").c_str()));
        ASSERT_TRUE(mSkills.loadTemplates(
            writeTable("s/skillinfo.txt", "id\tname\tpower\ttype\tjob\tlimit\tquality",
                       {"101011\tSlash\t10\t1\t1\t1\t1", "101012\tSlash+\t30\t1\t1\t1\t1"})
                .c_str()));
        // The path is kept because this one table is read twice: by mTalentStrengthen as part of
        // its directory, and by mTalents for the templates.
        const std::string talents =
            writeTable("t/talent.txt", "id\tname\tpower\ttype\tjob\tlimit\tlevel\tnew\tmaterial",
                       {"2010101\tA\t45\t1\t1\t1\t1\t2010102\t6,6001,1",
                        "2010102\tA\t60\t1\t1\t1\t2\t0\t", "2010201\tB\t5\t1\t1\t1\t1\t0\t"});
        // Invoking talent 2010201 costs either three units of 6002 or 150 gold; the tests take the
        // gold way.
        writeTable("t/talentinvoke.txt", "id\tx\tmaterial\tgold", {"2010201\t0\t6,6002,3\t150"});
        ASSERT_TRUE(mTalentStrengthen.loadConfig((mDir.path() + "/t/").c_str()));
        ASSERT_TRUE(mTalents.loadTemplates(talents.c_str()));
    }

    bool handle(const std::string& message) { return handle(mGameClient, message); }
    // Bypasses the socket and hands the bytes directly to the server's handler. The result tells
    // dropped from handled, not failed from successful: a request answered with an error code
    // still returns true.
    bool handle(GameClient& client, const std::string& message) {
        return WorldhostProbe(mApp).handle(&client, message.data(),
                                           static_cast<int>(message.size()));
    }

    // The next message of a client, empty when none comes within waitMs.
    static std::string receive(Engine::Net::Client& client, int waitMs = kWaitMs) {
        return GameListener::receive(client, waitMs);
    }
    std::string receive(int waitMs = kWaitMs) { return receive(*mClient, waitMs); }
    // Reads exactly as many messages as are listed, in order. It does not notice a further one, so
    // follow it with expectNothingBefore where the end of the sequence matters.
    void expectReceived(const std::vector<std::string>& messages) {
        for (size_t i = 0; i < messages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(messages[i], receive());
        }
    }

    // The training list of the hero's job-1 role as it stands in a fresh fixture, with the
    // attack track at attackLevel.
    std::string trainList(Engine::Int32 attackLevel = 1) {
        Bytes bytes;
        // A 6-byte head, then seven entries of 17 bytes each: attribute, level, value, experience
        // and the experience needed. That makes 6 + 7 * 17 = 125 bytes.
        bytes.i8(62).i32(mRole->getIndex()).i8(7);
        const Engine::Int32 values[] = {10, 20, 30, 40, 50, 60, 70};
        for (Engine::Int32 attribute = 0; attribute < 7; ++attribute) {
            // Only level 2 is known here; any other argument yields the list with every track at
            // level 1.
            const bool attack = attribute == 1 && attackLevel == 2;
            bytes.i8(attribute)
                .i32(attack ? 2 : 1)
                .i32(attack ? 21 : values[attribute])
                .i32(0)
                .i32(attack ? 200 : 100);
        }
        return bytes.str();
    }

    // A request that does nothing, answered with the training list: whatever came before it
    // on the wire was sent before it.
    void expectNothingBefore() {
        // Compares with the list at level 1, so it cannot be used once a test has trained mRole.
        // It does work after a switch to another role, because the list is given for every role
        // the player owns.
        ASSERT_TRUE(handle(Bytes().i8(62).i32(mRole->getIndex()).str()));
        EXPECT_EQ(trainList(), receive());
    }

    SkillStrengthen mSkillStrengthen;
    TalentStrengthen mTalentStrengthen;
    std::unique_ptr<Engine::Net::Client> mClient;
    std::unique_ptr<Engine::Net::Client> mWatcherClient;
    // What the handler knows of the sender. SetUp binds it to the hero by connection number and
    // player index.
    GameClient mGameClient;
    Player* mHero = nullptr;
    Role* mRole = nullptr;
    Role* mSecond = nullptr;
    Player* mWatcher = nullptr;
    Player* mStranger = nullptr;
    Role* mForeign = nullptr;
};

TEST_F(RoleMessages, MalformedForeignAndOutOfOrderRequestsAreDroppedSilently) {
    // Same kind and template as trainer but in nobody's bag, so only the missing ownership can get
    // it refused.
    Item* loose = makeItem(Item::IMT_Consumable, Item::IST_RoleTrain2, 4102);
    Item* trainer = giveItem(mHero, Item::IMT_Consumable, Item::IST_RoleTrain2, 4102);
    const Engine::Int32 own = mRole->getIndex();
    const Engine::Int32 other = mSecond->getIndex();
    const Engine::Int32 foreign = mForeign->getIndex();
    // Nine bytes in all, so substr(0, 8) in the table is one byte short, and adding '\0' appends a
    // real zero byte that makes it one too long.
    auto pair = [](Engine::Int32 id, Engine::Int32 role, Engine::Int32 value) {
        return Bytes().i8(id).i32(role).i32(value).str();
    };
    // Ten bytes: the id, the role, the item and a one-byte track.
    auto train = [](Engine::Int32 role, Engine::Int32 item, Engine::Int32 track) {
        return Bytes().i8(63).i32(role).i32(item).i8(track).str();
    };
    struct Case {
        const char* mName;
        std::string mMessage;
    };
    // Each row breaks one rule: the exact length, a role that belongs to the sender, a role that
    // is current where the request changes it, an owned skill or talent, an item in the bag, or a
    // track from 0 to 4. InvokeTalent takes 13 bytes, so its short form is the 9 of pair plus 3.
    const Case cases[] = {
        {"UseRole one byte short", Bytes().i8(7).i16(0).i8(0).str()},
        {"UseRole one byte long", Bytes().i8(7).i32(other).i8(0).str()},
        {"UpgradeSkill one byte short", pair(55, own, 101011).substr(0, 8)},
        {"UpgradeSkill one byte long", pair(55, own, 101011) + '\0'},
        {"UpgradeSkill foreign role", pair(55, foreign, 101011)},
        {"UpgradeSkill role not current", pair(55, other, 102011)},
        {"UpgradeSkill unowned skill", pair(55, own, 101021)},
        {"AdvanceSkill unowned skill", pair(56, own, 101099)},
        {"AdvanceSkill role not current", pair(56, other, 102011)},
        {"InvokeTalent one byte short", pair(58, own, 2010201) + std::string(3, '\0')},
        {"InvokeTalent foreign role", pair(58, foreign, 2010201) + Bytes().i32(2).str()},
        {"InvokeTalent role not current", pair(58, other, 2010201) + Bytes().i32(2).str()},
        {"EquipTalent one byte long", pair(59, own, 2010101) + '\0'},
        {"EquipTalent unowned talent", pair(59, own, 2010201)},
        {"EquipTalent role not current", pair(59, other, 2020101)},
        {"UnequipTalent unowned talent", pair(60, own, 2010201)},
        {"UnequipTalent foreign role", pair(60, foreign, 2010101)},
        {"UpgradeTalent role not current", pair(61, other, 2020101)},
        {"UpgradeTalent one byte short", pair(61, own, 2010101).substr(0, 8)},
        {"GetRoleTrainInfo foreign role", Bytes().i8(62).i32(foreign).str()},
        {"GetRoleTrainInfo one byte long", Bytes().i8(62).i32(own).i8(0).str()},
        {"TrainRole one byte short", train(own, trainer->getIndex(), 1).substr(0, 9)},
        {"TrainRole one byte long", train(own, trainer->getIndex(), 1) + '\0'},
        {"TrainRole track 5", train(own, trainer->getIndex(), 5)},
        {"TrainRole track -1", train(own, trainer->getIndex(), -1)},
        {"TrainRole item not in the bag", train(own, loose->getIndex(), 1)},
        {"TrainRole role not current", train(other, trainer->getIndex(), 1)},
        {"TrainRole foreign role", train(foreign, trainer->getIndex(), 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // False sets these apart from requests that are refused with an error code, for which the
        // handler returns true.
        EXPECT_FALSE(handle(c.mMessage));
    }
    // A client without a bound player is not heard either.
    GameClient unbound;
    // It shares the hero's connection, so an answer sent to it by mistake would turn up in the
    // check below.
    unbound.setClientID(mGameClient.getClientID());
    EXPECT_FALSE(handle(unbound, Bytes().i8(7).i32(other).str()));
    EXPECT_FALSE(handle(unbound, Bytes().i8(62).i32(own).str()));

    // One check covers all the requests above: an answer to any of them would be read here in
    // place of the training list.
    expectNothingBefore();
    EXPECT_EQ(own, mHero->getCurRole());
    EXPECT_EQ(1, mRole->getSkillLevel(101011));
    EXPECT_EQ(1, mRole->getTrainAttackLv());
    EXPECT_EQ(1, trainer->getNum());
    EXPECT_EQ(100, mHero->getEnergy());
    // Type 53 is the log record that a successful training writes.
    EXPECT_TRUE(logsOf(53).empty());
}

TEST_F(RoleMessages, UseRoleOfAnotherPlayerAnswersTheUnchangedRole) {
    // Unlike the other requests for a foreign role, this one counts as handled: the answer names
    // the role that is still current, so the client can fall back to it.
    ASSERT_TRUE(handle(Bytes().i8(7).i32(mForeign->getIndex()).str()));
    EXPECT_EQ(Bytes().i8(7).i32(mRole->getIndex()).str(), receive());
    EXPECT_EQ(mRole->getIndex(), mHero->getCurRole());
}

TEST_F(RoleMessages, UseRoleShowsTheNewLookToTheLineNeighbours) {
    MapSet* maps = MapSet::getInstance();
    ASSERT_NE(nullptr, maps);
    Map* map = new Map(7);
    // The map set takes ownership here; the raw pointer is kept only to add the players.
    maps->getAllMaps()[7].reset(map);
    Player* elsewhere = makePlayer("Elsewhere", 30);
    // Borrowing the watcher's connection makes a message to this player visible, as it would
    // arrive there as a second copy.
    elsewhere->setClientID(mWatcher->getClientID());
    ASSERT_TRUE(map->addPlayer(mHero->getIndex(), 0, 0, 2));
    ASSERT_TRUE(map->addPlayer(mWatcher->getIndex(), 0, 0, 2));
    ASSERT_TRUE(map->addPlayer(elsewhere->getIndex(), 0, 0, 3));
    mHero->setSceneID(7);
    mHero->setMapPosX(12);
    mHero->setMapPosY(34);
    mHero->setGuildName("Lanterns");
    Item* weapon = giveItem(mHero, Item::IMT_Weapon, Item::IST_HandWeapon, 1002);
    // The weapon goes to the role that is not current yet, so its template 1002 can appear in the
    // presence message only after the switch.
    ASSERT_EQ(Err_Ok, mSecond->setEquipment(weapon));
    // Leaving the bag, the weapon is taken off the client's bag and tells that the bag has
    // room.
    EXPECT_EQ(Bytes().i8(42).i8(2).i32(weapon->getIndex()).str(), receive());
    EXPECT_EQ(notice(18, 0, 0), receive());

    // A foreign role changes nothing that others see.
    ASSERT_TRUE(handle(Bytes().i8(7).i32(mForeign->getIndex()).str()));
    EXPECT_EQ(Bytes().i8(7).i32(mRole->getIndex()).str(), receive());
    EXPECT_EQ("", receive(*mWatcherClient, kQuietMs));

    ASSERT_TRUE(handle(Bytes().i8(7).i32(mSecond->getIndex()).str()));
    EXPECT_EQ(Bytes().i8(7).i32(mSecond->getIndex()).str(), receive());
    EXPECT_EQ(mSecond->getIndex(), mHero->getCurRole());
    // Built from the state set above: the hero's index, name and guild, the weapon 1002 of the
    // role just chosen, and the map position 12, 34.
    const std::string presence = Bytes()
                                     .i8(15)
                                     .i32(mHero->getIndex())
                                     .text("Hero", 64)
                                     .text("Lanterns", 64)
                                     .i8(0)
                                     .i8(2)
                                     .i32(0)
                                     .i32(1002)
                                     .i32(0)
                                     .i32(0)
                                     .i32(12)
                                     .i32(34)
                                     .str();
    EXPECT_EQ(presence, receive(*mWatcherClient));
    // Once: the player on line 3 shares the connection and gets nothing; the hero neither.
    EXPECT_EQ("", receive(*mWatcherClient, kQuietMs));
    expectNothingBefore();
}

TEST_F(RoleMessages, UpgradeSkillAnswersTheNewLevelThenTheBattlePoint) {
    // Less than the 10 energy that level 1 asks for. Setting the amount directly sends no notice,
    // so the refusal is the next message.
    mHero->setEnergy(5);
    ASSERT_TRUE(handle(Bytes().i8(55).i32(mRole->getIndex()).i32(101011).str()));
    // Refused: the 6-byte reply alone.
    EXPECT_EQ(Bytes().i8(55).i8(Err_NotEnoughMaterial).i32(101011).str(), receive());
    expectNothingBefore();

    mHero->setEnergy(100);
    ASSERT_TRUE(handle(Bytes().i8(55).i32(mRole->getIndex()).i32(101011).str()));
    // The cost is announced before the answer. The answer holds the old and the new skill id,
    // equal for an upgrade, then the new level.
    std::vector<std::string> expected = {
        notice(9, -10, 90), Bytes().i8(55).i8(Err_Ok).i32(101011).i32(101011).i32(2).str()};
    // Power 10 at level 2 counts 20 instead of 10, so the total is 510 + 20 + 20 = 550.
    for (const std::string& message : refresh(10, 550)) expected.push_back(message);
    expectReceived(expected);
    EXPECT_EQ(2, mRole->getSkillLevel(101011));
}

TEST_F(RoleMessages, AdvanceSkillAnswersTheOldIdAndTheSuccessor) {
    ASSERT_TRUE(handle(Bytes().i8(56).i32(mRole->getIndex()).i32(101011).str()));
    // Same layout as the upgrade answer, but the second id is the successor, which starts at the
    // old skill's level 1.
    std::vector<std::string> expected = {
        Bytes().i8(56).i8(Err_Ok).i32(101011).i32(101012).i32(1).str()};
    // The successor's power of 30 replaces the 10 of the old skill: 510 + 20 + 30 = 560.
    for (const std::string& message : refresh(20, 560)) expected.push_back(message);
    expectReceived(expected);
    EXPECT_TRUE(mRole->hasSkill(101012));

    // The successor has no advance row.
    ASSERT_TRUE(handle(Bytes().i8(56).i32(mRole->getIndex()).i32(101012).str()));
    EXPECT_EQ(Bytes().i8(56).i8(Err_Max).i32(101012).str(), receive());
    expectNothingBefore();
}

TEST_F(RoleMessages, InvokeTalentAlwaysReportsStatusZero) {
    // The final 2 makes the invocation pay in gold. The hero has none at first, hence the gold
    // error; with 200 the price of 150 leaves 50.
    const std::string request = Bytes().i8(58).i32(mRole->getIndex()).i32(2010201).i32(2).str();
    ASSERT_TRUE(handle(request));
    const std::string refused =
        Bytes().i8(58).i8(Err_NotEnoughGoldMoney).i32(mRole->getIndex()).i32(2010201).i32(0).str();
    EXPECT_EQ(refused, receive());

    mHero->setGoldMoney(200);
    ASSERT_TRUE(handle(request));
    expectReceived({notice(2, -150, 50),
                    Bytes().i8(58).i8(Err_Ok).i32(mRole->getIndex()).i32(2010201).i32(0).str()});
    // The talent is now owned but not in use, which agrees with the 0 at the end of the answer.
    EXPECT_EQ(Role::TS_UnUse, mRole->getTalentStatus(2010201));
    // The invoked talent is not equipped: no battle-point notices.
    expectNothingBefore();
}

TEST_F(RoleMessages, EquipAndUnequipTalent) {
    const Engine::Int32 role = mRole->getIndex();
    // Owned, not equipped: unequipping still succeeds, with nothing to refresh.
    ASSERT_TRUE(handle(Bytes().i8(60).i32(role).i32(2010101).str()));
    EXPECT_EQ(Bytes().i8(60).i8(Err_Ok).i32(role).i32(2010101).i32(0).str(), receive());
    expectNothingBefore();

    ASSERT_TRUE(handle(Bytes().i8(59).i32(role).i32(2010101).str()));
    std::vector<std::string> expected = {
        Bytes().i8(59).i8(Err_Ok).i32(role).i32(2010101).i32(1).str()};
    // Talent 2010101 has power 45 and counts only while equipped: 540 + 45 = 585, and back to 540
    // after the unequip below. The last field of the answer is 1 when equipped and 0 when not.
    for (const std::string& message : refresh(45, 585)) expected.push_back(message);
    expectReceived(expected);

    ASSERT_TRUE(handle(Bytes().i8(60).i32(role).i32(2010101).str()));
    expected = {Bytes().i8(60).i8(Err_Ok).i32(role).i32(2010101).i32(0).str()};
    for (const std::string& message : refresh(-45, 540)) expected.push_back(message);
    expectReceived(expected);
}

TEST_F(RoleMessages, UpgradeTalentAnswersTheSuccessorOrZeros) {
    const Engine::Int32 role = mRole->getIndex();
    ASSERT_EQ(Err_Ok, mRole->equipTalent(2010101));
    // Equipping through the role bypasses the handler, so the stored total would still be 540.
    // Computing it now moves it to 585, and the upgrade is then announced as +15 rather than +60.
    mHero->getBattlePoint(true);
    const std::string request = Bytes().i8(61).i32(role).i32(2010101).str();
    ASSERT_TRUE(handle(request));
    // A refused upgrade leaves even the role index at 0, whereas a refused invocation still names
    // its role and talent.
    EXPECT_EQ(Bytes().i8(61).i8(Err_NotEnoughMaterial).i32(0).i32(0).i32(0).str(), receive());
    expectNothingBefore();

    // Talent 2010101 needs one unit of 6001. The index is taken now because the item is used up
    // before the expected messages are built.
    const Engine::Int32 book = giveItem(mHero, Item::IMT_Talent, Item::IST_Book, 6001)->getIndex();
    ASSERT_TRUE(handle(request));
    // The spent book leaves the bag first.
    std::vector<std::string> expected = {
        Bytes().i8(42).i8(2).i32(book).str(), notice(18, 0, 0),
        Bytes().i8(61).i8(Err_Ok).i32(role).i32(2010102).i32(1).str()};
    // The successor stays equipped, as the 1 above shows, and its power of 60 takes the place of
    // 45: 510 + 20 + 10 + 60 = 600.
    for (const std::string& message : refresh(15, 600)) expected.push_back(message);
    expectReceived(expected);
}

TEST_F(RoleMessages, TrainingListOfAnyOwnRole) {
    ASSERT_TRUE(handle(Bytes().i8(62).i32(mRole->getIndex()).str()));
    const std::string list = receive();
    EXPECT_EQ(125u, list.size());
    EXPECT_EQ(trainList(), list);

    // The job-2 role is not current; its job has no training rows.
    ASSERT_TRUE(handle(Bytes().i8(62).i32(mSecond->getIndex()).str()));
    // Without rows for its job, every track still stands at level 1, but its value and the
    // experience it needs are 0.
    Bytes second;
    second.i8(62).i32(mSecond->getIndex()).i8(7);
    for (Engine::Int32 attribute = 0; attribute < 7; ++attribute)
        second.i8(attribute).i32(1).i32(0).i32(0).i32(0);
    EXPECT_EQ(second.str(), receive());
}

TEST_F(RoleMessages, TrainRoleAnswersTheTrackThenTheWholeList) {
    const Engine::Int32 role = mRole->getIndex();
    // An item of another track's kind is refused, and the list still follows.
    Item* wrong = giveItem(mHero, Item::IMT_Consumable, Item::IST_RoleTrain1, 4101);
    // Track 1 asks for an IST_RoleTrain2 item, so this one does not fit. Unlike a track out of
    // range or an item outside the bag, which are dropped, the mismatch gets an answer.
    ASSERT_TRUE(handle(Bytes().i8(63).i32(role).i32(wrong->getIndex()).i8(1).str()));
    expectReceived({Bytes().i8(63).i32(role).i8(Err_Unknown).str(), trainList()});
    EXPECT_TRUE(logsOf(53).empty());

    Item* trainer = giveItem(mHero, Item::IMT_Consumable, Item::IST_RoleTrain2, 4102, 2);
    // The 100 it brings is exactly what level 1 needs, so one unit lifts the track to level 2 with
    // no experience left over. Of the two units one remains, which keeps the item in the bag.
    trainer->setSpar(100);
    ASSERT_TRUE(handle(Bytes().i8(63).i32(role).i32(trainer->getIndex()).i8(1).str()));
    // The spent unit comes first: the stack's new count with its record.
    char record[64] = {};
    Engine::Int32 recordLength = 0;
    // Built after the request was handled, so the record already holds the reduced count, as the
    // message must.
    Worldhost::buildItemInfo(trainer, trainer->getPosition(), record, recordLength);
    std::vector<std::string> expected = {
        Bytes().i8(42).i8(1).i32(trainer->getIndex()).str() +
            std::string(record, static_cast<size_t>(recordLength)),
        Bytes().i8(63).i32(role).i8(Err_Ok).i8(1).i32(2).i32(21).i32(0).i32(200).str(),
        trainList(2)};
    // Attack training goes from 20 to 21 and nothing else changes: 510 + 21 + 10 = 541.
    for (const std::string& message : refresh(1, 541, 21)) expected.push_back(message);
    expectReceived(expected);
    EXPECT_EQ(1, trainer->getNum());

    const std::vector<DbLogRecord> logs = logsOf(53);
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ("account-Hero", logs[0].mAccount);
    EXPECT_EQ("Hero", logs[0].mName);
    EXPECT_EQ(30, logs[0].mLevel);
    // The first four parameters are copied into a vector so that they can be compared as one
    // value; 4102 is the template of the spent item.
    EXPECT_EQ((std::vector<Engine::Int32>{1, 4102, 2, 0}),
              std::vector<Engine::Int32>(logs[0].mParams, logs[0].mParams + 4));
    EXPECT_EQ("", logs[0].mDescription);
    EXPECT_EQ("NULL", logs[0].mExtra);
}

TEST_F(RoleMessages, RoleInfoGoesToTheConnectionAsOneMessage) {
    std::vector<char> record(64 * 1024, 0);
    Engine::Int32 length = 0;
    // The same writer that fills the message supplies the expected bytes, so this test pins the
    // framing, not the content of the record.
    buildRoleInfo(mHero, mRole, record.data(), length, false);
    mApp.sendRoleInfo(&mGameClient, mHero, mRole);
    // A single id byte, 0x25, precedes the record.
    EXPECT_EQ(std::string(1, '\x25') + std::string(record.data(), length), receive());

    // Nothing for a client without a connection, a missing client or a missing role.
    mApp.sendRoleInfo(-1, mHero, mRole);
    // The client overload and the connection overload must both stay quiet; one check after the
    // three calls covers them all.
    mApp.sendRoleInfo(static_cast<GameClient*>(nullptr), mHero, mRole);
    mApp.sendRoleInfo(mGameClient.getClientID(), mHero, nullptr);
    expectNothingBefore();
}

TEST_F(RoleMessages, InvokeRoleGrantsAMissingJobOnce) {
    WorldhostProbe probe(mApp);
    // The granted role's record goes only to a connection with a slot in the client table, which
    // the fixture leaves unprepared, so the slot is made here.
    ASSERT_TRUE(probe.clients().startup(4));
    ASSERT_GE(probe.clients().addClient(mHero->getClientID()), 0);

    mApp.invokeRole(mHero, 1);  // the hero has a job-1 role
    expectNothingBefore();

    mApp.invokeRole(mHero, 3);
    // The new role's id joins the job and the hero's level: job 3 at level 30 gives 3030.
    const Engine::Int32 index = mHero->getRoleByID(3030);
    ASSERT_GE(index, 0);
    Role* granted = mRoles.getRole(index);
    std::vector<char> record(64 * 1024, 0);
    Engine::Int32 length = 0;
    buildRoleInfo(mHero, granted, record.data(), length, false);
    // The record comes before the notices, so the client knows the role when notice 24 names its
    // index. The battle-point notice gives the granted role's own points, while the hero's total
    // is still 540.
    expectReceived({std::string(1, '\x25') + std::string(record.data(), length),
                    notice(24, 3, index), notice(19, granted->getBattlePoint(false), 540)});
}

// The level notice grants the job-3 role at ThirdRoleLevel exactly (31 here), once.
TEST_F(RoleMessages, TheThirdRoleLevelGrantsTheJobThreeRoleOnce) {
    WorldhostProbe probe(mApp);
    probe.setThirdRoleLevel(31);
    ASSERT_TRUE(probe.clients().startup(4));
    ASSERT_GE(probe.clients().addClient(mHero->getClientID()), 0);
    struct Case {
        const char* mWhat;
        Engine::Int32 mLevel;
        bool mGrants;
    };
    // In this order: the exact level grants the role, and at the same level again the hero
    // already has one of job 3.
    const Case cases[] = {
        {"one below", 30, false},
        {"one above", 32, false},
        {"exactly", 31, true},
        {"exactly, job 3 already held", 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        mHero->setLevel(c.mLevel);
        mApp.notifyModified(mHero, MAT_Level, 1, c.mLevel);
        EXPECT_EQ(notice(MAT_Level, 1, c.mLevel), receive());
        if (c.mGrants) {
            // Granted at level 31, the role has the id 3031, not the 3030 seen at level 30.
            const Engine::Int32 index = mHero->getRoleByID(3031);
            ASSERT_GE(index, 0);
            Role* granted = mRoles.getRole(index);
            ASSERT_NE(nullptr, granted);
            std::vector<char> record(64 * 1024, 0);
            Engine::Int32 length = 0;
            buildRoleInfo(mHero, granted, record.data(), length, false);
            expectReceived({std::string(1, '\x25') + std::string(record.data(), length),
                            notice(MAT_InvokeRole, 3, index),
                            notice(MAT_BattlePoint, granted->getBattlePoint(false),
                                   mHero->getBattlePoint(false))});
            // This fixture loads no role templates, which would give the role its job.
            granted->setJob(static_cast<Role::Job>(3));
        }
        expectNothingBefore();
    }
    std::vector<Engine::Int32> roles;
    mHero->getRoleList(roles);
    // The two roles of the fixture plus the one granted.
    EXPECT_EQ(3u, roles.size()) << "one role granted";
    EXPECT_TRUE(mHero->hasRoleByJob(3));
}

// Without a client slot for his connection the new role's record is not sent; the notices
// still are. An off-line player gets the role and hears nothing.
TEST_F(RoleMessages, TheThirdRoleWithoutAClientSlotOrOffLine) {
    WorldhostProbe probe(mApp);
    // Set to the level the hero already has, so the first level notice grants the role.
    probe.setThirdRoleLevel(30);
    mApp.notifyModified(mHero, MAT_Level, 0, 30);
    const Engine::Int32 index = mHero->getRoleByID(3030);
    ASSERT_GE(index, 0);
    // The sequence goes from the level notice directly to the grant; the role record that a client
    // slot would bring between them is absent.
    expectReceived({notice(MAT_Level, 0, 30), notice(MAT_InvokeRole, 3, index),
                    notice(MAT_BattlePoint, mRoles.getRole(index)->getBattlePoint(false),
                           mHero->getBattlePoint(false))});
    expectNothingBefore();

    // A connection number of -1 marks the player as off-line. His client stays connected, so a
    // message sent to it after all would be seen below.
    mWatcher->setClientID(-1);
    mApp.notifyModified(mWatcher, MAT_Level, 0, 30);
    EXPECT_GE(mWatcher->getRoleByID(3030), 0);
    EXPECT_EQ("", receive(*mWatcherClient, kQuietMs));
}

// A level notice carries the new level to the player's guild member record.
TEST_F(RoleMessages, TheLevelReachesThePlayersGuildMember) {
    GuildSet* guilds = GuildSet::getInstance();
    ASSERT_NE(nullptr, guilds);
    ASSERT_TRUE(guilds->initData(2));
    Guild* guild = guilds->getGuild(guilds->addGuild("Order"));
    ASSERT_NE(nullptr, guild);
    auto member = std::make_unique<GuildMember>();
    member->setName("Hero");
    // Differs from the level announced later, so a 35 can only have come from the notice.
    member->setLevel(1);
    ASSERT_TRUE(guild->addMember(member.get()));
    // The guild owns the member once addMember has succeeded. Releasing only then lets the
    // unique_ptr free it if the assertion above ends the test.
    member.release();
    mHero->setGuildName("Order");
    mHero->setLevel(35);
    mApp.notifyModified(mHero, MAT_Level, 5, 35);
    EXPECT_EQ(35, guild->getMember("Hero")->getLevel());
    EXPECT_EQ(notice(MAT_Level, 5, 35), receive());

    // Another guild's name or a guild without him changes nothing.
    mHero->setGuildName("Nobody");
    mHero->setLevel(36);
    mApp.notifyModified(mHero, MAT_Level, 1, 36);
    // The member is found through the guild name that the player carries. With a name that matches
    // no guild the record keeps 35, although the player is now at 36.
    EXPECT_EQ(35, guild->getMember("Hero")->getLevel());
}

}  // namespace
