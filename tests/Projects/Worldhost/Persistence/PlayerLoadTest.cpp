#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Database/DBPacket.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/support/PetTemplates.h"
#include "support/PrivateGameDatabase.h"

namespace {

// A stackable material (stack size 20) and a weapon, the item templates of these tests.
const Item::ItemType kMaterial = Item::IMT_Material;
const Engine::Int32 kMaterialID = 5001;
const Engine::Int32 kMaterialStack = 20;
const Item::ItemType kWeapon = Item::IMT_Weapon;
const Engine::Int32 kWeaponID = 1001;
const Engine::Int32 kAttrLife = 4;

// One stored player row; the defaults are a plain level-1 character with 10 open slots.
struct PlayerRow {
    std::string mUUID;
    std::string mName;
    std::string mAccount = "acc";
    Engine::Int32 mOldServerID = 1;
    Engine::Int32 mBagSize = 10;
    std::string mRandomCount;
    std::string mRandomCD;

    std::string sql() const {
        char text[1024];
        std::snprintf(text, sizeof(text),
                      "call savePlayerData('%s', 1, %d, '%s', '%s', '', 0, 0, 0, 0, 0, 1, 0, %d, "
                      "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, '%s', '%s', '')",
                      mUUID.c_str(), mOldServerID, mAccount.c_str(), mName.c_str(), mBagSize,
                      mRandomCount.c_str(), mRandomCD.c_str());
        return text;
    }
};

std::string roleRow(const char* uuid, const char* player, int roleID, int job,
                    const char* caskets = "") {
    return std::string("call saveRoleData('") + uuid + "', '" + player + "', " +
           std::to_string(roleID) + ", " + std::to_string(job) +
           ", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', '" + caskets + "', '')";
}

std::string petRow(const char* uuid, const char* player, int petID, int order) {
    return std::string("call savePetData('") + uuid + "', '" + player + "', " +
           std::to_string(petID) + ", 1, " + std::to_string(order) + ", '', '')";
}

// Item row: type, id, count, status, position, role UUID.
std::string itemRow(const char* uuid, const char* player, int type, int id, int count, int status,
                    int position, const char* role = "") {
    return std::string("call saveItemData('") + uuid + "', '" + role + "', '" + player + "', " +
           std::to_string(type) + ", " + std::to_string(id) + ", " + std::to_string(count) +
           ", 0, " + std::to_string(status) + ", " + std::to_string(position) +
           ", 0, 0, 0, 0, '', '')";
}

// The world's pools and item catalogue, and a game database gateway on a private database.
class PlayerLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mDatabase.create()) {
            if (mDatabase.skipped()) GTEST_SKIP() << mDatabase.error();
            FAIL() << mDatabase.error();
        }
        ASSERT_TRUE(mPlayers.initPlayers(8));
        ASSERT_TRUE(mRoles.initRoles(32));
        ASSERT_TRUE(mPets.initPets(32));
        for (Engine::Int32 id : {1001, 1002, 1003, 1004}) addPetTemplate(mPetTemplates, id);
        ASSERT_TRUE(mItems.initItems(64));
        auto material = std::make_unique<ItemTemplate>();
        material->setMaxNum(kMaterialStack);
        mTemplates.addTemplate(kMaterial, kMaterialID, std::move(material));
        auto weapon = std::make_unique<ItemTemplate>();
        Item::ItemAttribute life;
        life.mBase = 100;
        life.mAdd = 7;
        weapon->setItemAttribute(kAttrLife, life);
        mTemplates.addTemplate(kWeapon, kWeaponID, std::move(weapon));
        const auto& server = mDatabase.server();
        ASSERT_TRUE(mDB.startup(1, 2, server.host.c_str(), server.user.c_str(),
                                server.password.c_str(), mDatabase.name().c_str(), server.port));
    }

    void TearDown() override { mDB.shutdown(); }

    void seed(const std::string& sql) { ASSERT_TRUE(mDatabase.execute(sql)) << sql; }

    // Delivers results until count results wait, then takes them in order; bounded.
    std::vector<GameDB::OfflinePlayerInfo> results(size_t count) {
        std::vector<GameDB::OfflinePlayerInfo> out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (out.size() < count && std::chrono::steady_clock::now() < until) {
            mDB.update();
            GameDB::OfflinePlayerInfo info;
            while (mDB.hasLoadOfflinePlayerResult(info)) out.push_back(info);
            if (out.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return out;
    }

    // Loads one name and returns its one result.
    GameDB::OfflinePlayerInfo load(const char* name) {
        EXPECT_TRUE(mDB.loadOfflinePlayer(name, OPLO_ForPython, 0, 0, 0, 0));
        std::vector<GameDB::OfflinePlayerInfo> got = results(1);
        EXPECT_EQ(1u, got.size()) << name;
        return got.empty() ? GameDB::OfflinePlayerInfo() : got.front();
    }

    Player* loaded(const char* name) {
        const GameDB::OfflinePlayerInfo info = load(name);
        EXPECT_TRUE(info.mIsOk) << name;
        return mPlayers.getPlayer(info.mPlayerIndex);
    }

    PrivateGameDatabase mDatabase;
    ItemTemplateSet mTemplates;
    PlayerSet mPlayers;
    RoleSet mRoles;
    PetTemplateSet mPetTemplates;
    PetSet mPets;
    ItemSet mItems;
    GameDB mDB;
};

// Every stored column reaches the player, the first bagSize slots are open, and the buy
// counts, roles and pets come back with it; the player is no longer loading.
TEST_F(PlayerLoadTest, EveryColumnOfThePlayerAndWhatItOwnsComesBack) {
    seed(
        "call savePlayerData('p1', 1, 7, 'acc', 'Hero', 'Guild', 3, 4, 5, 6, 7, 8, 0, 12, 11, "
        "12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, '1,2;3,4;', '5,6;', '')");
    seed("call saveBuyNum('p1', 2, 9)");
    seed(roleRow("r1", "p1", 1001, 1, "2,5,3,1,0,1,2;"));
    seed(
        "call saveRoleData('r2', 'p1', 2001, 2, 9, 1, 2, 3, 4, 50, 60, 5, 11, 12, 13, 14, 70, "
        "80, 15, '101011,3;', '2010101,1;', '', '')");
    seed(petRow("e1", "p1", 1001, 2));

    Player* player = loaded("Hero");
    ASSERT_NE(nullptr, player);
    EXPECT_FALSE(player->isLoading());
    EXPECT_STREQ("p1", player->getUUID());
    EXPECT_STREQ("acc", player->getAccount());
    EXPECT_STREQ("Hero", player->getName());
    EXPECT_EQ(PlayerSet::hash("Hero"), player->getHash());
    EXPECT_STREQ("Guild", player->getGuildName());
    const Engine::Int32 values[] = {player->getOldServerID(),
                                    player->getChannel(),
                                    player->getIcon(),
                                    player->getVitality(),
                                    player->getVigor(),
                                    player->getExperience(),
                                    player->getLevel(),
                                    player->getMoney(),
                                    player->getGoldMoney(),
                                    player->getGoldMoneyPurchased(),
                                    player->getEnergy(),
                                    player->getSpar(),
                                    player->getCreateTime(),
                                    player->getLoginTime(),
                                    player->getLogoutTime(),
                                    player->getSceneTime(),
                                    player->getPlayedTime(),
                                    player->getSceneID(),
                                    player->getBattleID(),
                                    player->getArenaPoint(),
                                    player->getSingleBossPoint(),
                                    player->getForbiddenLogin(),
                                    player->getForbiddenChat()};
    const Engine::Int32 expected[] = {7,  3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15,
                                      16, 17, 18, 18, 19, 20, 21, 22, 23, 24, 25};
    ASSERT_EQ(sizeof(expected), sizeof(values));
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) {
        EXPECT_EQ(expected[i], values[i]) << "value " << i;
    }
    EXPECT_FALSE(player->isBagLocked(11));
    EXPECT_TRUE(player->isBagLocked(12));
    EXPECT_EQ("1,2;3,4;", player->getRandomCountStr());
    EXPECT_EQ("5,6;", player->getRandomCDStr());
    EXPECT_EQ(9, player->getBuyNum(2));

    std::vector<Engine::Int32> roles;
    player->getRoleList(roles);
    ASSERT_EQ(2u, roles.size());
    Role* monk = mRoles.getRole(roles[0]);
    Role* other = mRoles.getRole(roles[1]);
    EXPECT_STREQ("r1", monk->getUUID());
    EXPECT_EQ(roles[0], player->getCurRole());
    EXPECT_STREQ("Hero", monk->getName());
    EXPECT_FALSE(monk->isLoading());
    Role::RoleCasketInfo* casket = monk->getCasketInfoByPos(2);
    ASSERT_NE(nullptr, casket);
    EXPECT_EQ(5, casket->mLevel);
    EXPECT_EQ(3, casket->mQuality);
    const bool open[] = {true, false, true, false};
    for (int slot = 0; slot < Role::kStoneSlots; ++slot) {
        EXPECT_EQ(open[slot], casket->mStones[slot].isValid) << slot;
        EXPECT_EQ(-1, casket->mStones[slot].mStoneIndex) << slot;
    }
    EXPECT_EQ(Role::J_Monk + 1, other->getJob());
    EXPECT_EQ(9, other->getLevel());
    // The anticritical and hit columns are not read back: the role keeps five tracks.
    EXPECT_EQ(1, other->getTrainLifeLv());
    EXPECT_EQ(4, other->getTrainCriticalLv());
    EXPECT_EQ(5, other->getTrainDodgeLv());
    EXPECT_EQ(11, other->getTrainLifeExp());
    EXPECT_EQ(14, other->getTrainCriticalExp());
    EXPECT_EQ(15, other->getTrainDodgeExp());
    EXPECT_EQ("101011,3;", other->getSkillStr());
    EXPECT_EQ("2010101,1;", other->getTalentStr());

    std::vector<Engine::Int32> pets;
    player->getPetList(pets);
    ASSERT_EQ(1u, pets.size());
    EXPECT_EQ(2, mPets.getPet(pets[0])->getOrder());
    std::vector<Engine::Int32> slotted;
    player->getEquipPetList(slotted);
    EXPECT_EQ(pets, slotted);
}

