#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/support/PetTemplates.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "support/PrivateGameDatabase.h"

namespace {

// The savers against the real stored procedures of a private game database, with the
// character pools in memory (no interpreter: every script state fails and is sent empty).
// Triggers record the order in which the rows of one player reach the database.
class SaversTest : public ::testing::Test {
protected:
    static const Engine::Int32 kPoolSize = 32;

    void SetUp() override {
        if (!mDatabase.create()) {
            if (mDatabase.skipped()) GTEST_SKIP() << mDatabase.error();
            FAIL() << mDatabase.error();
        }
        ASSERT_TRUE(mPlayers.initPlayers(kPoolSize));
        ASSERT_TRUE(mRoles.initRoles(kPoolSize));
        ASSERT_TRUE(mItems.initItems(kPoolSize));
        ASSERT_TRUE(mPets.initPets(kPoolSize));
        for (Engine::Int32 id : {3001, 3002}) addPetTemplate(mPetTemplates, id);
        seed("CREATE TABLE SaveOrder (seq INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(128))");
        const char* triggers[][2] = {
            {"Player", "CONCAT('player ', NEW.uuid)"}, {"BuyNum", "CONCAT('buy ', NEW.buyType)"},
            {"Role", "CONCAT('role ', NEW.uuid)"},     {"Pet", "CONCAT('pet ', NEW.uuid)"},
            {"Item", "CONCAT('item ', NEW.UUID)"},
        };
        for (const auto& trigger : triggers) {
            seed(std::string("CREATE TRIGGER order_") + trigger[0] + " BEFORE INSERT ON " +
                 trigger[0] + " FOR EACH ROW INSERT INTO SaveOrder (what) VALUES (" + trigger[1] +
                 ")");
        }
    }

    // A gateway of its own for each start; the last one stays the singleton.
    bool start(Engine::Int32 workers) {
        mDB.reset();
        mDB = std::make_unique<GameDB>();
        const auto& server = mDatabase.server();
        return mDB->startup(7, workers, server.host.c_str(), server.user.c_str(),
                            server.password.c_str(), mDatabase.name().c_str(), server.port);
    }

    void seed(const std::string& sql) { ASSERT_TRUE(mDatabase.execute(sql)) << sql; }

    // Runs what is queued: the executor's shutdown finishes every queued request.
    void finish() { mDB->shutdown(); }

    // The first column of every row of a query.
    std::vector<std::string> column(const std::string& sql) {
        EXPECT_TRUE(mDatabase.execute("SELECT 1"));
        return mDatabase.admin().queryColumn(sql.c_str());
    }
    std::string text(const std::string& sql) {
        const std::vector<std::string> rows = column(sql);
        return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " rows>";
    }

    Player* makePlayer(const char* uuid, const char* name, Engine::Int32 openSlots) {
        Player* player = mPlayers.getPlayer(mPlayers.addBlankPlayer(3, uuid, "acc", name));
        EXPECT_NE(nullptr, player);
        for (Engine::Int32 slot = 0; player != nullptr && slot < openSlots; ++slot) {
            player->setBagLocked(slot, false);
        }
        return player;
    }
    Item* makeItem(const char* uuid, Item::ItemType type, Item::ItemSubType subType,
                   Engine::Int32 id) {
        if (mCatalogue.getTemplate(type, id) == nullptr) {
            auto kind = std::make_unique<ItemTemplate>();
            kind->setItemSubType(subType);
            kind->setMaxNum(99);
            mCatalogue.addTemplate(type, id, std::move(kind));
        }
        Item* item = mItems.getItem(mItems.createItem(type, id, uuid));
        EXPECT_NE(nullptr, item);
        if (item != nullptr) item->setItemSubType(subType);
        return item;
    }
    Item* bagItem(Player* player, const char* uuid, Engine::Int32 slot) {
        Item* item = makeItem(uuid, Item::IMT_Material, Item::IST_Material, 5001);
        EXPECT_TRUE(item != nullptr && player->addItemByBagIndex(item->getIndex(), slot));
        return item;
    }
    Role* makeRole(Player* player, const char* uuid, Engine::Int32 templateID) {
        Role* role = mRoles.getRole(mRoles.addRole(templateID, uuid));
        EXPECT_NE(nullptr, role);
        if (role == nullptr) return nullptr;
        role->setJob(static_cast<Role::Job>(templateID / 1000));
        role->setLevel(20);
        EXPECT_TRUE(player->addRole(role->getIndex()));
        return role;
    }

