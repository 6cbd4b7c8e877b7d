/*
 * Checks how a player owns pets, places them in four battle slots and sums a battle point from
 * roles and slotted pets. The fixture sets weights under which a role's life and a pet's template
 * value go into the total unchanged, so expected totals can be added up by hand. Pets are created
 * in the shared PetSet first and then handed to the player by index, so ownership and existence
 * are separate. A pet must be owned before it is equipped, and only equipping makes it count in
 * the total.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/support/PetTemplates.h"
#include "support/CharacterWorld.h"

namespace {

// A player with pets, and battle-point weights that make a role's battle point its life.
class RolesPets : public CharacterWorld {
protected:
    void SetUp() override {
        ASSERT_TRUE(mPets.initPets(kPoolSize));
        // The weights are percentages: 100 on life and 0 on everything else turns a life of 300
        // into 300 battle points. Jobs 1 to 3 each need their row, as roles of all three are used.
        ASSERT_TRUE(
            mPower.loadConfig(writeTable("powercos.txt", "job\tl\ta\td\tc\tac\th\tdo",
                                         {"1\t100\t0\t0\t0\t0\t0\t0", "2\t100\t0\t0\t0\t0\t0\t0",
                                          "3\t100\t0\t0\t0\t0\t0\t0"})
                                  .c_str()));
        mPlayer = makePlayer("Keeper", 30);
    }

    // A pet of a template whose Life (weighted 1:1 for every pet) is the battle point.
    Pet* givePet(Engine::Int32 templateID, Engine::Int32 battlePoint) {
        addPetTemplate(mPetTemplates, templateID, battlePoint);
        Pet* pet = mPets.getPet(mPets.addPet(templateID, nullptr));
        EXPECT_NE(nullptr, pet);
        // The helper returns a value, so a fatal assertion cannot be used; a null pet is reported
        // and then handed back without being dereferenced.
        if (pet == nullptr) return nullptr;
        EXPECT_TRUE(mPlayer->addPet(pet->getIndex()));
        return pet;
    }

    Role* roleWithLife(Engine::Int32 job, Engine::Int32 life) {
        Role* role = makeRole(mPlayer, job, 30);
        if (role != nullptr) role->setLife(life);
        return role;
    }

    // Empty slots are left out, so the list holds only the pets in slots and its size is the
    // number of filled slots.
    std::vector<Engine::Int32> slots() const {
        std::vector<Engine::Int32> list;
        mPlayer->getEquipPetList(list);
        return list;
    }

    PetTemplateSet mPetTemplates;
    PetSet mPets;
    Player* mPlayer = nullptr;
};

TEST_F(RolesPets, PetsAreKeyedThreeWaysOnePerTemplate) {
    Pet* third = givePet(3001, 0);
    Pet* first = givePet(1001, 0);
    // The second pet of template 1001 is made directly in the set, because givePet expects the
    // player to accept it and this one must be refused.
    Pet* twin = mPets.getPet(mPets.addPet(1001, nullptr));
    EXPECT_FALSE(mPlayer->addPet(twin->getIndex()));
    EXPECT_FALSE(mPlayer->hasPet(twin->getIndex()));
    // A refused pet must not be marked with the player as owner, while an accepted one takes over
    // the player's UUID and hash, as checked further down.
    EXPECT_STREQ("", twin->getPlayerUUID());
    EXPECT_FALSE(mPlayer->addPet(-1));

    std::vector<Engine::Int32> list;
    mPlayer->getPetList(list);
    // The list puts template 1001 ahead of 3001 although 3001 was given first.
    EXPECT_EQ((std::vector<Engine::Int32>{first->getIndex(), third->getIndex()}), list);
    EXPECT_TRUE(mPlayer->hasPet(third->getIndex()));
    EXPECT_TRUE(mPlayer->hasPetByID(1001));
    EXPECT_FALSE(mPlayer->hasPetByID(2001));
    EXPECT_EQ(third->getIndex(), mPlayer->getPetByID(3001));
    EXPECT_EQ(-1, mPlayer->getPetByID(2001));
    EXPECT_EQ(first->getIndex(), mPlayer->getPetByUUID(first->getUUID()));
    EXPECT_EQ(-1, mPlayer->getPetByUUID(twin->getUUID()));
    EXPECT_TRUE(mPlayer->hasPetByUUID(third->getUUID()));
    // The job follows from the template: 3001 counts for job 3, and no owned pet belongs to job 2.
    EXPECT_TRUE(mPlayer->hasPetByJob(3));
    EXPECT_FALSE(mPlayer->hasPetByJob(2));
    EXPECT_STREQ(mPlayer->getUUID(), first->getPlayerUUID());
    EXPECT_EQ(mPlayer->getHash(), first->getHash());

    // Clearing releases the owned pets only.
    mPlayers.removePlayer(mPlayer->getIndex());
    // Two owned pets go back to the set with the player, and the unowned twin is the one still in
    // use.
    EXPECT_EQ(1, mPets.getUsed());
    EXPECT_NE(nullptr, mPets.getPet(twin->getIndex()));
}

TEST_F(RolesPets, BattleSlots) {
    Pet* pet = givePet(1001, 0);
    Pet* other = givePet(2001, 0);

    struct Refused {
        const char* mName;
        Engine::Int32 mIndex;
        Engine::Int32 mOrder;
    };
    const Refused refused[] = {{"slot 0", pet->getIndex(), 0},
                               {"slot 5", pet->getIndex(), 5},
                               {"slot -1", pet->getIndex(), -1}};
    // These refusals run before any successful equip, because the order of -1 marks a pet that was
    // never placed. A pet that has left a slot reads 0 instead.
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.mName);
        EXPECT_FALSE(mPlayer->equipPet(c.mIndex, c.mOrder));
        EXPECT_EQ(-1, pet->getOrder()) << "a new pet was never in a slot";
        EXPECT_TRUE(slots().empty());
    }

    ASSERT_TRUE(mPlayer->equipPet(pet->getIndex(), 1));
    EXPECT_EQ(1, pet->getOrder());
    // Moving to slot 2 leaves slot 1 empty.
    ASSERT_TRUE(mPlayer->equipPet(pet->getIndex(), 2));
    EXPECT_EQ(2, pet->getOrder());
    EXPECT_EQ(std::vector<Engine::Int32>{pet->getIndex()}, slots());
    EXPECT_FALSE(mPlayer->unequipPet(1)) << "slot 1 is empty";

    // Another pet into slot 2 pushes the first one out of the slots.
    ASSERT_TRUE(mPlayer->equipPet(other->getIndex(), 4));
    ASSERT_TRUE(mPlayer->equipPet(other->getIndex(), 2));
    EXPECT_EQ(0, pet->getOrder());
    EXPECT_EQ(2, other->getOrder());
    EXPECT_EQ(std::vector<Engine::Int32>{other->getIndex()}, slots());

    // An index that does not resolve empties the requested slot and fails.
    EXPECT_FALSE(mPlayer->equipPet(kPoolSize + 5, 2));
    EXPECT_EQ(0, other->getOrder());
    EXPECT_TRUE(slots().empty());

    // Slot order, whatever the order of equipping.
    ASSERT_TRUE(mPlayer->equipPet(other->getIndex(), 3));
    ASSERT_TRUE(mPlayer->equipPet(pet->getIndex(), 1));
    EXPECT_EQ((std::vector<Engine::Int32>{pet->getIndex(), other->getIndex()}), slots());
    EXPECT_TRUE(mPlayer->unequipPet(3));
    EXPECT_EQ(0, other->getOrder());
    // Slot 5 is out of range and fails in the same way as an empty slot.
    EXPECT_FALSE(mPlayer->unequipPet(5));
}

TEST_F(RolesPets, BattlePointCountsRolesAndSlottedPetsOnly) {
    roleWithLife(1, 300);
    roleWithLife(2, 500);
    Pet* slotted = givePet(1001, 70);
    // This pet is owned but never equipped; its 9000 would stand out at once if ownership alone
    // counted.
    givePet(2001, 9000);
    ASSERT_TRUE(mPlayer->equipPet(slotted->getIndex(), 3));

    // 300 + 500 + 70 makes 870. The pet sits in slot 3 with slots 1 and 2 empty, so gaps do not
    // end the sum.
    EXPECT_EQ(870, mPlayer->getBattlePoint(true));
    EXPECT_EQ(2, mPlayer->getTopRole());

    // Without recomputing, the roles answer from their caches.
    Role* first = mRoles.getRole(mPlayer->getRoleByID(1030));
    first->setLife(1000);
    EXPECT_EQ(870, mPlayer->getBattlePoint(false));
    // Recomputing picks up the new life: 1000 + 500 + 70 makes 1570, and job 1 overtakes job 2 as
    // the top role.
    EXPECT_EQ(1570, mPlayer->getBattlePoint(true));
    EXPECT_EQ(1, mPlayer->getTopRole());
}

TEST_F(RolesPets, TopRoleOfEqualRolesIsTheHigherTemplate) {
    roleWithLife(3, 400);
    roleWithLife(1, 400);
    // Both roles have 400 points, so the tie falls to template 3030 over 1030. The result is the
    // job number, not a role index.
    EXPECT_EQ(3, mPlayer->getTopRole());
    EXPECT_EQ(800, mPlayer->getBattlePoint(false));
}

TEST_F(RolesPets, TopRoleOfAPlayerWithoutRolesIsZero) {
    Pet* pet = givePet(1001, 40);
    ASSERT_TRUE(mPlayer->equipPet(pet->getIndex(), 1));
    // Zero is no job of any role, so it can stand for having none; the slotted pet adds its 40 to
    // the total but is not considered as a top role.
    EXPECT_EQ(0, mPlayer->getTopRole());
    EXPECT_EQ(40, mPlayer->getBattlePoint(false));
}

TEST_F(RolesPets, TotalSaturatesInsteadOfWrapping) {
    // The sum of 4000000000 does not fit a signed 32-bit integer and would wrap to -294967296; the
    // total is held at the largest value instead.
    roleWithLife(1, 2000000000);
    roleWithLife(2, 2000000000);
    EXPECT_EQ(2147483647, mPlayer->getBattlePoint(true));
}

}  // namespace
