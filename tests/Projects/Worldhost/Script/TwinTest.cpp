/*
 * Checks the lifetime link between pooled C++ objects and their script-side twins: which side
 * keeps the other alive, what a twin answers once its object is gone, and what is left behind when
 * a twin cannot be made. The fixture puts one player in the pool and binds it as a script name.
 * Tests then create objects from either side, drop script names with del, and look in the pools by
 * index to see what survived. The last test runs without an interpreter, on pools of its own.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <string>
#include <type_traits>

#include "Projects/Worldhost/Items/Shop.h"
#include "Projects/Worldhost/Scenes/Dungeon.h"
#include "Projects/Worldhost/Scenes/Map.h"
#include "Projects/Worldhost/Script/DungeonProxy.h"
#include "Projects/Worldhost/Script/GuildMemberProxy.h"
#include "Projects/Worldhost/Script/ItemProxy.h"
#include "Projects/Worldhost/Script/MapProxy.h"
#include "Projects/Worldhost/Script/PetProxy.h"
#include "Projects/Worldhost/Script/PlayerProxy.h"
#include "Projects/Worldhost/Script/RoleProxy.h"
#include "Projects/Worldhost/Script/ShopProxy.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

// A proxy copied in C++ would be a second owner of the binding.
static_assert(!std::is_copy_constructible<RoleProxy>::value, "proxies are not copyable");
static_assert(!std::is_copy_assignable<ItemProxy>::value, "proxies are not copyable");
static_assert(!std::is_copy_constructible<PetProxy>::value, "proxies are not copyable");
static_assert(!std::is_copy_constructible<PlayerProxy>::value, "proxies are not copyable");

class TwinTest : public ScriptFixture {
protected:
    void SetUp() override {
        startSample();
        mPlayerIndex = mPlayers->addBlankPlayer(1, "player-uuid", "account", "Bob");
        ASSERT_NE(mPlayerIndex, -1);
        bind("player", mPlayers->getPlayer(mPlayerIndex)->getPyObject());
        run("import MMain");
    }
    // A failed expression comes back from eval as None, which the extraction rejects with an
    // exception, so a script error cannot pass for a number.
    int intOf(const std::string& expression) { return bp::extract<int>(eval(expression)); }
    std::string textOf(const std::string& expression) {
        return bp::extract<std::string>(eval(expression));
    }

    Engine::Int32 mPlayerIndex = -1;
};

TEST_F(TwinTest, LooseRoleIsFreedWhenDroppedAndKeptOnceGiven) {
    run("loose = MMain.createRole(1001)\nkept = MMain.createRole(2001)");
    // The indices are read while the names still exist: after the del below, the pool can only be
    // asked by index.
    int looseIndex = intOf("loose.getIndex()");
    int keptIndex = intOf("kept.getIndex()");
    ASSERT_NE(mRoles->getRole(looseIndex), nullptr);
    ASSERT_NE(mRoles->getRole(keptIndex), nullptr);
    EXPECT_EQ(textOf("loose.getPlayerUUID()"), "") << "a loose role belongs to nobody";
    // A loose role does not hold its twin, so the script's reference is the only thing keeping
    // both alive.
    EXPECT_TRUE(mRoles->getRole(looseIndex)->getPyObject().is_none());

    EXPECT_TRUE(bp::extract<bool>(eval("player.addRole(kept)"))());
    // None and a twin of another class are refused with False instead of an exception, and the
    // pool count stays at the two roles made above.
    EXPECT_FALSE(bp::extract<bool>(eval("player.addRole(None)"))());
    EXPECT_FALSE(bp::extract<bool>(eval("player.addRole(player)"))());
    EXPECT_EQ(mRoles->getUsed(), 2);

    // Python destroys an object as soon as its last reference goes, so the pool can be checked
    // right after this call.
    run("del loose\ndel kept");
    EXPECT_EQ(mRoles->getRole(looseIndex), nullptr) << "dropped loose role leaves the pool";
    Role* kept = mRoles->getRole(keptIndex);
    ASSERT_NE(kept, nullptr) << "a role given to a player holds its own twin";
    EXPECT_FALSE(kept->getPyObject().is_none());
    EXPECT_STREQ(kept->getPlayerUUID(), "player-uuid");
    EXPECT_TRUE(mPlayers->getPlayer(mPlayerIndex)->hasRole(keptIndex));

    // The freed slot is handed out again with a fresh twin.
    run("again = MMain.createRole(3001)");
    // The same index shows that the slot was really given back, and not just hidden from getRole.
    EXPECT_EQ(intOf("again.getIndex()"), looseIndex);
}

TEST_F(TwinTest, LooseItemAndPetAreFreedWhenDroppedAndKeptOnceGiven) {
    addItemKind(1, 10000001);
    addItemKind(5, 50000001);
    EXPECT_TRUE(eval("MMain.createItem(1, 10000001, 0)").is_none());
    EXPECT_EQ(mItems->getUsed(), 0) << "a count of 0 creates nothing";

    run("loose = MMain.createItem(1, 10000001, 5)\ngiven = MMain.createItem(5, 50000001, 2)");
    int looseIndex = intOf("loose.getIndex()");
    int givenIndex = intOf("given.getIndex()");
    EXPECT_EQ(intOf("loose.getNum()"), 5);

    // Giving from the server side: the bag takes the item, the item takes its twin back.
    Player* player = mPlayers->getPlayer(mPlayerIndex);
    Item* given = mItems->getItem(givenIndex);
    ASSERT_NE(given, nullptr);
    Engine::Int32 outIndex = -1;
    player->setBagLocked(0, false);  // a bag slot to put it in
    ASSERT_TRUE(player->addItem(givenIndex, outIndex, false));
    // The item has to hold its twin before the del below, because dropping the last reference to a
    // loose twin frees the item with it.
    given->step_2(eval("given"));

    Engine::Int32 petIndex = mPets->addPet(1001, nullptr);
    ASSERT_NE(petIndex, -1);
    Pet* pet = mPets->getPet(petIndex);
    // Bound to a script name before step_1: from then on the script's reference is what keeps this
    // pet, so del pet empties its slot. The second pet goes to the player instead and stays.
    bind("pet", pet->getPyObject());
    pet->step_1();
    Engine::Int32 keptPetIndex = mPets->addPet(2001, nullptr);
    ASSERT_TRUE(player->addPet(keptPetIndex));

    run("del loose\ndel given\ndel pet");
    EXPECT_EQ(mItems->getItem(looseIndex), nullptr);
    EXPECT_NE(mItems->getItem(givenIndex), nullptr);
    EXPECT_EQ(mPets->getPet(petIndex), nullptr);
    EXPECT_NE(mPets->getPet(keptPetIndex), nullptr);
    EXPECT_EQ(mItems->getUsed(), 1);
    EXPECT_EQ(mPets->getUsed(), 1);
}

TEST_F(TwinTest, ReleasedTwinAnswersNeutrallyAndFreesNothing) {
    addItemKind(2, 3);
    // The first kind serves the item that the script makes, this one the item that later takes
    // over its slot.
    addItemKind(Item::IMT_Box, 30000001);
    run("role = MMain.createRole(1001)\nplayer.addRole(role)\nitem = MMain.createItem(2, 3, 1)");
    int roleIndex = intOf("role.getIndex()");
    int itemIndex = intOf("item.getIndex()");

    // The player leaves the pool (with its role) while the script keeps both twins; the item
    // is released by the server although the script holds it.
    mPlayers->removePlayer(mPlayerIndex);
    mItems->removeItem(itemIndex);
    EXPECT_EQ(mRoles->getRole(roleIndex), nullptr);

    EXPECT_FALSE(bp::extract<bool>(eval("player.isValid()"))());
    // The neutral index differs by class: -1 from a player or an item, 0 from a role. Whether a
    // twin is still bound is therefore told by isValid and not by its index.
    EXPECT_EQ(intOf("player.getIndex()"), -1);
    EXPECT_EQ(textOf("player.getName()"), "");
    EXPECT_EQ(textOf("player.getUUID()"), "");
    run("player.setName('Mallory')");
    // Both twins are unbound by now, so the call has to refuse without reaching for a pool object
    // on either side.
    EXPECT_FALSE(bp::extract<bool>(eval("player.addRole(role)"))());
    EXPECT_FALSE(bp::extract<bool>(eval("role.isValid()"))());
    EXPECT_EQ(intOf("role.getIndex()"), 0) << "an unbound role answers 0";
    EXPECT_EQ(intOf("item.getIndex()"), -1);
    EXPECT_EQ(intOf("item.getNum()"), 0);

    // New objects take the freed slots; dropping the old twins must not touch them.
    Engine::Int32 newRole = mRoles->addRole(4001, nullptr);
    Engine::Int32 newItem = mItems->createItem(Item::IMT_Box, 30000001, nullptr);
    // Equal indices are the precondition of this check: only when the new objects sit in the old
    // slots could an old twin hit them by releasing a remembered index.
    EXPECT_EQ(newRole, roleIndex);
    EXPECT_EQ(newItem, itemIndex);
    run("del role\ndel item\ndel player");
    EXPECT_NE(mRoles->getRole(newRole), nullptr);
    EXPECT_NE(mItems->getItem(newItem), nullptr);
}

TEST_F(TwinTest, ItemTwinClassFollowsTheItemType) {
    struct Case {
        Engine::Int32 type;
        const char* className;
    };
    // Types 0, -1, 8 and 1000 fall back to ItemUnknown instead of failing, so createItem still
    // returns a usable index for them.
    const Case cases[] = {{0, "ItemUnknown"},    {-1, "ItemUnknown"}, {8, "ItemUnknown"},
                          {1000, "ItemUnknown"}, {1, "ItemWeapon"},   {2, "ItemArmor"},
                          {4, "ItemConsumable"}, {7, "ItemStone"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        addItemKind(c.type, 10000000);
        Engine::Int32 index =
            mItems->createItem(static_cast<Item::ItemType>(c.type), 10000000, nullptr);
        ASSERT_NE(index, -1);
        bind("it", mItems->getItem(index)->getPyObject());
        EXPECT_EQ(textOf("type(it).__name__"), c.className);
        EXPECT_EQ(textOf("type(it).__module__"), "item");
        // Rebinding the name to None drops the test's reference to the twin before the item leaves
        // the pool.
        bind("it", bp::object());
        mItems->removeItem(index);
    }
}

// Creation is made to fail in two ways: the class is no proxy at all, or its constructor raises.
// Both must return -1 and leave no slot in use, and the addRole at the end shows that putting the
// class back is enough to recover.
TEST_F(TwinTest, FailedTwinCreationGivesTheSlotBack) {
    // The replacement takes effect at the next addRole, so the class is looked up in the module
    // when a role is made and not remembered from the start.
    run("import role\n"
        "original = role.Role\n"
        "class NoProxy(object):\n"
        "    pass\n"
        "role.Role = NoProxy\n");
    // The traceback of the raising constructor goes to stderr, where its message is looked for
    // below. What lands on stdout is captured too, but thrown away.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(mRoles->addRole(1001, nullptr), -1);
    run("class Raising(original):\n"
        "    def __init__(self):\n"
        "        raise RuntimeError('no role today')\n"
        "role.Role = Raising\n");
    EXPECT_EQ(mRoles->addRole(1001, nullptr), -1);
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("no role today"), std::string::npos) << err;
    EXPECT_EQ(mRoles->getUsed(), 0);
    // A script error left pending would surface in some later, unrelated call into Python, so the
    // failed creation has to consume it.
    EXPECT_EQ(PyErr_Occurred(), nullptr);

    run("role.Role = original");
    EXPECT_NE(mRoles->addRole(1001, nullptr), -1);
}

TEST_F(TwinTest, TableObjectsBindInConstructorAndReleaseInDestructor) {
    {
        // The four objects are locals of an inner block: its closing brace runs their destructors
        // while the script names still hold the twins, so the checks after it meet released twins.
        Shop shop(11);
        Map map(12);
        Dungeon dungeon(13);
        GuildMember member;
        member.setName("Carol");
        bind("shop", shop.getPyObject());
        bind("map", map.getPyObject());
        bind("dungeon", dungeon.getPyObject());
        bind("member", member.getPyObject());
        EXPECT_EQ(intOf("shop.getID()"), 11);
        EXPECT_EQ(intOf("map.getID()"), 12);
        EXPECT_EQ(intOf("dungeon.getID()"), 13);
        EXPECT_EQ(textOf("member.getName()"), "Carol");
        EXPECT_TRUE(bp::extract<bool>(eval("map.isValid() and shop.isValid()"))());
    }
    // The whole expression is False only if none of the three twins is valid any more.
    EXPECT_FALSE(bp::extract<bool>(eval("shop.isValid() or map.isValid() or dungeon.isValid()"))());
    EXPECT_EQ(intOf("dungeon.getID()"), 0);
    EXPECT_EQ(textOf("member.getName()"), "");
}

// Pools serve code that runs without scripts (tools, tests of other parts): objects are made
// without twins and their state steps refuse.
TEST(TwinlessTest, PoolsWorkWithoutRunningScripts) {
    // Relies on running in a process where no earlier test has started the interpreter.
    ASSERT_FALSE(Py_IsInitialized());
    PlayerSet players;
    RoleSet roles;
    // Two slots, so the refusals of a second player below come from the repeated name or uuid and
    // not from a full pool.
    ASSERT_TRUE(players.initPlayers(2));
    ASSERT_TRUE(roles.initRoles(2));
    Engine::Int32 playerIndex = players.addBlankPlayer(1, "u1", "a1", "Finn");
    Engine::Int32 roleIndex = roles.addRole(1001, nullptr);
    ASSERT_NE(playerIndex, -1);
    ASSERT_NE(roleIndex, -1);
    Player* player = players.getPlayer(playerIndex);
    EXPECT_FALSE(player->hasPyObject());
    EXPECT_TRUE(player->addRole(roleIndex));
    EXPECT_EQ(players.addBlankPlayer(1, "u2", "a2", "Finn"), -1) << "same name";
    EXPECT_EQ(players.addBlankPlayer(1, "u1", "a2", "Gus"), -1) << "same uuid";

    char buffer[64] = {};
    Engine::Int32 length = 0;
    testing::internal::CaptureStdout();
    // Without a twin there is no script state to save: the call returns false and leaves the
    // length at 0.
    EXPECT_FALSE(player->savePythonData(buffer, length, sizeof(buffer)));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(player->loadPythonData(buffer, 0));

    players.removePlayer(playerIndex);
    EXPECT_EQ(roles.getRole(roleIndex), nullptr) << "the player's roles leave with it";
    EXPECT_EQ(roles.getUsed(), 0);
}
