// MMain functions that read the world's players, roles and periods, refresh what the client
// shows and reach a guild's members, through the sample scripts and playing clients.
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/ModifiedAttributeType.h"
#include "Projects/Worldhost/Character/Power.h"
#include "Projects/Worldhost/Items/DoubleRewardManager.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Links/Skirmbroker.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "support/PlayingWorld.h"
#include "support/ScratchDir.h"
#include "support/Seat.h"

namespace bp = boost::python;

namespace {

constexpr Engine::UInt8 kSharedAttrNotice = 159;

// One decoded change notice. The type is sent as an unsigned 16-bit number, so the default of -1
// can never come from a real notice and marks a message of another kind.
struct Modified {
    Engine::Int32 mType = -1;
    Engine::Int32 mValue = 0;
    Engine::Int32 mAbsValue = 0;
    bool operator==(const Modified& other) const {
        return mType == other.mType && mValue == other.mValue && mAbsValue == other.mAbsValue;
    }
};

// Lets the test framework print the three fields when two lists of notices differ, instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Modified& notice) {
    return out << "(" << notice.mType << ", " << notice.mValue << ", " << notice.mAbsValue << ")";
}

// The playing client is bound to Alice, who has one role of job 1 (current) with eight open
// bag slots; Bob is in memory but off line and has no role.
class MainFunctionsTest : public PlayingWorld {
protected:
    void SetUp() override {
        PlayingWorld::SetUp();
        if (HasFatalFailure()) return;
        mAlice = addPlayer("Alice");
        ASSERT_NE(mAlice, nullptr);
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot)
            mAlice->setBagLocked(slot, slot >= 8);
        mRole = addRole(mAlice, 1);
        mBob = addPlayer("Bob");
        bindClient(mAlice);
        bind("alice", mAlice->getPyObject());
        bind("bob", mBob->getPyObject());
        // The import stays in the scripts' shared names, so later expressions can use both modules
        // directly.
        run("import MMain, MPlayer");
    }

    // Each call also makes the new role the current one, so after a second call the first role is
    // still owned but no longer current. The role's id is built from the job and 30: job 1 gives
    // 1030.
    Role* addRole(Player* player, Engine::Int32 job) {
        RoleSet* roles = RoleSet::getInstance();
        Role* role = roles->getRole(roles->addRole(job * 1000 + 30, nullptr));
        EXPECT_NE(role, nullptr);
        if (role == nullptr) return nullptr;
        role->setJob(static_cast<Role::Job>(job));
        role->setLevel(30);
        role->initCasketInfo();
        EXPECT_TRUE(player->addRole(role->getIndex()));
        player->setCurRole(role->getIndex());
        return role;
    }

    // Puts on the role a new item of a kind and a quality (worn where its sub-type goes).
    void wear(Role* role, Item::ItemSubType subType, Engine::Int32 id, Engine::Int32 quality) {
        // Relies on the order of the sub-types: those before IST_Clothes are weapons, and that one
        // and all after it count as armor.
        const Item::ItemType type =
            subType < Item::IST_Clothes ? Item::IMT_Weapon : Item::IMT_Armor;
        ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
        // A kind is registered only the first time, so several items of one id share a template.
        if (catalogue->getTemplate(type, id) == nullptr) {
            auto kind = std::make_unique<ItemTemplate>();
            kind->setItemSubType(subType);
            kind->setMaxNum(1);
            catalogue->addTemplate(type, id, std::move(kind));
        }
        ItemSet* items = ItemSet::getInstance();
        Item* item = items->getItem(items->createItem(type, id, nullptr));
        ASSERT_NE(item, nullptr);
        item->setItemSubType(subType);
        item->setNum(1);
        item->setQuality(quality);
        // The item goes into the bag before it is put on. A failed assertion leaves only this
        // helper, so the test itself runs on with the failure recorded.
        ASSERT_TRUE(mAlice->addItem(item->getIndex(), nullptr, false));
        ASSERT_EQ(Err_Ok, role->setEquipment(item)) << subType;
    }

    // Comparing the printed form also tells False, 0, None and an empty text apart, which a
    // converted value might not.
    std::string reprOf(const std::string& expression) {
        std::string text;
        fromPyText(eval("repr(" + expression + ")"), text);
        return text;
    }
    int intOf(const std::string& expression) { return bp::extract<int>(eval(expression)); }

    // Every message that reaches the client until it stays quiet for the wait.
    std::vector<std::string> received(int waitMs = 300) {
        std::vector<std::string> all;
        // The wait starts anew with every message, so the whole call can last longer than waitMs.
        // The limit ends it if messages never stop.
        for (int count = 0; count < 256; ++count) {
            std::string message = mEnd->receive(waitMs);
            if (message.empty()) break;
            all.push_back(message);
        }
        return all;
    }
    // The notice is packed into 11 bytes: protocol 1, type 2, change 4 and absolute value 4. The
    // numbers are copied out because they are not aligned. A message of another size or protocol
    // gives the default notice, which matches no expected one.
    static Modified modified(const std::string& message) {
        Modified notice;
        if (message.size() != 11 || static_cast<Engine::UInt8>(message[0]) != S2C_NotifyModified)
            return notice;
        Engine::UInt16 type = 0;
        std::memcpy(&type, message.data() + 1, 2);
        std::memcpy(&notice.mValue, message.data() + 3, 4);
        std::memcpy(&notice.mAbsValue, message.data() + 7, 4);
        notice.mType = type;
        return notice;
    }

    Player* mAlice = nullptr;
    Player* mBob = nullptr;
    Role* mRole = nullptr;
};

