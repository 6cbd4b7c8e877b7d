/*
 * Checks how players are found, created and removed, and how creation ties the role, item and pet
 * pools together. The fixture loads the sample role and item tables and sets the starting values,
 * since addPlayer and createRoleToPlayer build roles with equipment from them. Tests compare pool
 * usage before and after a refused call, so that a slot taken midway and not returned shows up as
 * a changed count.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/support/PetTemplates.h"
#include "support/CharacterWorld.h"

namespace {

class Registry : public CharacterWorld {
protected:
    Registry() {
        EXPECT_TRUE(mPets.initPets(kPoolSize));
        addPetTemplate(mPetTemplates, 2001);
        // These starting values are set before any player is made; the new-character test reads
        // the same numbers back.
        mPlayers.setInitVitality(120);
        mPlayers.setInitVigor(50);
        mPlayers.setInitEnergy(200);
        mPlayers.setInitBagSize(200);
        // The sample roles (their jobs) and catalogue (their starting items).
        const char* source = std::getenv("GS_SOURCE_DIR");
        const std::string settings =
            std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings/";
        EXPECT_TRUE(mRoleTemplates.loadTemplates(settings.c_str()));
        EXPECT_TRUE(mCatalogue.loadTemplates((settings + "Item/").c_str()));
    }

    // The item ids a role wears, in equipment position order.
    static std::vector<Engine::Int32> wornIDs(const Role* role) {
        std::vector<Engine::Int32> ids;
        for (Engine::Int32 position = 0; position < Role::EP_Count; ++position) {
            // Empty positions are skipped, so the result tells which items are worn and in what
            // order, but not where.
            if (const Item* item = role->getEquipment(position)) ids.push_back(item->getID());
        }
        return ids;
    }

    // The item ids in the player's bag, in slot order.
    static std::vector<Engine::Int32> bagIDs(const Player* player) {
        std::vector<Engine::Int32> ids;
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot) {
            // An empty slot gives -1, for which the item pool returns null. The pool is reached
            // through its instance because a static helper has no access to the fixture's members.
            Item* item = ItemSet::getInstance()->getItem(player->getItem(slot));
            if (item != nullptr) ids.push_back(item->getID());
        }
        return ids;
    }

    RoleTemplateSet mRoleTemplates;
    PetTemplateSet mPetTemplates;
    PetSet mPets;
};

TEST_F(Registry, LookupsOfFreedAndForeignSlotsFindNothing) {
    Player* player = makePlayer("Ghost", 1);
    const Engine::Int32 index = player->getIndex();
    // The uuid is copied into a string while the player is live, because the lookups after removal
    // still need it.
    const std::string uuid = player->getUUID();
    EXPECT_EQ(player, mPlayers.getPlayerByName("Ghost"));
    EXPECT_EQ(player, mPlayers.getPlayerByAccount("account-Ghost", 1));
    EXPECT_EQ(nullptr, mPlayers.getPlayer(-1));
    EXPECT_EQ(nullptr, mPlayers.getPlayer(mPlayers.getTotal()));

    // Removal ends the index, uuid, name and account lookups at once. The same name, account and
    // server can then be registered under a new uuid, even though the name map still knows the old
    // one.
    mPlayers.removePlayer(index);
    EXPECT_EQ(nullptr, mPlayers.getPlayer(index));
    EXPECT_EQ(nullptr, mPlayers.getPlayerByUUID(uuid.c_str()));
    EXPECT_EQ(nullptr, mPlayers.getPlayerByName("Ghost"));
    EXPECT_EQ(nullptr, mPlayers.getPlayerByAccount("account-Ghost", 1));
    // The UUID <-> name maps still answer for a player gone off line.
    ASSERT_NE(nullptr, mPlayers.getNameByUUID(uuid.c_str()));
    EXPECT_STREQ("Ghost", mPlayers.getNameByUUID(uuid.c_str()));
    EXPECT_EQ(uuid, mPlayers.getUUIDByName("Ghost"));
    EXPECT_EQ(nullptr, mPlayers.getNameByUUID("never-seen"));
    // The account's place for that server is free again.
    EXPECT_GE(mPlayers.addBlankPlayer(1, "uuid-again", "account-Ghost", "Ghost"), 0);
}

TEST_F(Registry, DuplicatesAreRefusedBeforeASlotIsTaken) {
    ASSERT_GE(mPlayers.addBlankPlayer(1, "u-1", "acc", "Anna"), 0);
    ASSERT_GE(mPlayers.addBlankPlayer(2, "u-2", "acc", "Bert"), 0) << "another server id";
    struct Case {
        const char* mName;
        Engine::Int32 mServerID;
        const char* mUUID;
        const char* mAccount;
        const char* mPlayerName;
    };
    // Each row collides with a live player in one respect only, so a refusal points to one rule.
    // The last row matches Bert's account and server; the same account on server 3 would be no
    // conflict.
    const Case refused[] = {
        {"same uuid", 3, "u-1", "other", "Carl"},
        {"same name", 3, "u-3", "other", "Anna"},
        {"same account and server id", 2, "u-3", "acc", "Carl"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.mName);
        const Engine::Int32 used = mPlayers.getUsed();
        EXPECT_EQ(-1, mPlayers.addBlankPlayer(c.mServerID, c.mUUID, c.mAccount, c.mPlayerName));
        // An unchanged count shows that the refusal leaves no half-made player behind.
        EXPECT_EQ(used, mPlayers.getUsed());
    }
    EXPECT_EQ(2, mPlayers.getPlayerByAccount("acc", 2)->getOldServerID());
}

TEST_F(Registry, NameHashTakesBytesAsSigned) {
    EXPECT_EQ(0u, PlayerSet::hash(""));
    // One-at-a-time over the byte 0xE9 read as -23.
    auto oneAtATime = [](const std::vector<Engine::Int32>& bytes) {
        // Unsigned arithmetic lets the sums wrap modulo 2^32. The cast turns -23 into 4294967273,
        // where an unsigned byte would add 233.
        Engine::UInt32 h = 0;
        for (Engine::Int32 c : bytes) {
            h += static_cast<Engine::UInt32>(c);
            h += h << 10;
            h ^= h >> 6;
        }
        h += h << 3;
        h ^= h >> 11;
        h += h << 15;
        return h;
    };
    EXPECT_EQ(oneAtATime({'A', -23}), PlayerSet::hash("A\xE9"));
    // The unsigned reading gives another value, so switching the byte type would change the hash
    // of names with non-ASCII letters.
    EXPECT_NE(oneAtATime({'A', 0xE9}), PlayerSet::hash("A\xE9"));

    Player* player = makePlayer("Zo\xC3\xAB", 1);
    EXPECT_EQ(PlayerSet::hash("Zo\xC3\xAB"), player->getHash());
    Role* role = makeRole(player, 1, 1);
    EXPECT_EQ(player->getHash(), role->getHash());
}

TEST_F(Registry, NewCharacterHasItsFirstTwoRolesAndBag) {
    Player* player = mPlayers.getPlayer(mPlayers.addPlayer(7, "acct", "Newbie"));
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(1, player->getLevel());
    EXPECT_EQ(7, player->getOldServerID());
    EXPECT_EQ(120, player->getVitality());
    EXPECT_EQ(50, player->getVigor());
    EXPECT_EQ(200, player->getEnergy());
    EXPECT_FALSE(player->isBagLocked(0));
    EXPECT_FALSE(player->isBagLocked(199));
    // A starting size of 200 opens slots 0 to 199, which makes 200 the first locked one.
    EXPECT_TRUE(player->isBagLocked(200));
    EXPECT_EQ(player->getHash(), PlayerSet::hash("Newbie"));

    std::vector<Engine::Int32> roles;
    player->getRoleList(roles);
    ASSERT_EQ(2u, roles.size());
    // Role template ids are job * 1000 + level, so jobs 1 and 2 at level 1 give 1001 and 2001.
    EXPECT_EQ(1001, mRoles.getRole(roles[0])->getID());
    EXPECT_EQ(2001, mRoles.getRole(roles[1])->getID());
    EXPECT_EQ(roles[0], player->getCurRole()) << "the job-1 role is current";
    // Both weapons were made and are worn by their roles.
    EXPECT_TRUE(bagIDs(player).empty());
    EXPECT_EQ(std::vector<Engine::Int32>{11011011}, wornIDs(mRoles.getRole(roles[0])));
    EXPECT_EQ(std::vector<Engine::Int32>{11012011}, wornIDs(mRoles.getRole(roles[1])));
}

TEST_F(Registry, StartingEquipmentByJob) {
    struct Case {
        Engine::Int32 mJob;
        std::vector<Engine::Int32> mItems;
    };
    const Case cases[] = {
        {1, {11011011}},
        {2, {11012011}},
        {3, {11013011, 22013011, 22023011, 22033011, 22043011, 22053011, 22063011}},
        {4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mJob);
        // Each job gets a fresh player, so items and roles of an earlier case cannot affect the
        // bag or the equipment checked here.
        Player* player = makePlayer("Job" + std::to_string(c.mJob), 5);
        const Engine::Int32 roleIndex = mPlayers.createRoleToPlayer(player->getIndex(), c.mJob);
        ASSERT_GE(roleIndex, 0);
        EXPECT_EQ(c.mJob * 1000 + 5, mRoles.getRole(roleIndex)->getID());
        Role* role = mRoles.getRole(roleIndex);
        EXPECT_EQ(c.mItems, wornIDs(role));
        EXPECT_TRUE(bagIDs(player).empty());
        for (Engine::Int32 position = 0; position < Role::EP_Count; ++position) {
            const Item* item = role->getEquipment(position);
            if (item == nullptr) continue;
            // The leading digit of the eight-digit id is the item type: 11013011 / 10000000 = 1
            // and 22013011 / 10000000 = 2.
            EXPECT_EQ(item->getID() / 10000000, item->getItemType());
            EXPECT_EQ(Item::S_InRole, item->getStatus());
            EXPECT_STREQ(player->getUUID(), item->getPlayerUUID());
            EXPECT_STREQ(role->getUUID(), item->getRoleUUID());
        }
    }
}

TEST_F(Registry, AttachFailuresGiveTheSlotBack) {
    Player* player = makePlayer("Twice", 1);
    ASSERT_GE(mPlayers.createRoleToPlayer(player->getIndex(), 3), 0);
    const Engine::Int32 rolesUsed = mRoles.getUsed();
    const Engine::Int32 itemsUsed = mItems.getUsed();
    // The player already has a role with template id 3001. The new role and whatever starting
    // items were made for it must go back, which is why both counts are compared.
    EXPECT_EQ(-1, mPlayers.createRoleToPlayer(player->getIndex(), 3)) << "same template id";
    EXPECT_EQ(rolesUsed, mRoles.getUsed());
    EXPECT_EQ(itemsUsed, mItems.getUsed());

    const Engine::Int32 petIndex = mPlayers.createPetToPlayer(player->getIndex(), 2);
    ASSERT_GE(petIndex, 0);
    EXPECT_EQ(2001, mPets.getPet(petIndex)->getID());
    EXPECT_TRUE(player->hasPet(petIndex));
    // A second pet of the same template is refused too, and the pool still holds just the first.
    EXPECT_EQ(-1, mPlayers.createPetToPlayer(player->getIndex(), 2));
    EXPECT_EQ(1, mPets.getUsed());
    // An index of -1 and one past the last slot are both refused without a player to attach to.
    EXPECT_EQ(-1, mPlayers.createRoleToPlayer(-1, 1));
    EXPECT_EQ(-1, mPlayers.createPetToPlayer(mPlayers.getTotal(), 1));
}

TEST_F(Registry, CreationWithoutAnyRoleReleasesThePlayer) {
    while (mRoles.getUsed() < mRoles.getTotal()) bareRole(9001);
    // The role pool is now full of unowned roles, so neither starting role can be made. addPlayer
    // must then undo the player it had begun, name lookup included, and leave no items.
    const Engine::Int32 used = mPlayers.getUsed();
    EXPECT_EQ(-1, mPlayers.addPlayer(1, "acct", "Heroless"));
    EXPECT_EQ(used, mPlayers.getUsed());
    EXPECT_EQ(nullptr, mPlayers.getPlayerByName("Heroless"));
    EXPECT_EQ(0, mItems.getUsed());
}

}  // namespace