// Stored lists: empty entries are skipped, an entry with the wrong field count is dropped
// alone, fields read as atoi does.
TEST_F(PlayerLoadTest, ListTextsApplyTheirWellFormedEntries) {
    struct Case {
        const char* mText;
        const char* mApplied;
    } cases[] = {
        {"", ""},        {"12,3;", "12,3;"},      {"12,3;;5,1", "5,1;12,3;"},
        {"12,3,4;", ""}, {"12,3,4;7,7;", "7,7;"}, {"x,y;", "0,0;"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        PlayerRow row;
        row.mUUID = "u" + std::to_string(n);
        row.mName = "n" + std::to_string(n);
        row.mAccount = "a" + std::to_string(n++);
        row.mRandomCount = c.mText;
        seed(row.sql());
        Player* player = loaded(row.mName.c_str());
        ASSERT_NE(nullptr, player);
        EXPECT_EQ(c.mApplied, player->getRandomCountStr());
    }
}

TEST_F(PlayerLoadTest, BagSizeOpensTheLeadingSlotsUpToTheWholeBag) {
    struct Case {
        Engine::Int32 mBagSize;
        Engine::Int32 mFirstLocked;  // -1: none
    } cases[] = {{0, 0}, {1, 1}, {300, -1}, {301, -1}, {-5, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mBagSize);
        PlayerRow row;
        row.mUUID = "u" + std::to_string(n);
        row.mName = "n" + std::to_string(n);
        row.mAccount = "a" + std::to_string(n++);
        row.mBagSize = c.mBagSize;
        seed(row.sql());
        Player* player = loaded(row.mName.c_str());
        ASSERT_NE(nullptr, player);
        Engine::Int32 firstLocked = -1;
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize && firstLocked < 0; ++slot) {
            if (player->isBagLocked(slot)) firstLocked = slot;
        }
        EXPECT_EQ(c.mFirstLocked, firstLocked);
    }
}