TEST_F(MainFunctionsTest, WornEquipmentIsCountedByQualityBandButNeverTheWrap) {
    wear(mRole, Item::IST_HandWeapon, 10000001, 6);
    wear(mRole, Item::IST_Clothes, 20000001, 8);
    wear(mRole, Item::IST_Pants, 20000002, 9);
    wear(mRole, Item::IST_Shoe, 20000003, 12);
    wear(mRole, Item::IST_Cuff, 20000004, 5);
    wear(mRole, Item::IST_Jewellery, 20000005, 3);
    wear(mRole, Item::IST_Wrap, 20000006, 7);
    // A second role's worn items count too.
    Role* second = addRole(mAlice, 2);
    wear(second, Item::IST_Belt, 20000007, 7);
    // Makes sure that the wrap is really worn, as otherwise leaving it out of the count would
    // prove nothing.
    ASSERT_EQ(mRole->getEquipment(Role::EP_Wrap)->getQuality(), 7);

    struct Case {
        int quality;
        int count;
    };
    // 6 counts 6, 7 and 8 (the wrap's 7 left out); 9 counts 9 and above; 3 counts 3 to 5;
    // 7 counts 7 to 9.
    for (const Case& c : {Case{6, 3}, Case{9, 2}, Case{3, 2}, Case{7, 3}, Case{13, 0}}) {
        // Without the wrap the worn qualities are 6, 8, 9, 12, 5 and 3 on the first role and 7 on
        // the second. For 6 that gives 6, 8 and 7, so 3; for 9 it gives 9 and 12, so 2; for 7 it
        // gives 7, 8 and 9, so 3.
        EXPECT_EQ(intOf("MMain.getItemNumInPlayer(alice, " + std::to_string(c.quality) + ")"),
                  c.count)
            << c.quality;
    }
    // A player without roles, None and a proxy bound to no player all count as 0 instead of
    // raising an error.
    EXPECT_EQ(intOf("MMain.getItemNumInPlayer(bob, 6)"), 0);
    EXPECT_EQ(intOf("MMain.getItemNumInPlayer(None, 6)"), 0);
    EXPECT_EQ(intOf("MMain.getItemNumInPlayer(MPlayer.PlayerProxy(), 6)"), 0);
    EXPECT_EQ(intOf("MMain.getStoneNumInPlayer(alice)"), 0) << "no stones set";
}

TEST_F(MainFunctionsTest, OnlyTheActivePeriodsAreListed) {
    ScratchDir dir;
    // One period long past, one for March and one for April, so that a single moment in March has
    // an ended, a running and a coming period.
    const std::string table = dir.write(
        "doublereward.txt",
        "Type\tBegin\tEnd\n"
        "0\t2020;1;1;0;0;0\t2020;1;2;0;0;0\n"
        "2\t2026;3;1;0;0;0\t2026;3;31;0;0;0\n"
        "4\t2026;4;1;0;0;0\t2026;4;30;0;0;0\n");
    DoubleRewardManager* periods = DoubleRewardManager::getInstance();
    ASSERT_NE(periods, nullptr);
    ASSERT_TRUE(periods->loadConfig(table.c_str()));
    // The expected seconds are computed from the same texts as in the table, so no fixed numbers
    // have to be kept in step with it.
    const Engine::Int32 begin = Engine::StringUtils::buildTime("2026;3;1;0;0;0");
    const Engine::Int32 end = Engine::StringUtils::buildTime("2026;3;31;0;0;0");
    // A fixed clock, one hour into the March period, makes the result independent of the day the
    // test runs.
    periods->setClock([begin] { return static_cast<Engine::Int64>(begin) + 3600; });
    periods->update();
    EXPECT_EQ(reprOf("MMain.getAllDoubleReward()"),
              "{2: (" + std::to_string(begin) + ", " + std::to_string(end) + ")}");
    // Types -1 and 5 are not in the table and answer False like the inactive ones.
    EXPECT_EQ(reprOf("[MMain.isDoubleReward(t) for t in (-1, 0, 2, 4, 5)]"),
              "[False, False, True, False, False]");
    // One second past the end is enough to empty the list, once update() has run with the new
    // clock.
    periods->setClock([end] { return static_cast<Engine::Int64>(end) + 1; });
    periods->update();
    EXPECT_EQ(reprOf("MMain.getAllDoubleReward()"), "{}");
}

