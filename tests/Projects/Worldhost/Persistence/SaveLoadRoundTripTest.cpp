/*
 * Turns a player and the objects he owns into lines of text, saves him, drops him from memory,
 * loads him by name and compares the two sets of lines. SetUp registers the item templates and
 * starts the gateway; the test body then fills the pools by hand. The two describe overloads do
 * the comparing work: they follow pool indexes to UUIDs, so a loaded object may sit at another
 * index and still match. The order is fixed: describe before the save, shut the gateway down so
 * the queued save is finished, remove the player, restart the gateway, and only then load.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/ScopedLock.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "support/PrivateGameDatabase.h"
#include "support/ScriptedGameWorld.h"

namespace {

namespace py = boost::python;

constexpr Engine::Int32 kPoolSize = 16;
// The bag is saved in slot order up to the first locked slot, so slots 0 to 5 are opened without a
// gap. The highest slot used is 4, which a locked slot below it would cut off from the save.
constexpr Engine::Int32 kOpenSlots = 6;
constexpr Engine::Int32 kTracks = 5;  // life, attack, defence, critical, dodge
// An upper bound only: load stops polling as soon as the answer is there.
constexpr Engine::Int32 kResultWaitSeconds = 10;

// The item templates of the character: a stackable material, a weapon, a shoe and a stone.
struct TemplateRow {
    Item::ItemType mType;
    Engine::Int32 mID;
    // Goes onto the item in newItem; SetUp does not put it on the template.
    Item::ItemSubType mSubType;
    Engine::UInt16 mStack;
};
const TemplateRow kMaterial = {Item::IMT_Material, 5001, Item::IST_Material, 20};
const TemplateRow kWeapon = {Item::IMT_Weapon, 1030, Item::IST_HandWeapon, 1};
const TemplateRow kShoe = {Item::IMT_Armor, 2030, Item::IST_Shoe, 1};
const TemplateRow kStone = {Item::IMT_Stone, 7001, Item::IST_Stone_COMM, 1};
constexpr Engine::Int32 kAttrLife = 4;

// A separator follows each part, the last one too, so an empty field still shows: "a", "" and "b"
// give "a||b|".
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += part + "|";
    return out;
}

std::string num(Engine::Int64 value) { return std::to_string(value); }

// The lines that do not name an item.
std::vector<std::string> withoutItem(const std::vector<std::string>& lines, const char* uuid) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // The UUID is searched for anywhere in the line, because a worn item's line starts with
        // "worn" and the position, not with the UUID.
        if (line.find(uuid) == std::string::npos) out.push_back(line);
    }
    return out;
}

// The real savers write a character into a private game database, every pool is emptied, and
// the real player load builds him again from the rows: with the interpreter and the sample
// scripts, so that every object carries script state. The interpreter starts once per
// process, so this is one test.
class SaveLoadRoundTripTest : public ScriptedGameWorld {
protected:
    SaveLoadRoundTripTest() : ScriptedGameWorld(kPoolSize) {}

    void SetUp() override {
        ScriptedGameWorld::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before more is built on it.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const TemplateRow& row : {kMaterial, kWeapon, kShoe, kStone}) {
            auto made = std::make_unique<ItemTemplate>();
            made->setMaxNum(row.mStack);
            Item::ItemAttribute life;
            life.mBase = 100;
            life.mAdd = 7;
            made->setItemAttribute(kAttrLife, life);
            mTemplates.addTemplate(row.mType, row.mID, std::move(made));
        }
        ASSERT_TRUE(startGateway());
    }

    // This overload hides the base function of the same name, hence the qualified call. Fixing the
    // arguments here makes the start before the load identical to the one in SetUp.
    bool startGateway() { return ScriptedGameWorld::startGateway(3, 2); }

    // Puts a value into the script state of an object's twin.
    template <typename Object>
    static void keep(Object* object, const char* key, py::object value) {
        // Needs an object that already has its twin; unlike state, it does not check. A key used
        // before is overwritten.
        object->getPyObject().attr("attrs")[key] = value;
    }

    // The twin's script state as text, keys in order.
    template <typename Object>
    static std::string state(Object* object) {
        if (!object->hasPyObject()) return "<no twin>";
        py::object builtins = py::import("builtins");
        // Sorting removes the insertion order of the dictionary, which a load may change. Keys are
        // unique, so the values never decide the order and may be of mixed types.
        py::object items =
            builtins.attr("sorted")(object->getPyObject().attr("attrs").attr("items")());
        // repr keeps the type visible, so 5 and '5' differ. A player with steps and quest gives
        // "[('quest', 'dragon'), ('steps', (1, 2, 3))]".
        return py::extract<std::string>(builtins.attr("repr")(items));
    }

    Item* newItem(const TemplateRow& row, const char* uuid) {
        Item* item = mItems.getItem(mItems.createItem(row.mType, row.mID, uuid));
        // A fatal assertion cannot be used in a function that returns a value, so a failed
        // creation is recorded here and the caller has to stop on the null.
        EXPECT_NE(nullptr, item) << uuid;
        if (item != nullptr) item->setItemSubType(row.mSubType);
        return item;
    }

    std::string describe(Item* item) const {
        if (item == nullptr) return "-";
        std::string attributes;
        // Each attribute becomes key, base, add and weight: the stack's life entry reads
        // "4:100,7,73;". The sub type is left out of the item's text altogether.
        for (const auto& entry : item->getItemAttribute()) {
            attributes += num(entry.first) + ":" + num(entry.second.mBase) + "," +
                          num(entry.second.mAdd) + "," + num(entry.second.mWeight) + ";";
        }
        return join({item->getUUID(), num(item->getItemType()), num(item->getID()),
                     num(item->getNum()), num(item->getAvailableTime()), num(item->getStatus()),
                     num(item->getPosition()), num(item->getQuality()), num(item->getSpar()),
                     num(item->getSuitID()), num(item->getSpecialID()), item->getRoleUUID(),
                     item->getPlayerUUID(), attributes, state(item)});
    }

    // Everything of a player that his rows keep, one line per object; pool indexes appear
    // only as the UUIDs they lead to.
    std::vector<std::string> describe(Player* player) {
        std::vector<std::string> out;
        // A null player gives no lines at all, which cannot equal the lines of a real one.
        if (player == nullptr) return out;
        out.push_back(join({player->getUUID(),
                            player->getAccount(),
                            player->getName(),
                            player->getGuildName(),
                            num(player->getOldServerID()),
                            num(player->getChannel()),
                            num(player->getIcon()),
                            num(player->getVitality()),
                            num(player->getVigor()),
                            num(player->getExperience()),
                            num(player->getLevel()),
                            num(player->getVipLevel()),
                            num(player->getMoney()),
                            num(player->getGoldMoney()),
                            num(player->getGoldMoneyPurchased()),
                            num(player->getEnergy()),
                            num(player->getSpar()),
                            num(player->getCreateTime()),
                            num(player->getLoginTime()),
                            num(player->getLogoutTime()),
                            num(player->getPlayedTime()),
                            num(player->getSceneID()),
                            num(player->getBattleID()),
                            num(player->getArenaPoint()),
                            num(player->getSingleBossPoint()),
                            num(player->getForbiddenLogin()),
                            num(player->getForbiddenChat()),
                            player->getRandomCountStr(),
                            player->getRandomCDStr(),
                            num(player->getHistoryMaxRank()),
                            state(player)}));
        std::string buyCounts = "buy ";
        for (Engine::Int32 type = 0; type < VipManager::BNT_Count; ++type) {
            buyCounts += num(player->getBuyNum(type)) + ",";
        }
        out.push_back(buyCounts);
        std::string bag = "bag ";
        // All slots are walked, locked ones included, so an item that came back in a wrong slot
        // would still be listed. With six open slots the closing line is "bag 0:1:2:3:4:5:", and
        // it comes after the items.
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot) {
            if (!player->isBagLocked(slot)) bag += num(slot) + ":";
            if (Item* item = mItems.getItem(player->getItem(slot))) out.push_back(describe(item));
        }
        out.push_back(bag);
        Role* current = mRoles.getRole(player->getCurRole());
        out.push_back(std::string("current ") + (current != nullptr ? current->getUUID() : "-"));
        std::vector<Engine::Int32> roles;
        player->getRoleList(roles);
        for (Engine::Int32 index : roles) {
            // Used without a null check: an index in the role list has to lead to a live role. The
            // lines are later compared position by position, so the order of this list counts as
            // well.
            Role* role = mRoles.getRole(index);
            std::vector<std::string> fields = {
                role->getUUID(),       num(role->getID()),  num(role->getJob()),
                num(role->getLevel()), role->getSkillStr(), role->getTalentStr(),
                role->getCasketStr(),  role->getName(),     state(role)};
            for (Engine::Int32 track = 0; track < kTracks; ++track) {
                fields.push_back(num(role->getTrainLv(track)) + "/" +
                                 num(role->getTrainExp(track)));
            }
            out.push_back(join(fields));
            for (Engine::Int32 position = 0; position < Role::EP_Count; ++position) {
                if (Item* worn = role->getEquipment(position)) {
                    out.push_back("worn " + num(position) + " " + describe(worn));
                }
                // Stones are asked for at each position, whether or not something is worn there.
                // The stone in the shoe position therefore has its own line, which stays in the
                // comparison when the shoe's line is filtered out.
                for (Engine::Int32 slot = 0; slot < Role::kStoneSlots; ++slot) {
                    if (Item* stone = role->getStone(position, slot)) {
                        out.push_back("stone " + num(position) + "." + num(slot) + " " +
                                      describe(stone));
                    }
                }
            }
        }
        std::vector<Engine::Int32> pets;
        player->getPetList(pets);
        for (Engine::Int32 index : pets) {
            Pet* pet = mPets.getPet(index);
            out.push_back(
                join({pet->getUUID(), num(pet->getID()), num(pet->getStage()), num(pet->getOrder()),
                      pet->getTalentTree().serialize(), state(pet)}));
        }
        std::vector<Engine::Int32> slotted;
        player->getEquipPetList(slotted);
        std::string battle = "battle ";
        for (Engine::Int32 index : slotted) {
            Pet* pet = mPets.getPet(index);
            // A slot index that leads to no pet prints as "-", so the place of a pet in the list
            // is compared and not just which pets fight.
            battle += std::string(pet != nullptr ? pet->getUUID() : "-") + ",";
        }
        out.push_back(battle);
        return out;
    }

    // Loads a player by name through the gateway; null when no player came of it.
    Player* load(const char* name) {
        EXPECT_TRUE(mDB.loadOfflinePlayer(name, OPLO_ForPython, 0, 0, 0, 0));
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::seconds(kResultWaitSeconds);
        GameDB::OfflinePlayerInfo info;
        bool answered = false;
        while (!answered && std::chrono::steady_clock::now() < until) {
            // The load is answered later, so update has to be called on each turn before the
            // result is asked for; without it the loop would just wait for its deadline.
            mDB.update();
            answered = mDB.hasLoadOfflinePlayerResult(info);
            if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(answered && info.mIsOk) << name;
        // Without an answer the info was never filled, so its index must not be used. An answer
        // that is not ok has already failed the expectation, but its index is still looked up.
        return answered ? mPlayers.getPlayer(info.mPlayerIndex) : nullptr;
    }

    ItemTemplateSet mTemplates;
};

// A character with every player column, buy counts, two roles with training, skills,
// talents and caskets, three pets (two in battle), items in the bag, worn and as stones, and
// script state on each of them, comes back from his rows as he was saved.
TEST_F(SaveLoadRoundTripTest, EverythingSavedLoadsBackAsItWas) {
    Player* player =
        mPlayers.getPlayer(mPlayers.addBlankPlayer(3, "p-round", "acc-round", "Roundtrip"));
    ASSERT_NE(nullptr, player);
    for (Engine::Int32 slot = 0; slot < kOpenSlots; ++slot) player->setBagLocked(slot, false);
    player->setOldServerID(2);
    player->setGuildName("Guild");
    // Mostly different numbers from here on, so two columns swapped on the way in or out would
    // show up in the comparison.
    player->setChannel(11);
    player->setIcon(12);
    player->setVitality(13);
    player->setVigor(14);
    player->setExperience(15);
    player->setLevel(16);
    player->setVipLevel(4);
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
    player->setRandomCount(1, 3);
    player->setRandomCount(2, 5);
    player->setRandomCD(1, 900);
    for (Engine::Int32 type = 0; type < VipManager::BNT_Count; ++type) {
        // Type 0 gets 40, type 1 gets 41 and so on, so a count stored under the wrong type is
        // noticed.
        player->setBuyNum(type, 40 + type);
    }
    player->setHistoryMaxRank(7);
    keep(player, "quest", py::str("dragon"));
    // A tuple has to come back as a tuple: a list would print with square brackets and fail the
    // comparison.
    keep(player, "steps", py::make_tuple(1, 2, 3));

    Role* monk = mRoles.getRole(mRoles.addRole(1010, "r-monk"));
    Role* second = mRoles.getRole(mRoles.addRole(2010, "r-second"));
    ASSERT_TRUE(monk != nullptr && second != nullptr);
    // Added as 2010 before 1010, while the savers write roles by template id. Adding and saving
    // thus run in opposite orders, and the role lines must agree all the same.
    for (Role* role : {second, monk}) {
        // Job and level follow from the template id: 1010 gives job 1 and level 10, 2010 gives job
        // 2 and level 20.
        role->setJob(static_cast<Role::Job>(role->getID() / 1000));
        role->setLevel(role->getID() / 100);
        role->setName(player->getName());
        ASSERT_TRUE(player->addRole(role->getIndex()));
        keep(role, "title", py::str(role->getUUID()));
    }
    player->setCurRole(monk->getIndex());
    for (Engine::Int32 track = 0; track < kTracks; ++track) {
        Role::RoleTrainInfo info;
        // Level and experience differ per track: track 0 prints as "40/50", track 4 as "44/54".
        // The second role keeps the values it was created with.
        info.mLevel = 40 + track;
        info.mExp = 50 + track;
        ASSERT_TRUE(monk->setTrainInfo(track, info));
    }
    monk->addSkill(1011, 3);
    monk->addSkill(1012, 1);
    monk->addTalent(9, Role::TS_Use);
    monk->addTalent(4, Role::TS_UnUse);
    second->addSkill(2011, 2);

    // Bag: a stack with attributes and script state, and a weapon.
    Item* stack = newItem(kMaterial, "i-stack");
    ASSERT_NE(nullptr, stack);
    ASSERT_TRUE(player->addItemByBagIndex(stack->getIndex(), 4));
    stack->setNum(12);
    stack->setAvailableTime(61);
    stack->setQuality(62);
    stack->setSpar(63);
    stack->setSuitID(64);
    stack->setSpecialID(65);
    Item::AttributeTable attributes;
    // Base and add equal those of the template, but the weight of 73 is set only here, so after
    // the load it must have come from the item's own row.
    attributes[kAttrLife] = {100, 7, 73};
    stack->setItemAttribute(attributes);
    keep(stack, "made", py::str("forge"));
    Item* spare = newItem(kWeapon, "i-spare");
    ASSERT_NE(nullptr, spare);
    ASSERT_TRUE(player->addItemByBagIndex(spare->getIndex(), 1));

    // Worn by the monk: shoes with two open stone slots, a stone in slot 2.
    Item* shoe = newItem(kShoe, "i-shoe");
    ASSERT_NE(nullptr, shoe);
    // An item passes through the bag before it is worn or set as a stone. Wearing the shoe frees
    // slot 0 again, which is why the stone can use the same slot below.
    ASSERT_TRUE(player->addItemByBagIndex(shoe->getIndex(), 0));
    ASSERT_EQ(Err_Ok, monk->setEquipment(shoe));
    keep(shoe, "worn", py::str("yes"));
    // Slots are opened before a stone is set. Slot 0 stays open and empty and slot 1 closed, a
    // difference that no stone line shows, only the role's casket string.
    monk->invokeStone(Role::EP_Shoe, 0);
    monk->invokeStone(Role::EP_Shoe, 2);
    Item* stone = newItem(kStone, "i-stone");
    ASSERT_NE(nullptr, stone);
    ASSERT_TRUE(player->addItemByBagIndex(stone->getIndex(), 0));
    ASSERT_EQ(Err_Ok, monk->setStone(stone, Role::EP_Shoe, 2));
    keep(stone, "glow", py::object(5));

    // Pets: one in battle slot 1, one in slot 3, one resting; talents and script state.
    const struct {
        const char* mUUID;
        Engine::Int32 mID;
        Engine::Int32 mStage;
        Engine::Int32 mOrder;
    } pets[] = {{"e-first", 3001, 2, 1}, {"e-third", 3002, 4, 3}, {"e-rest", 4001, 1, 0}};
    for (const auto& row : pets) {
        Pet* pet = mPets.getPet(mPets.addPet(row.mID, row.mUUID));
        ASSERT_NE(nullptr, pet) << row.mUUID;
        ASSERT_TRUE(player->addPet(pet->getIndex()));
        pet->setStage(row.mStage);
        pet->setOrder(row.mOrder);
        // Order 0 means resting, so that pet is never given to equipPet. Orders 1 and 3 leave
        // battle slot 2 empty between them.
        if (row.mOrder != 0) {
            ASSERT_TRUE(player->equipPet(pet->getIndex(), row.mOrder));
        }
        // Activated as 8 before 3, but the tree serializes by talent: the first pet, at stage 2,
        // gives "3,1;8,2;".
        pet->getTalentTree().setActivations(8, row.mStage);
        pet->getTalentTree().setActivations(3, 1);
        keep(pet, "name", py::str(row.mUUID));
    }

    // Taken while the player is still in memory; the pointer must not be used once he is removed
    // below.
    const std::vector<std::string> saved = describe(player);
    // True only when the script states could be read as well, so this also checks that the
    // interpreter took part in the save.
    ASSERT_TRUE(mDB.savePlayer(-1, player));
    mDB.shutdown();  // runs every queued save
    mPlayers.removePlayer(player->getIndex());
    // Removing the player has to release his roles, pets and items too. With the four pools empty,
    // whatever is found after the load was built from the rows.
    ASSERT_EQ(0, mPlayers.getUsed());
    ASSERT_EQ(0, mRoles.getUsed());
    ASSERT_EQ(0, mPets.getUsed());
    ASSERT_EQ(0, mItems.getUsed());

    // The shutdown that finished the save also ended the gateway, so it has to be started again
    // before it takes a load.
    ASSERT_TRUE(startGateway());
    Player* loaded = load("Roundtrip");
    ASSERT_NE(nullptr, loaded);
    // The answer must stand for a player who is completely built, not one whose parts are still
    // arriving.
    EXPECT_FALSE(loaded->isLoading());
    // An item learns its kind (and so the place it is worn at) from the item catalogue, which
    // is not part of this round trip: the worn shoe is compared apart, by what its rows hold.
    EXPECT_EQ(withoutItem(saved, "i-shoe"), withoutItem(describe(loaded), "i-shoe"));
    Item* shoeBack = mItems.getItemByUUID("i-shoe");
    ASSERT_NE(nullptr, shoeBack);
    EXPECT_STREQ("p-round", shoeBack->getPlayerUUID());
    EXPECT_EQ(kShoe.mID, shoeBack->getID());
    // The exact text also shows that no other key was added to the shoe's script state.
    EXPECT_EQ("[('worn', 'yes')]", state(shoeBack));
    // The stack, the spare weapon, the shoe and the stone: none lost and none created twice.
    EXPECT_EQ(4, mItems.getUsed());
}

}  // namespace