// Items come back where they were, or to the bag when their place is gone; rows that cannot
// be items are dropped: an unknown template is skipped, an empty stack's row is deleted, an
// unknown status is released and its row kept.
TEST_F(PlayerLoadTest, ItemsArePlacedOrFallBackAndBadRowsAreDropped) {
    PlayerRow row;
    row.mUUID = "p1";
    row.mName = "Hero";
    row.mBagSize = 5;
    seed(row.sql());
    seed(roleRow("r1", "p1", 1001, 1));
    seed(itemRow("bag", "p1", kMaterial, kMaterialID, 3, Item::S_InBag, 2));
    seed(itemRow("over", "p1", kMaterial, kMaterialID, 99, Item::S_InBag, 3));
    seed(itemRow("locked", "p1", kWeapon, kWeaponID, 1, Item::S_InBag, 7));
    seed(itemRow("taken", "p1", kWeapon, kWeaponID, 1, Item::S_InBag, 2));
    seed(itemRow("roleless", "p1", kWeapon, kWeaponID, 1, Item::S_InRole, 0, "gone"));
    seed(itemRow("stone", "p1", kWeapon, kWeaponID, 1, Item::S_InItem, 9, "gone"));
    seed(itemRow("unknown", "p1", kMaterial, 9999, 1, Item::S_InBag, 4));
    seed(itemRow("empty", "p1", kMaterial, kMaterialID, 0, Item::S_InBag, 4));
    seed(itemRow("lost", "p1", kMaterial, kMaterialID, 1, 5, 4));
    seed("call saveItemData('attr', '', 'p1', 1, 1001, 1, 0, 0, 4, 3, 2, 6, 8, '4,900,1,73;', '')");

    Player* player = loaded("Hero");
    ASSERT_NE(nullptr, player);
    // Stored order is by status, then position, then UUID: "taken" finds slot 2 held by
    // "bag" and moves to the first free open slot, "locked" (slot 7 is closed) to the next.
    Item* bag = mItems.getItem(player->getItem(2));
    ASSERT_NE(nullptr, bag);
    EXPECT_STREQ("bag", bag->getUUID());
    EXPECT_EQ(3, bag->getNum());
    EXPECT_FALSE(bag->isLoading());
    Item* over = mItems.getItem(player->getItem(3));
    ASSERT_NE(nullptr, over);
    EXPECT_EQ(kMaterialStack, over->getNum());
    Item* attr = mItems.getItem(player->getItem(4));
    ASSERT_NE(nullptr, attr);
    EXPECT_STREQ("attr", attr->getUUID());
    EXPECT_EQ(3, attr->getQuality());
    EXPECT_EQ(2, attr->getSpar());
    EXPECT_EQ(6, attr->getSuitID());
    EXPECT_EQ(8, attr->getSpecialID());
    const Item::AttributeTable attributes = attr->getItemAttribute();
    ASSERT_EQ(1u, attributes.count(kAttrLife));
    EXPECT_EQ(100, attributes.at(kAttrLife).mBase);
    EXPECT_EQ(7, attributes.at(kAttrLife).mAdd);
    EXPECT_EQ(73, attributes.at(kAttrLife).mWeight);
    std::vector<std::string> inSlots;
    for (Engine::Int32 slot = 0; slot < 5; ++slot) {
        Item* item = mItems.getItem(player->getItem(slot));
        inSlots.push_back(item != nullptr ? item->getUUID() : "-");
    }
    EXPECT_EQ((std::vector<std::string>{"taken", "locked", "bag", "over", "attr"}), inSlots);
    // The worn item and the stone whose role is not loaded find the bag full.
    EXPECT_EQ(nullptr, mItems.getItemByUUID("roleless"));
    EXPECT_EQ(nullptr, mItems.getItemByUUID("stone"));
    EXPECT_EQ(nullptr, mItems.getItemByUUID("unknown"));
    EXPECT_EQ(nullptr, mItems.getItemByUUID("lost"));
    EXPECT_EQ(nullptr, mItems.getItemByUUID("empty"));
    EXPECT_EQ(5, mItems.getUsed());

    // Only the empty stack's row is gone (the delete runs on the player's worker).
    mDB.shutdown();
    EXPECT_EQ(0, mDatabase.number("SELECT COUNT(*) FROM Item WHERE UUID = 'empty'"));
    EXPECT_EQ(1, mDatabase.number("SELECT COUNT(*) FROM Item WHERE UUID = 'lost'"));
    EXPECT_EQ(1, mDatabase.number("SELECT COUNT(*) FROM Item WHERE UUID = 'roleless'"));
}