TEST_F(MainFunctionsTest, RefreshSendsTheBattlePointTheSevenValuesAndTheSharedAttributes) {
    const char* source = std::getenv("GS_SOURCE_DIR");
    // The path is taken from the source directory if the environment names one, and from the
    // working directory otherwise.
    ASSERT_TRUE(Power::getInstance()->loadConfig(
        (std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings/powercos.txt")
            .c_str()));
    // A stored battle point of 0 counts as none: a small buff first makes one to compare with.
    run("MMain.getGuildScienceBuff(alice, [(a, 100) for a in range(7)])");
    ASSERT_NE(mAlice->getBattlePoint(true), 0);
    (void)received();
    for (const char* call : {"refreshScienceAttr", "refreshTitleAttrToPlayer"}) {
        // Larger buffs of the seven basic attributes each round, so the battle point moves.
        const std::string amount = std::string(call)[7] == 'S' ? "4000" : "9000";
        const std::string buffs = "[(a, " + amount + ") for a in range(7)]";
        run("MMain.getGuildScienceBuff(alice, " + buffs + ")");
        // Read after the buff and yet still the old value: the check below shows that it is the
        // refresh call that moves it. Reading it any later would make the expected change 0.
        const Engine::Int32 before = mAlice->getBattlePoint(false);
        run(std::string("MMain.") + call + "(alice)");
        const Engine::Int32 after = mAlice->getBattlePoint(false);
        EXPECT_NE(after, before) << call << ": the buff raises the battle point";
        const std::vector<std::string> messages = received();
        // One battle point, seven attributes and one shared notice, in that order.
        ASSERT_EQ(messages.size(), 9u) << call;
        std::vector<Modified> notices;
        for (size_t i = 0; i < 8; ++i) notices.push_back(modified(messages[i]));
        // Only the battle point reports a real change. The attributes are sent with a change of 0
        // and their current final value.
        const std::vector<Modified> expected = {
            {MAT_BattlePoint, after - before, after},
            {MAT_Life, 0, mRole->getFinalLife()},
            {MAT_Attack, 0, mRole->getFinalAttack()},
            {MAT_Defence, 0, mRole->getFinalDefence()},
            {MAT_Critical, 0, mRole->getFinalCritical()},
            {MAT_AntiCritical, 0, mRole->getFinalAntiCritical()},
            {MAT_Hit, 0, mRole->getFinalHit()},
            {MAT_Dodge, 0, mRole->getFinalDodge()}};
        EXPECT_EQ(notices, expected) << call;
        EXPECT_EQ(static_cast<Engine::UInt8>(messages[8][0]), kSharedAttrNotice) << call;
    }

    // No player, an unbound one, one off line or one without a role: nothing reaches the client.
    run("MMain.refreshScienceAttr(None)\nMMain.refreshTitleAttrToPlayer(MPlayer.PlayerProxy())\n"
        "MMain.refreshScienceAttr(bob)");
    // Alice keeps her connection and her role object but has no current role, which must be enough
    // to silence the refresh.
    mAlice->setCurRole(-1);
    run("MMain.refreshScienceAttr(alice)");
    EXPECT_TRUE(received().empty());
}

// The notice reaches every on-line member of the named guild, with the calling player's name:
// Alice and Carol are members on line, Bob a member off line, Dave on line outside the guild.
TEST_F(MainFunctionsTest, AGuildNoticeReachesEveryOnlineMemberOfTheGuild) {
    // Carol and Dave each get a connection of their own, so every receiver can be read separately.
    Seat carol;
    Seat dave;
    seatPlayer(carol, "Carol", *mProbe, mPort, kPoolSize);
    seatPlayer(dave, "Dave", *mProbe, mPort, kPoolSize);
    GuildSet* guilds = GuildSet::getInstance();
    ASSERT_TRUE(guilds->initData(2));
    Guild* guild = guilds->getGuild(guilds->addGuild("Oak"));
    ASSERT_NE(nullptr, guild);
    for (const char* name : {"Alice", "Bob", "Carol"}) {
        // The pointer is given up only after the guild has accepted the member. If the assertion
        // fails first, the member is still freed here; without the release it would be deleted
        // while the guild holds it.
        auto member = std::make_unique<GuildMember>();
        member->setName(name);
        member->setGuildName("Oak");
        ASSERT_TRUE(guild->addMember(member.get()));
        member.release();
    }
    bind("carol", carol.mPlayer->getPyObject());
    // Only one guild was added, so the index after this one names no guild. The faulty calls run
    // before the good one, so a notice they sent by mistake would be read first or show up as a
    // second message.
    const std::string index = std::to_string(guild->getIndex());
    // An unknown guild and a missing sender send nothing.
    run("MMain.sendGuildNotice(" + index + " + 1, 5, carol)\nMMain.sendGuildNotice(" + index +
        ", 5, None)");
    run("MMain.sendGuildNotice(" + index + ", 5, carol)");

    // Zeroed first because the whole structure is compared byte for byte, including what follows
    // the short name.
    S2CGuildNotice expected{};
    expected.mProtocol = S2C_GuildNotice;
    expected.mGuildNoticeType = 5;
    std::strcpy(expected.mName, "Carol");
    const std::string notice(reinterpret_cast<const char*>(&expected), sizeof(expected));
    EXPECT_EQ(notice, mEnd->receive()) << "Alice";
    EXPECT_EQ(notice, carol.mEnd->receive()) << "Carol";
    // Checked only after both expected notices have arrived, so these short waits look for extra
    // messages and not for late ones.
    EXPECT_EQ("", mEnd->receive(300)) << "Alice, once";
    EXPECT_EQ("", carol.mEnd->receive(300)) << "Carol, once";
    EXPECT_EQ("", dave.mEnd->receive(300)) << "Dave is no member";
}

// A None text finds nothing and a false player or item gives nothing, without a script error;
// battle 7 holds Bob and Alice has open bag slots, so the same calls with real values act.
TEST_F(MainFunctionsTest, NoneTextsFindNothingAndFalseArgumentsGiveNothing) {
    // Bob has to be entered twice, in the player set of camp 2 and in the map from player to camp.
    Skirmbroker::Game game;
    game.mGameIndex = 7;
    game.mCamps[2].mPlayers.insert(mBob->getUUID());
    game.mPlayerCamps[mBob->getUUID()] = 2;
    mProbe->broker().addGame(game);
    auto kind = std::make_unique<ItemTemplate>();
    kind->setMaxNum(10);
    ItemTemplateSet::getInstance()->addTemplate(Item::IMT_Material, 50000001, std::move(kind));
    run("item = MMain.createItem(5, 50000001, 2)");

    struct Case {
        const char* mCall;
        const char* mResult;
    };
    // The expected texts differ by call: the battle calls that report success give False, while
    // the others return None whether they act or not. For those, the owner check in the loop and
    // the silence after it show that nothing happened.
    const Case cases[] = {
        {"MMain.rtPlayerJoinGame(7, 2, None, [], [])", "False"},
        {"MMain.rtPlayerQuitGame(7, None)", "False"},
        {"MMain.rtPlayerRevive(7, None)", "False"},
        {"MMain.rtPlayerBuff(7, None, 1, 2, 3)", "False"},
        {"MMain.rtShowRevive(alice, None, 'G', 20, 30)", "None"},
        {"MMain.rtShowRevive(alice, 'K', None, 20, 30)", "None"},
        {"MMain.addItemToPlayer(False, item)", "None"},
        {"MMain.addItemToPlayer(0, item)", "None"},
        {"MMain.addItemToPlayer('', item)", "None"},
        {"MMain.addItemToPlayer(alice, 0)", "None"},
        {"MMain.addItemToPlayer(alice, [])", "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mCall);
        EXPECT_EQ(c.mResult, reprOf(c.mCall));
        EXPECT_EQ("''", reprOf("item.getPlayerUUID()")) << "the item stays loose";
    }
    EXPECT_TRUE(received().empty());
    // A true value that is no player is the caller's error.
    run("try:\n    MMain.addItemToPlayer(5, item)\n    raised = False\n"
        "except TypeError:\n    raised = True");
    // The script catches only TypeError, so the flag becomes True for that error and no other.
    EXPECT_EQ("True", reprOf("raised"));

    // The same functions with real values succeed, which shows that the refusals above came from
    // the arguments and not from a missing battle or a full bag.
    EXPECT_EQ("True", reprOf("MMain.rtPlayerRevive(7, 'uuid-Bob')"));
    run("MMain.rtShowRevive(alice, 'K', 'G', 20, 30)\nMMain.addItemToPlayer(alice, item)");
    EXPECT_EQ("'uuid-Alice'", reprOf("item.getPlayerUUID()"));
    const std::vector<std::string> messages = received();
    // The messages follow the order of the two calls: the revive notice first, then the one for
    // the added item.
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(S2C_ShowBattleGameRevive, static_cast<Engine::UInt8>(messages[0][0]));
}

}  // namespace
