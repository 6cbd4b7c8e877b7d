#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Projects/Worldhost/Character/RoleInfoWriter.h"
#include "support/Bytes.h"
#include "support/CharacterWorld.h"

namespace {

// Battle-point weights that make a job-1 role's battle point its life.
class RoleInfoRecord : public CharacterWorld {
protected:
    void SetUp() override {
        ASSERT_TRUE(mPower.loadConfig(
            writeTable("powercos.txt", "job\tl\ta\td\tc\tac\th\tdo", {"1\t100\t0\t0\t0\t0\t0\t0"})
                .c_str()));
    }

    // The record written at offset 3 of a buffer, as bytes.
    std::string build(Player* player, Role* role, bool flag = false) {
        std::vector<char> buffer(64 * 1024, 0);
        Engine::Int32 offset = 3;
        buildRoleInfo(player, role, buffer.data(), offset, flag);
        return std::string(buffer.data() + 3, buffer.data() + offset);
    }

    // The fixed part of a job-1 level-10 role with the given life and attack and nothing
    // else, up to the four counts.
    static Bytes header(Role* role, Engine::Int32 life, Engine::Int32 attack) {
        Bytes bytes;
        bytes.i32(role->getIndex()).i32(1010).i8(1).i32(10).i32(life).i32(attack);
        for (int i = 0; i < 9; ++i) bytes.i32(0);   // the other final values
        for (int i = 0; i < 13; ++i) bytes.i32(0);  // training, shared values and levels
        return bytes.i32(life);                     // battle point
    }
};

TEST_F(RoleInfoRecord, BareRoleIsTheHeaderAndTheSign) {
    Role* role = bareRole(1010);
    role->setJob(Role::J_Monk);
    role->setLevel(10);
    role->setLife(1234);
    role->setAttack(56);
    role->getBattlePoint(true);

    // The sign: MD5 of "1234" "0056" "0000" x 5 "1234".
    const std::string expected = header(role, 1234, 56)
                                     .i8(0)
                                     .i8(0)
                                     .i8(0)
                                     .i8(0)
                                     .i32(32)
                                     .raw("81463f1473f28871aa74ff9122a07581")
                                     .str();
    const std::string record = build(nullptr, role);
    EXPECT_EQ(121u + 32u, record.size());
    EXPECT_EQ(expected, record);
}

TEST_F(RoleInfoRecord, SkillsTalentsCasketsStonesAndEquipmentFollowInOrder) {
    Player* player = makePlayer("Dressed", 30);
    Role* role = makeRole(player, 1, 10);
    for (const auto& skill : Role::SkillMap(role->getAllSkill())) role->delSkill(skill.first);
    role->addSkill(101021, 1);
    role->addSkill(101011, 3);
    for (const auto& talent : Role::TalentMap(role->getAllTalent()))
        role->removeTalent(talent.first);
    role->addTalent(2010201, Role::TS_UnUse);
    role->addTalent(2010101, Role::TS_Use);
    role->setLife(900);
    role->setAttack(80);

    // Attributes outside the seven basic ones leave the final values alone.
    Item* weapon = giveItem(player, Item::IMT_Weapon, Item::IST_HandWeapon, 1001);
    weapon->setQuality(3);
    weapon->setItemAttribute({{9, {100, 10, 95}}});
    ASSERT_EQ(Err_Ok, role->setEquipment(weapon));
    role->invokeStone(Role::EP_Weapon, 0);
    role->invokeStone(Role::EP_Weapon, 2);
    Item* stone = giveItem(player, Item::IMT_Stone, Item::IST_Stone_COMM, 7001);
    stone->setAvailableTime(77);
    stone->setItemAttribute({{8, {50, 0, 0}}});
    ASSERT_EQ(Err_Ok, role->setStone(stone, Role::EP_Weapon, 0));
    role->getBattlePoint(true);

    Bytes bytes = header(role, 900, 80);
    bytes.i8(2).i8(2).i8(8).i8(1).i32(32);
    bytes.i32(101011).i32(3).i32(101021).i32(1);
    bytes.i32(2010101).i32(1).i32(2010201).i32(0);
    // Weapon casket: slot 0 open with its stone, slot 2 open and empty.
    bytes.i32(0).i32(1).i32(1).i8(4);
    bytes.i8(1).i8(0).i8(1);
    bytes.i8(0).i32(stone->getIndex()).i32(7).i32(7001).i32(0).i32(0).i32(0).i32(0).i32(77);
    bytes.i16(1).i16(0).i8(1).i8(8).i32(50).i32(0).i32(0);
    bytes.i8(0).i8(1).i8(0).i8(1).i8(2).i8(0).i8(0).i8(3).i8(0);
    for (Engine::Int32 position = 1; position < Role::EP_Count; ++position) {
        bytes.i32(position).i32(1).i32(1).i8(4);
        for (Engine::Int32 slot = 0; slot < Role::kStoneSlots; ++slot) bytes.i8(0).i8(slot).i8(0);
    }
    bytes.i8(0).i32(weapon->getIndex()).i32(1).i32(1001).i32(3).i32(0).i32(0).i32(0).i32(0);
    bytes.i16(1).i16(0).i8(1).i8(9).i32(100).i32(10).i32(95);
    // The sign: MD5 of "0900" "0080" "0000" x 5 "0900".
    bytes.raw("77cf27f1797c3bc9ed32544512df4dbf");
    EXPECT_EQ(bytes.str(), build(player, role));

    // With the flag an owned talent that is not equipped reads as not invoked.
    const std::string flagged = build(player, role, true);
    const size_t talents = 121 + 2 * 8;
    Bytes expectedTalents;
    expectedTalents.i32(2010101).i32(1).i32(2010201).i32(-1);
    EXPECT_EQ(expectedTalents.str(), flagged.substr(talents, 16));
}

}  // namespace