// A worn item whose role is loaded but refuses it goes to the bag; with no room it is
// released and the load goes on.
TEST_F(PlayerLoadTest, RefusedEquipmentGoesToTheBag) {
    PlayerRow row;
    row.mUUID = "p1";
    row.mName = "Hero";
    row.mBagSize = 1;
    seed(row.sql());
    seed(roleRow("r1", "p1", 1001, 1));
    // A material cannot be worn; the second finds the one slot taken.
    seed(itemRow("w1", "p1", kMaterial, kMaterialID, 1, Item::S_InRole, 0, "r1"));
    seed(itemRow("w2", "p1", kWeapon, kWeaponID, 1, Item::S_InRole, 1, "r1"));
    Player* player = loaded("Hero");
    ASSERT_NE(nullptr, player);
    Item* first = mItems.getItem(player->getItem(0));
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("w1", first->getUUID());
    EXPECT_EQ(Item::S_InBag, first->getStatus());
    EXPECT_STREQ("", first->getRoleUUID());
    EXPECT_EQ(nullptr, mItems.getItemByUUID("w2"));
}

// Pets in battle slots 1..4; a later pet of the same slot takes it over, another order stays
// on the pet and puts it in no slot.
TEST_F(PlayerLoadTest, PetsTakeTheirBattleSlots) {
    PlayerRow row;
    row.mUUID = "p1";
    row.mName = "Hero";
    seed(row.sql());
    seed(petRow("e1", "p1", 1001, 1));
    seed(petRow("e2", "p1", 1002, 1));
    seed(petRow("e3", "p1", 1003, 7));
    seed(petRow("e4", "p1", 1004, 0));
    Player* player = loaded("Hero");
    ASSERT_NE(nullptr, player);
    Pet* first = mPets.getPetByUUID("e1");
    Pet* second = mPets.getPetByUUID("e2");
    Pet* outside = mPets.getPetByUUID("e3");
    ASSERT_TRUE(first && second && outside);
    EXPECT_EQ(0, first->getOrder());
    EXPECT_EQ(1, second->getOrder());
    std::vector<Engine::Int32> slotted;
    player->getEquipPetList(slotted);
    EXPECT_EQ(std::vector<Engine::Int32>{second->getIndex()}, slotted);
    EXPECT_EQ(7, outside->getOrder());
    EXPECT_FALSE(first->isLoading());
}