    PrivateGameDatabase mDatabase;
    ItemTemplateSet mCatalogue;
    ItemSet mItems;
    RoleSet mRoles;
    PlayerSet mPlayers;
    PetTemplateSet mPetTemplates;
    PetSet mPets;
    std::unique_ptr<GameDB> mDB = std::make_unique<GameDB>();
};

class SavePlayerOrder : public SaversTest, public ::testing::WithParamInterface<Engine::Int32> {};

// One savePlayer: the player row, 17 buy counts, the roles by template id, the pets, then the
// items: the bag in slot order up to the first locked slot, then per role what it wears and
// the stones of each casket, position by position. Every row arrives although every script
// state failed, and in queue order also with four workers.
TEST_P(SavePlayerOrder, EveryRowInQueueOrder) {
    Player* player = makePlayer("p1", "Hero", 10);
    ASSERT_NE(nullptr, player);
    Item* slot5 = bagItem(player, "bag5", 5);
    bagItem(player, "bag2", 2);
    // Slot 10 is the first locked one: slot 11 lies behind it.
    player->setBagLocked(11, false);
    bagItem(player, "behind", 11);
    slot5->setRoleUUID("stale");

    makeRole(player, "roleB", 2010);
    Role* first = makeRole(player, "roleA", 1010);
    ASSERT_NE(nullptr, first);
    for (Item* worn : {makeItem("shoe", Item::IMT_Armor, Item::IST_Shoe, 2030),
                       makeItem("weapon", Item::IMT_Weapon, Item::IST_HandWeapon, 1030)}) {
        ASSERT_TRUE(player->addItemByBagIndex(worn->getIndex(), 0));
        ASSERT_EQ(Err_Ok, first->setEquipment(worn));
    }
    first->invokeStone(Role::EP_Shoe, 0);
    first->invokeStone(Role::EP_Shoe, 2);
    const struct {
        const char* mUUID;
        Engine::Int32 mSlot;
    } stones[] = {{"stone2", 2}, {"stone0", 0}};
    for (const auto& entry : stones) {
        Item* stone = makeItem(entry.mUUID, Item::IMT_Stone, Item::IST_Stone_COMM, 7001);
        ASSERT_TRUE(player->addItemByBagIndex(stone->getIndex(), 0));
        ASSERT_EQ(Err_Ok, first->setStone(stone, Role::EP_Shoe, entry.mSlot));
    }
    Pet* pet = mPets.getPet(mPets.addPet(3001, "pet1"));
    ASSERT_NE(nullptr, pet);
    ASSERT_TRUE(player->addPet(pet->getIndex()));

    // Started after the set-up, whose own saves were therefore refused.
    ASSERT_TRUE(start(GetParam()));
    EXPECT_FALSE(mDB->savePlayer(-1, player));  // no interpreter: no script state
    finish();

    std::vector<std::string> expected = {"player p1"};
    for (int type = 0; type < 17; ++type) expected.push_back("buy " + std::to_string(type));
    for (const char* row : {"role roleA", "role roleB", "pet pet1", "item bag2", "item bag5",
                            "item weapon", "item shoe", "item stone0", "item stone2"}) {
        expected.push_back(row);
    }
    EXPECT_EQ(expected, column("SELECT what FROM SaveOrder ORDER BY seq"));
    EXPECT_EQ("10", text("SELECT bagSize FROM Player"));
    // A bag item names no role, whatever it still holds in memory; a stone names its role.
    EXPECT_EQ("", text("SELECT roleUUID FROM Item WHERE UUID = 'bag5'"));
    EXPECT_EQ("roleA|2|12", text("SELECT CONCAT_WS('|', roleUUID, itemStatus, itemPosition) "
                                 "FROM Item WHERE UUID = 'stone0'"));
}

INSTANTIATE_TEST_SUITE_P(Workers, SavePlayerOrder, ::testing::Values(1, 4));

// Every column of the player, buy count, role, pet and item rows as the accessors give it; a
// second save replaces the rows of the same identities and keeps the stored script state.
TEST_F(SaversTest, RowsHoldEveryFieldAndSavesReplaceThem) {
    Player* player = makePlayer("uuid-\xF0\x9F\x98\x80", "N\xC3\xA4me", 4);
    ASSERT_NE(nullptr, player);
    player->setOldServerID(3);
    player->setGuildName("Guild");
    player->setChannel(11);
    player->setIcon(12);
    player->setVitality(13);
    player->setVigor(14);
    player->setExperience(15);
    player->setLevel(16);
    player->setMoney(18);
    player->setGoldMoney(19);
    player->setGoldMoneyPurchased(20);
    player->setEnergy(21);
    player->setSpar(22);
    player->setCreateTime(23);
    player->setLoginTime(24);
    player->setLogoutTime(25);
    player->setPlayedTime(26);
    player->setSceneID(27);
    player->setBattleID(28);
    player->setArenaPoint(29);
    player->setSingleBossPoint(30);
    player->setForbiddenLogin(31);
    player->setForbiddenChat(32);
    player->setBuyNum(VipManager::BNT_GuildBattle, 77);

    Role* role = makeRole(player, "role-1", 1010);
    ASSERT_NE(nullptr, role);
    for (Engine::Int32 track = Role::RTA_Life; track < Role::RTA_Count; ++track) {
        Role::RoleTrainInfo info;
        info.mLevel = 40 + track;
        info.mExp = 50 + track;
        ASSERT_TRUE(role->setTrainInfo(track, info));
    }
    role->addSkill(1011, 3);
    role->addTalent(9, Role::TS_Use);
    role->invokeStone(Role::EP_Belt, 1);

    Pet* pet = mPets.getPet(mPets.addPet(3002, "pet-1"));
    ASSERT_NE(nullptr, pet);
    ASSERT_TRUE(player->addPet(pet->getIndex()));
    pet->setStage(4);
    pet->setOrder(2);
    pet->getTalentTree().setActivations(8, 2);
    pet->getTalentTree().setActivations(3, 1);

    Item* item = bagItem(player, "item-1", 3);
    item->setNum(6);
    item->setAvailableTime(61);
    item->setQuality(62);
    item->setSpar(63);
    item->setSuitID(64);
    item->setSpecialID(65);
    Item::AttributeTable attributes;
    attributes[5] = {1, 2, 3};
    attributes[2] = {-4, 0, 9};
    item->setItemAttribute(attributes);

    ASSERT_TRUE(start(2));
    seed(
        "INSERT INTO Player (uuid, serverID, oldServerID, account, name, guildName, channel, "
        "icon, vitality, vigor, experience, level, vipLevel, bagSize, money, goldMoney, "
        "goldMoneyPurchased, energy, spar, createTime, loginTime, logoutTime, playedTime, "
        "sceneID, battleID, arenaPoint, bossPoint, forbiddenLogin, forbiddenChat, randomCount, "
        "randomCD, pythonData) SELECT 'uuid-\xF0\x9F\x98\x80', 1, 1, 'old', 'old', '', 0, 0, 0, "
        "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', 'stored'");
    (void)mDB->savePlayer(-1, player);
    finish();

    EXPECT_EQ(
        "uuid-\xF0\x9F\x98\x80|7|3|acc|N\xC3\xA4me|Guild|11|12|13|14|15|16|0|4|18|19|20|21|22|23|"
        "24|25|26|27|28|29|30|31|32|" +
            player->getRandomCountStr() + "|" + player->getRandomCDStr() + "|stored",
        text("SELECT CONCAT_WS('|', uuid, serverID, oldServerID, account, name, guildName, "
             "channel, icon, vitality, vigor, experience, level, vipLevel, bagSize, money, "
             "goldMoney, goldMoneyPurchased, energy, spar, createTime, loginTime, logoutTime, "
             "playedTime, sceneID, battleID, arenaPoint, bossPoint, forbiddenLogin, forbiddenChat, "
             "randomCount, randomCD, pythonData) FROM Player"));
    EXPECT_EQ("17", text("SELECT COUNT(*) FROM BuyNum"));
    EXPECT_EQ("77", text("SELECT value FROM BuyNum WHERE buyType = 16"));
    // Training: levels of Life, Attack, Defence, Critical, AntiCritical (the Dodge track), Hit
    // (the Critical track), Dodge, then the experiences in the same order.
    EXPECT_EQ("role-1|uuid-\xF0\x9F\x98\x80|1010|1|20|40|41|42|43|44|43|44|50|51|52|53|54|53|54|" +
                  role->getSkillStr() + "|" + role->getTalentStr() + "|" + role->getCasketStr() +
                  "|",
              text("SELECT CONCAT_WS('|', uuid, playerUUID, roleID, roleJob, level, lifeLv, "
                   "attackLv, defenceLv, criticalLv, anticriticalLv, hitLv, dodgeLv, lifeExp, "
                   "attackExp, defenceExp, criticalExp, anticriticalExp, hitExp, dodgeExp, "
                   "skills, talents, casketInfo, pythonData) FROM Role"));
    EXPECT_NE(std::string::npos, role->getCasketStr().find("5,"));
    EXPECT_EQ("pet-1|uuid-\xF0\x9F\x98\x80|3002|4|2|3,1;8,2;|",
              text("SELECT CONCAT_WS('|', uuid, playerUUID, petID, stage, petOrder, talents, "
                   "pythonData) FROM Pet"));
    EXPECT_EQ("item-1||uuid-\xF0\x9F\x98\x80|5|5001|6|61|0|3|62|63|64|65|2,-4,0,9;5,1,2,3;|",
              text("SELECT CONCAT_WS('|', UUID, roleUUID, playerUUID, itemType, itemID, itemNum, "
                   "itemAvailableTime, itemStatus, itemPosition, itemQuality, itemSpar, "
                   "itemSuitID, itemSpecialID, itemAttrStr, pythonData) FROM Item"));

    // A second save of changed objects replaces the same rows.
    ASSERT_TRUE(start(2));
    player->setLevel(60);
    pet->setStage(5);
    item->setNum(7);
    (void)mDB->savePlayer(-1, player);
    (void)mDB->deleteItem(-1, item);
    EXPECT_FALSE(mDB->deleteItem(-1, nullptr));
    finish();
    EXPECT_EQ("60|stored", text("SELECT CONCAT_WS('|', level, pythonData) FROM Player"));
    EXPECT_EQ("17|1|5", text("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM BuyNum), (SELECT "
                             "COUNT(*) FROM Pet), (SELECT stage FROM Pet))"));
    EXPECT_EQ("0", text("SELECT COUNT(*) FROM Item"));
}

// A stack spent to 0 deletes its row, also a stack that was never saved; a stack that keeps
// units keeps its row.
TEST_F(SaversTest, AStackSpentToZeroDeletesItsRow) {
    Player* player = makePlayer("uuid-spender", "Spender", 3);
    ASSERT_NE(nullptr, player);
    Item* spent = bagItem(player, "item-spent", 0);
    Item* kept = bagItem(player, "item-kept", 1);
    Item* fresh = bagItem(player, "item-fresh", 2);
    ASSERT_TRUE(spent != nullptr && kept != nullptr && fresh != nullptr);
    spent->setNum(4);
    kept->setNum(4);
    ASSERT_TRUE(start(2));
    (void)mDB->saveItemOnly(-1, spent);
    (void)mDB->saveItemOnly(-1, kept);
    finish();
    ASSERT_EQ("2", text("SELECT COUNT(*) FROM Item"));

    ASSERT_TRUE(start(2));
    const Engine::Int32 spentIndex = spent->getIndex();
    spent->changeNum(-1);
    spent->changeNum(-3);
    kept->changeNum(-3);
    (void)mDB->saveItemOnly(-1, kept);
    fresh->changeNum(-fresh->getNum());
    finish();
    EXPECT_EQ(nullptr, mItems.getItem(spentIndex));
    EXPECT_EQ(-1, player->getItem(0));
    EXPECT_EQ(-1, player->getItem(2));
    EXPECT_EQ("item-kept|1", text("SELECT CONCAT_WS('|', UUID, itemNum) FROM Item"));
}

// Arena entries, friend rows and guilds with their members, applications and events.
TEST_F(SaversTest, ServerWideRows) {
    ASSERT_TRUE(start(3));
    Arena::Info info;
    info.mModified = true;
    info.mIsRobot = true;
    info.mRank = 4;
    std::snprintf(info.mUUID, sizeof(info.mUUID), "u");
    std::snprintf(info.mAccount, sizeof(info.mAccount), "a");
    std::snprintf(info.mName, sizeof(info.mName), "n");
    info.mLevel = 5;
    info.mIcon = 6;
    info.mBattlePoint = 7;
    info.mVip = 8;
    EXPECT_TRUE(mDB->saveArenaInfoOnly(info));
    EXPECT_FALSE(info.mModified);

    // Names compare exactly: "abc" and "Abc" are two friends.
    for (const char* other : {"abc", "Abc", "gone"}) ASSERT_TRUE(mDB->addFriend("me", other));
    ASSERT_TRUE(mDB->removeFriend("me", "gone"));

    Guild guild;
    guild.setName("Order");
    guild.setMasterName("Boss");
    guild.setLevel(2);
    guild.setExperience(3);
    guild.setAnnouncement("Hello");
    guild.setGuildMoney(4);
    guild.setGuildActiveTime(5);
    guild.setBattle(6);
    guild.setBattleAuc(7);
    auto member = std::make_unique<GuildMember>();
    member->setName("Boss");
    member->setGuildName("Order");
    member->setPost(3);
    member->setLevel(9);
    member->setVipLevel(10);
    member->setIcon(11);
    member->setMeritorious(12);
    member->setTotalMeritorious(13);
    member->setJoinTime(14);
    member->setLogoutTime(15);
    member->setGotReward(16);
    member->setGotRewardTime(17);
    ASSERT_TRUE(guild.addMember(member.get()));
    member.release();
    Guild::Application application;
    std::snprintf(application.mName, sizeof(application.mName), "Applicant");
    application.mLevel = 21;
    application.mApplyTime = 22;
    ASSERT_TRUE(guild.addApplication(application, false));
    EXPECT_FALSE(guild.addApplication(application, false));
    // Events are kept in insertion order, even when a later save updates an earlier one.
    for (const char* uuid : {"e-z", "e-a", "e-m"}) {
        Guild::Event event;
        std::snprintf(event.mUUID, sizeof(event.mUUID), "%s", uuid);
        std::snprintf(event.mName, sizeof(event.mName), "Boss");
        event.mLevel = 1;
        event.mType = 2;
        event.mParams[2] = 3;
        std::snprintf(event.mParamDescription, sizeof(event.mParamDescription), "d");
        ASSERT_TRUE(guild.addEvent(event, false));
    }
    EXPECT_FALSE(mDB->saveGuild(&guild));  // no interpreter: the guild's script state failed
    ASSERT_TRUE(mDB->saveGuildEventOnly(&guild, &guild.getAllEvents().front()));
    finish();

    EXPECT_EQ("7|4|u|a|n|1|5|6|7|8",
              text("SELECT CONCAT_WS('|', serverID, `rank`, uuid, account, name, robot, level, "
                   "icon, battlePoint, vip) FROM ArenaInfo"));
    EXPECT_EQ((std::vector<std::string>{"7||me||Abc", "7||me||abc"}),
              column("SELECT CONCAT_WS('|', serverID, uuid, name, otherUUID, otherName) FROM "
                     "Friend ORDER BY otherName"));
    EXPECT_EQ("7|Order|Boss|2|3|Hello|4|5|6|7|",
              text("SELECT CONCAT_WS('|', serverID, name, masterName, level, experience, "
                   "announcement, guildmoney, activetimed, battle, battleAuc, pythonData) FROM "
                   "Guild"));
    EXPECT_EQ("7|Boss|Order|3|9|10|11|12|13|14|15|16|17|",
              text("SELECT CONCAT_WS('|', serverID, name, guildName, post, level, vipLevel, Icon, "
                   "meritorious, mTotalmeritorious, joinTime, logoutTime, gotReward, "
                   "gotRewardTime, pythonData) FROM GuildMember"));
    // The applicant's VIP level, job, icon and message are not kept.
    EXPECT_EQ("7|Order|Applicant|21|0|0|0|22|",
              text("SELECT CONCAT_WS('|', serverID, guildName, name, level, vipLevel, job, Icon, "
                   "applyTime, message) FROM GuildApplication"));
    EXPECT_EQ((std::vector<std::string>{"e-z", "e-a", "e-m"}),
              column("SELECT uuid FROM GuildEvent ORDER BY seq"));
    EXPECT_EQ("7|e-z|Order||Boss|1|0|0|2|0|0|3|d",
              text("SELECT CONCAT_WS('|', serverID, uuid, guildName, account, name, level, "
                   "vipLevel, job, eventType, param0, param1, param2, paramDescription) FROM "
                   "GuildEvent WHERE uuid = 'e-z'"));

    ASSERT_TRUE(start(1));
    ASSERT_TRUE(mDB->deleteGuildEvent(&guild.getAllEvents().front(), &guild));
    ASSERT_TRUE(mDB->deleteGuildApplication(&guild, &guild.getAllApplications().begin()->second));
    ASSERT_TRUE(mDB->deleteGuildMember(guild.getMember("Boss")));
    ASSERT_TRUE(mDB->deleteGuild(&guild));
    finish();
    EXPECT_EQ("0|0|0|2", text("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM Guild), (SELECT "
                              "COUNT(*) FROM GuildMember), (SELECT COUNT(*) FROM "
                              "GuildApplication), (SELECT COUNT(*) FROM GuildEvent))"));
}

// A guild keeps its last 30 events: each new one is saved and the oldest deleted, all on the
// guild's worker, so the stored log is the kept one in the guild's order.
TEST_F(SaversTest, GuildEventLogKeepsTheNewestInOrder) {
    ASSERT_TRUE(start(4));
    Guild guild;
    guild.setName("Log");
    std::vector<std::string> kept;
    for (int i = 0; i < 33; ++i) {
        Guild::Event event;
        std::snprintf(event.mUUID, sizeof(event.mUUID), "event-%02d", 40 - i);
        ASSERT_TRUE(guild.addEvent(event, true));
        if (i >= 3) kept.push_back(event.mUUID);
    }
    EXPECT_EQ(Guild::kMaxEvents, guild.getAllEvents().size());
    finish();
    EXPECT_EQ(kept, column("SELECT uuid FROM GuildEvent WHERE guildName = 'Log' ORDER BY seq"));
}

// A member who left one guild and joined another keeps his new row, whichever of the two
// guilds' workers runs first: the delete names the guild he left.
TEST_F(SaversTest, LeavingOneGuildKeepsTheRowOfTheNext) {
    ASSERT_TRUE(start(4));
    GuildMember joined;
    joined.setName("Ann");
    joined.setGuildName("New");
    GuildMember left;
    left.setName("Ann");
    left.setGuildName("Old");
    (void)mDB->saveGuildMemberOnly(&joined);  // no interpreter: queued with empty state
    finish();
    ASSERT_TRUE(start(4));
    ASSERT_TRUE(mDB->deleteGuildMember(&left));
    finish();
    EXPECT_EQ("New", text("SELECT guildName FROM GuildMember WHERE name = 'Ann'"));
    ASSERT_TRUE(start(4));
    ASSERT_TRUE(mDB->deleteGuildMember(&joined));
    finish();
    EXPECT_EQ(0u, column("SELECT name FROM GuildMember").size());
}

// Nothing can be queued before start-up: every saver answers false and the arena entry stays
// modified.
TEST_F(SaversTest, RefusedRequests) {
    Player* player = makePlayer("p", "P", 1);
    Arena::Info info;
    info.mModified = true;
    EXPECT_FALSE(mDB->saveArenaInfoOnly(info));
    EXPECT_TRUE(info.mModified);
    EXPECT_FALSE(mDB->savePlayer(-1, player));
    EXPECT_FALSE(mDB->addFriend("a", "b"));
    Guild guild;
    EXPECT_FALSE(mDB->saveGuild(&guild));
}

}  // namespace