// A pet's stored talents come back; a talent text the tree refuses (an entry that is not
// two fields, a repeated talent) keeps the entries read before it and the load goes on.
TEST_F(PlayerLoadTest, PetTalentTextsAreReadOrLeaveThePetWithout) {
    PlayerRow row;
    row.mUUID = "p1";
    row.mName = "Hero";
    seed(row.sql());
    const struct {
        const char* mUUID;
        Engine::Int32 mPetID;
        const char* mText;
        const char* mLoaded;
    } cases[] = {
        {"e1", 1001, "8,2;3,1;", "3,1;8,2;"},
        {"e2", 1002, "3,1;;", "3,1;"},
        {"e3", 1003, "3,1,9;", ""},
        {"e4", 1004, "3,1;3,2;", "3,1;"},
    };
    for (const auto& c : cases) {
        seed(std::string("call savePetData('") + c.mUUID + "', 'p1', " + std::to_string(c.mPetID) +
             ", 3, 0, '" + c.mText + "', '')");
    }
    Player* player = loaded("Hero");
    ASSERT_NE(nullptr, player);
    std::vector<Engine::Int32> pets;
    player->getPetList(pets);
    EXPECT_EQ(4u, pets.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mText);
        Pet* pet = mPets.getPetByUUID(c.mUUID);
        ASSERT_NE(nullptr, pet);
        EXPECT_EQ(c.mLoaded, pet->getTalentTree().serialize());
        EXPECT_EQ(3, pet->getStage());
        EXPECT_FALSE(pet->isLoading());
    }
}

// A stored player that cannot be built answers mIsOk false and leaves nothing behind; only a
// name that is not stored answers "no character" (true, -1).
TEST_F(PlayerLoadTest, FailedBuildsAreFailuresAndLeaveNothing) {
    struct Case {
        const char* mName;
        std::vector<std::string> mRows;
    } cases[] = {
        {"TwoMonks", {roleRow("r1", "p1", 1001, 1), roleRow("r2", "p1", 1001, 1)}},
        {"TwoPets", {petRow("e1", "p1", 1001, 0), petRow("e2", "p1", 1001, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(mDatabase.execute("DELETE FROM Role"));
        ASSERT_TRUE(mDatabase.execute("DELETE FROM Pet"));
        ASSERT_TRUE(mDatabase.execute("DELETE FROM Player"));
        PlayerRow row;
        row.mUUID = "p1";
        row.mName = c.mName;
        seed(row.sql());
        seed(itemRow("i1", "p1", kMaterial, kMaterialID, 1, Item::S_InBag, 0));
        for (const std::string& sql : c.mRows) seed(sql);
        const GameDB::OfflinePlayerInfo info = load(c.mName);
        EXPECT_FALSE(info.mIsOk);
        EXPECT_EQ(-1, info.mPlayerIndex);
        EXPECT_EQ(0, mPlayers.getUsed());
        EXPECT_EQ(0, mRoles.getUsed());
        EXPECT_EQ(0, mPets.getUsed());
        EXPECT_EQ(0, mItems.getUsed());
    }
    const GameDB::OfflinePlayerInfo none = load("Nobody");
    EXPECT_TRUE(none.mIsOk);
    EXPECT_EQ(-1, none.mPlayerIndex);
}

// A player in memory is answered with its index, and the stored row does not change it.
TEST_F(PlayerLoadTest, APlayerInMemoryIsNotRebuilt) {
    PlayerRow row;
    row.mUUID = "p1";
    row.mName = "Hero";
    seed(row.sql());
    Player* first = loaded("Hero");
    ASSERT_NE(nullptr, first);
    first->setMoney(500);
    seed(roleRow("r1", "p1", 1001, 1));
    const GameDB::OfflinePlayerInfo again = load("Hero");
    EXPECT_TRUE(again.mIsOk);
    EXPECT_EQ(first->getIndex(), again.mPlayerIndex);
    EXPECT_EQ(500, first->getMoney());
    EXPECT_EQ(0, mRoles.getUsed());
}

// Requests for one name share one query and are answered in request order with the same
// player; every request keeps its purpose, values and (cut) name.
TEST_F(PlayerLoadTest, RequestsForOneNameShareTheQuery) {
    PlayerRow row;
    row.mUUID = "p1";
    row.mName = "Hero";
    seed(row.sql());
    ASSERT_TRUE(mDB.loadOfflinePlayer("Hero", OPLO_ForLogin, 1, 2, 3, 4));
    ASSERT_TRUE(mDB.loadOfflinePlayer("Hero", OPLO_ForArena, 5, 6, 7, 8));
    const std::vector<GameDB::OfflinePlayerInfo> got = results(2);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(OPLO_ForLogin, got[0].mOpType);
    EXPECT_EQ(4, got[0].mParams[3]);
    EXPECT_EQ(OPLO_ForArena, got[1].mOpType);
    EXPECT_EQ(5, got[1].mParams[0]);
    for (const GameDB::OfflinePlayerInfo& info : got) {
        EXPECT_TRUE(info.mIsOk);
        EXPECT_STREQ("Hero", info.mName);
        EXPECT_EQ(got[0].mPlayerIndex, info.mPlayerIndex);
    }
    EXPECT_NE(nullptr, mPlayers.getPlayer(got[0].mPlayerIndex));
    EXPECT_EQ(1, mPlayers.getUsed());
    // A request after the answer starts a query of its own.
    EXPECT_EQ(got[0].mPlayerIndex, load("Hero").mPlayerIndex);

    GameDB::OfflinePlayerInfo untouched;
    untouched.mParams[0] = 42;
    EXPECT_FALSE(mDB.hasLoadOfflinePlayerResult(untouched));
    EXPECT_EQ(42, untouched.mParams[0]);
}

// Every request is answered under the name it asked for: another case of a stored name, a
// name over 63 bytes (cut in the record), and a name whose query fails.
TEST_F(PlayerLoadTest, EveryRequestedNameIsAnswered) {
    PlayerRow row;
    row.mUUID = "p1";
    row.mName = "Abc";
    seed(row.sql());
    const std::string longName(70, 'x');
    ASSERT_TRUE(mDB.loadOfflinePlayer("abc", OPLO_ForLogin, 1, 0, 0, 0));
    ASSERT_TRUE(mDB.loadOfflinePlayer("Abc", OPLO_ForLogin, 2, 0, 0, 0));
    ASSERT_TRUE(mDB.loadOfflinePlayer(longName.c_str(), OPLO_ForLogin, 3, 0, 0, 0));
    ASSERT_TRUE(mDB.loadOfflinePlayer(longName.c_str(), OPLO_ForLogin, 4, 0, 0, 0));
    std::vector<GameDB::OfflinePlayerInfo> got = results(4);
    ASSERT_EQ(4u, got.size());
    std::map<Engine::Int32, GameDB::OfflinePlayerInfo> byParam;
    for (const GameDB::OfflinePlayerInfo& info : got) byParam[info.mParams[0]] = info;
    EXPECT_TRUE(byParam[1].mIsOk);
    EXPECT_EQ(-1, byParam[1].mPlayerIndex);
    EXPECT_TRUE(byParam[2].mIsOk);
    EXPECT_NE(-1, byParam[2].mPlayerIndex);
    for (Engine::Int32 param : {3, 4}) {
        EXPECT_TRUE(byParam[param].mIsOk);
        EXPECT_EQ(-1, byParam[param].mPlayerIndex);
        EXPECT_EQ(std::string(63, 'x'), byParam[param].mName);
    }

    // A failed query answers every waiting request with mIsOk false, and the name can be
    // asked for again.
    ASSERT_TRUE(mDatabase.execute("DROP PROCEDURE loadPlayer"));
    ASSERT_TRUE(mDB.loadOfflinePlayer("Abc", OPLO_ForLogin, 5, 0, 0, 0));
    ASSERT_TRUE(mDB.loadOfflinePlayer("Abc", OPLO_ForLogin, 6, 0, 0, 0));
    got = results(2);
    ASSERT_EQ(2u, got.size());
    for (const GameDB::OfflinePlayerInfo& info : got) {
        EXPECT_FALSE(info.mIsOk);
        EXPECT_EQ(-1, info.mPlayerIndex);
    }
    EXPECT_TRUE(mDB.loadOfflinePlayer("Abc", OPLO_ForLogin, 7, 0, 0, 0));
    EXPECT_EQ(1u, results(1).size());
}

// A script state near the 2 MiB bound reaches the reader whole: the blob column's buffer is
// sized from the longest stored value.
TEST_F(PlayerLoadTest, AScriptStateNearTwoMiBArrivesWhole) {
    const Engine::Int32 size = 2097152 - 1024;
    PlayerRow row;
    row.mUUID = "p1";
    row.mName = "Hero";
    seed(row.sql());
    seed("UPDATE Player SET pythonData = REPEAT('s', " + std::to_string(size) + ")");
    struct Answer {
        bool mDone = false;
        bool mOk = false;
        Engine::Int32 mLength = -1;
        bool mIntact = false;
    };
    static Answer sAnswer;
    sAnswer = Answer();
    ASSERT_TRUE(mDB.beginQuery(
        GameDB::ST_LoadPlayer, 0,
        [](bool isOk, unsigned long, int, Engine::DB::DBPacket& packet) {
            sAnswer.mDone = true;
            sAnswer.mOk = isOk;
            Engine::Int32 rows = 0;
            Engine::Int64 status = 0;
            packet >> rows >> status >> rows;
            for (int column = 0; column < 31; ++column) {
                if (column == 0 || column == 3 || column == 4 || column == 5 || column >= 29) {
                    packet.readString(nullptr);
                } else {
                    Engine::Int32 value = 0;
                    packet >> value;
                }
            }
            const char* blob = packet.readBlob(&sAnswer.mLength);
            sAnswer.mIntact = blob != nullptr && !packet.hasError() &&
                              std::string(blob, static_cast<size_t>(sAnswer.mLength)) ==
                                  std::string(static_cast<size_t>(sAnswer.mLength), 's');
        },
        mDB.hashUUIDForDBSystem("Hero")));
    ASSERT_TRUE(mDB.addParamInteger(1));
    ASSERT_TRUE(mDB.addParamString("Hero"));
    ASSERT_TRUE(mDB.endQuery());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!sAnswer.mDone && std::chrono::steady_clock::now() < until) {
        mDB.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(sAnswer.mDone);
    EXPECT_TRUE(sAnswer.mOk);
    EXPECT_EQ(size, sAnswer.mLength);
    EXPECT_TRUE(sAnswer.mIntact);
    // The whole record builds too.
    EXPECT_NE(nullptr, loaded("Hero"));
}

// A request that cannot be queued answers false and never comes back.
TEST(PlayerLoadRequests, AnUnqueuedRequestIsForgotten) {
    GameDB db;
    EXPECT_FALSE(db.loadOfflinePlayer("Hero", OPLO_ForLogin, 0, 0, 0, 0));
    db.update();
    GameDB::OfflinePlayerInfo info;
    EXPECT_FALSE(db.hasLoadOfflinePlayerResult(info));
}

}  // namespace
