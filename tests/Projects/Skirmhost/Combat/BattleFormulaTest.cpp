/*
 * Checks the battle formulas of an attribute container and the tuning table they read. A fixture
 * test writes a small table to a scratch directory, loads it, sets a few attributes on attacker
 * and defender, and scripts the random draws the formula will take. The expected results pin the
 * arithmetic, while the number of draws taken or left pins where a formula returns early. Tuning
 * comes before the call, because the formulas receive no config argument. The config tests at the
 * end do without the fixture and pin row order, out-of-range indexes, and what short or missing
 * files do.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "Projects/Skirmhost/Combat/BattleAttrContainer.h"
#include "Projects/Skirmhost/Combat/BattleSystemConfig.h"
#include "Projects/Skirmhost/support/ScriptedRandom.h"
#include "support/ScratchDir.h"

namespace {

const Engine::Int32 kInt32Max = std::numeric_limits<Engine::Int32>::max();

// Rows of the tuning table used by the formulas.
enum {
    // Zero-based positions below the header line. LoadsEveryRowInOrder checks rows 10 to 14
    // against the config's getters, so a row inserted before them means changing both places.
    kRowPercentMin = 10,
    kRowPercentMax = 11,
    kRowDodge = 12,
    kRowCritMax = 13,
    kRowCritDen = 14
};

// A tuning table as the file holds it: header, then one "label<TAB>value" row per setting.
std::string configText(const std::map<int, std::string>& values, int rows = 26) {
    std::string text = "Name\tValue\n";
    // A row without an entry is still written, with an empty value, so that the rows after it keep
    // their position. Entries at or above the row count are dropped, which is how a short table is
    // made.
    for (int row = 0; row < rows; ++row) {
        auto it = values.find(row);
        text += "row" + std::to_string(row) + "\t" + (it != values.end() ? it->second : "") + "\n";
    }
    return text;
}

class BattleFormulaTest : public ::testing::Test {
protected:
    // Loads a tuning table in which only the given rows have values.
    void tune(const std::map<int, std::string>& values) {
        const std::string path = mDir.write("battleConfig.txt", configText(values));
        // The ASSERT ends tune, not the test that called it, so after a failed load the caller's
        // own checks still run and report too.
        ASSERT_TRUE(mConfig.loadConfig(path.c_str()));
    }
    static void set(BattleAttrContainer& attrs, BattleAttribute::Type type, Engine::Int32 value) {
        attrs.getAttr(type)->setValue(value);
    }

    ScratchDir mDir;
    // Constructing a config makes it the one getInstance returns, as LoadsEveryRowInOrder checks.
    // The formulas are called without a config, so the fixture has to hold one for as long as a
    // test runs.
    BattleSystemConfig mConfig;
    BattleAttrContainer mAttacker;
    BattleAttrContainer mDefender;
};

TEST_F(BattleFormulaTest, NewContainerAndCaps) {
    for (int type = 0; type < BattleAttribute::T_Count; ++type) {
        SCOPED_TRACE(type);
        ASSERT_NE(mAttacker.getAttr(type), nullptr);
        EXPECT_EQ(mAttacker.getAttr(type)->getType(), type);
        EXPECT_EQ(mAttacker.getAttr(type)->getValue(), type == BattleAttribute::T_Level ? 1 : 0);
    }
    EXPECT_EQ(mAttacker.getAttr(-1), nullptr);
    EXPECT_EQ(mAttacker.getAttr(BattleAttribute::T_Count), nullptr);

    // setValue limits a value from above by a maximum that depends on the type: 2000 becomes 999
    // for the level, while a hit value of 9999999 sits exactly on its limit and stays. Armor shows
    // that a negative value is stored as it is.
    struct Case {
        BattleAttribute::Type type;
        Engine::Int32 set;
        Engine::Int32 stored;
    } const cases[] = {
        {BattleAttribute::T_MassFactor, 5, 1},
        {BattleAttribute::T_Level, 2000, 999},
        {BattleAttribute::T_Armor, -50, -50},
        {BattleAttribute::T_MaxHP, kInt32Max, 999999999},
        {BattleAttribute::T_Critical, 10000000, 9999999},
        {BattleAttribute::T_Hit, 9999999, 9999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        set(mAttacker, c.type, c.set);
        EXPECT_EQ(mAttacker.getAttr(c.type)->getValue(), c.stored);
    }
    // The (type, value) constructor stores without the cap; copies keep every element.
    EXPECT_EQ(BattleAttribute(BattleAttribute::T_Level, 5000).getValue(), 5000);
    const BattleAttrContainer copy = mAttacker;
    EXPECT_EQ(copy.getAttr(BattleAttribute::T_Armor)->getValue(), -50);
    EXPECT_EQ(copy.getAttr(BattleAttribute::T_Level)->getValue(), 999);
}

TEST_F(BattleFormulaTest, HitCheckEdges) {
    // The cases fit q = hit / (hit + dodge / denominator), with a hit when the draw is at most q *
    // 10000. Hit 100 against dodge 200 and denominator 2 gives 100 / (100 + 100) = 0.5, so 5000
    // hits and 5001 misses. Dodge -50 gives 100 / 50 = 2, which needs no draw.
    struct Case {
        const char* name;
        const char* dodgeDenominator;
        Engine::Int32 hit;
        Engine::Int32 dodge;
        Engine::Int32 draw;  // -1: no draw expected
        bool hits;
    } const cases[] = {
        {"no hit value misses without a draw", "1", 0, 0, -1, false},
        {"no dodge: q is 1, highest draw still hits", "1", 10, 0, 9999, true},
        {"q 0.5 hits at 5000", "1", 100, 100, 5000, true},
        {"q 0.5 misses at 5001", "1", 100, 100, 5001, false},
        {"denominator halves the dodge", "2", 100, 200, 5000, true},
        {"denominator halves the dodge, just over", "2", 100, 200, 5001, false},
        {"q above 1 hits without a draw", "1", 100, -50, -1, true},
        {"denominator 0 drops the dodge term", "0", 100, 5000, 9999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tune({{kRowDodge, c.dodgeDenominator}});
        set(mAttacker, BattleAttribute::T_Hit, c.hit);
        set(mDefender, BattleAttribute::T_Dodge, c.dodge);
        // A fresh script per case makes taken() count this check alone. The count matters as much
        // as the result, since one extra draw would shift the numbers of whatever rolls next.
        ScriptedRandom draws;
        if (c.draw >= 0) draws.push(c.draw);
        EXPECT_EQ(mAttacker.checkCanHit(mDefender), c.hits);
        EXPECT_EQ(draws.taken(), c.draw >= 0 ? 1 : 0);
    }
}

TEST_F(BattleFormulaTest, CriticalCheckEdges) {
    // Unlike the hit check, the edge itself fails: a roll is critical when it lies strictly below
    // chance * 10000. A maximum of 25 percent gives 2500, so 2499 passes and 2500 does not. 100 /
    // 350 is about 0.28571, so 2857 lies below 2857.14 and 2858 above it.
    struct Case {
        const char* name;
        const char* percentMax;
        Engine::Int32 critical;
        Engine::Int32 endure;
        Engine::Int32 draw;
        bool isCritical;
    } const cases[] = {
        {"nothing on either side: the maximum, inside", "25", 0, 0, 2499, true},
        {"nothing on either side: the maximum, edge", "25", 0, 0, 2500, false},
        {"endure equals critical: never", "25", 100, 100, 0, false},
        {"endure above critical: never", "25", 100, 300, 0, false},
        {"chance above the maximum is capped", "25", 100, 0, 2500, false},
        {"100 / 350 of 100 percent, inside", "50", 100, 0, 2857, true},
        {"100 / 350 of 100 percent, edge", "50", 100, 0, 2858, false},
        {"the draw is reduced modulo 10000", "25", 0, 0, 12499, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tune({{kRowCritMax, c.percentMax}});
        set(mAttacker, BattleAttribute::T_Critical, c.critical);
        set(mDefender, BattleAttribute::T_Endure, c.endure);
        ScriptedRandom draws{c.draw};
        EXPECT_EQ(mAttacker.checkCritical(mDefender), c.isCritical);
        // One number is drawn even where endure rules a critical out, so the position of later
        // draws does not depend on the attributes.
        EXPECT_EQ(draws.taken(), 1);
    }
}

TEST_F(BattleFormulaTest, CommonAttackDamageIsUniformOverMinToMaxExclusive) {
    // The span is 5 - (-5) = 10 and the percent is -5 + r % 10, so r = 0 gives 95, r = 9 gives
    // 104, and +5 itself is not reached. A critical maximum of 0 keeps the first draw, 0, from
    // being critical.
    tune({{kRowPercentMin, "-5"}, {kRowPercentMax, "5"}, {kRowCritMax, "0"}});
    set(mAttacker, BattleAttribute::T_Damage, 100);
    for (Engine::Int32 r = 0; r < 10; ++r) {
        SCOPED_TRACE(r);
        ScriptedRandom draws{0, r};  // critical roll, then the damage percent
        bool critical = true;
        EXPECT_EQ(mAttacker.computeCommonAttackDamage(mDefender, critical), 95 + r);
        EXPECT_FALSE(critical);
        EXPECT_EQ(draws.taken(), 2);
    }
    // 10 % 10 is 0, so the draw 10 lands on the minimum again.
    ScriptedRandom wrapped{0, 10};
    bool critical = false;
    EXPECT_EQ(mAttacker.computeCommonAttackDamage(mDefender, critical), 95);
}

TEST_F(BattleFormulaTest, CommonAttackDamageCases) {
    // Critical and endure stay 0 here, so the chance is the maximum of 25 percent: a first draw of
    // 0 is critical and 9999 is not. Armor 100 gives 100 * 100 / (100 + 100) = 50. In the last
    // case 999999999 is doubled and then raised by 100 percent, about 4 billion, which ends at the
    // 32-bit limit instead of wrapping.
    struct Case {
        const char* name;
        const char* percentMin;
        const char* percentMax;
        Engine::Int32 damage;
        Engine::Int32 armor;
        std::initializer_list<Engine::Int32> draws;
        Engine::Int32 expected;
        bool critical;
    } const cases[] = {
        {"armor divides: 100 * 100 / 200, +0 percent", "-5", "5", 100, 100, {9999, 5}, 50, false},
        {"negative armor counts as none", "-5", "5", 100, -80, {9999, 5}, 100, false},
        {"critical doubles (denominator 1)", "-5", "5", 100, 0, {0, 5}, 200, true},
        {"below 1 becomes 1 without a percent draw", "-5", "5", 1, 100, {9999}, 1, false},
        {"negative damage counts as 1", "-5", "5", -30, 0, {9999, 9}, 1, false},
        // 0.05f + 1 is just below 1.05: single-precision arithmetic truncates to 104.
        {"no span: the minimum percent, no draw", "5", "5.5", 100, 0, {9999}, 104, false},
        {"reversed limits: the minimum percent, no draw", "10", "0", 100, 0, {9999}, 110, false},
        {"highest damage, critical, +100 percent saturates",
         "100",
         "101",
         999999999,
         0,
         {0, 0},
         kInt32Max,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tune({{kRowPercentMin, c.percentMin},
              {kRowPercentMax, c.percentMax},
              {kRowCritMax, "25"},
              {kRowCritDen, "1"}});
        set(mAttacker, BattleAttribute::T_Damage, c.damage);
        set(mDefender, BattleAttribute::T_Armor, c.armor);
        ScriptedRandom draws(c.draws);
        // Starts as the opposite of the expected flag, so the check fails if the method leaves it
        // unwritten.
        bool critical = !c.critical;
        EXPECT_EQ(mAttacker.computeCommonAttackDamage(mDefender, critical), c.expected);
        EXPECT_EQ(critical, c.critical);
        // An empty script proves that the expected draws were really used, for instance the damage
        // percent after the critical roll.
        EXPECT_EQ(draws.left(), 0u);
    }
}

TEST_F(BattleFormulaTest, NoDamageAttributeGivesZeroAndLeavesCriticalAlone) {
    // With a critical maximum of 100 percent a roll would come out critical, so an unchanged flag
    // together with no draws shows that the method returned before rolling.
    tune({{kRowPercentMin, "-5"}, {kRowPercentMax, "5"}, {kRowCritMax, "100"}});
    ScriptedRandom draws;
    for (bool before : {false, true}) {
        bool critical = before;
        EXPECT_EQ(mAttacker.computeCommonAttackDamage(mDefender, critical), 0);
        EXPECT_EQ(critical, before);
        critical = before;
        // The common attack yields 0 here, and the skill formula lifts 0 * 2 + 0 to its minimum of
        // 1.
        EXPECT_EQ(mAttacker.computeSkillPhyDamage(mDefender, 2.0f, 0, critical), 1);
        EXPECT_EQ(critical, before);
    }
    EXPECT_EQ(draws.taken(), 0);
}

TEST_F(BattleFormulaTest, SkillDamage) {
    // The product is truncated, the extra is added, and the sum is held between 1 and the 32-bit
    // maximum: 100 * 1.5 + 20 = 170, and 7 * 0.9 gives 6 - 7 = -1, raised to 1. A NaN product
    // counts as 0, so the extra 30 is what remains.
    struct Case {
        Engine::Int32 damage;
        float percent;
        Engine::Int32 extra;
        Engine::Int32 expected;
    } const cases[] = {
        {100, 1.5f, 20, 170},
        {10, -2.0f, 0, 1},
        {0, 1.0f, 0, 1},
        {3, 0.5f, 0, 1},  // 1.5 truncates to 1
        {7, 0.9f, -7, 1},
        {1000000000, 4.0f, 5, kInt32Max},
        {1000000000, -4.0f, -5, 1},
        {kInt32Max, 1.0f, kInt32Max, kInt32Max},
        {100, std::numeric_limits<float>::quiet_NaN(), 30, 30},
        {100, std::numeric_limits<float>::infinity(), 0, kInt32Max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.damage << " x " << c.percent << " + " << c.extra);
        EXPECT_EQ(mAttacker.computeSkillDamage(c.damage, c.percent, c.extra), c.expected);
    }
}

TEST_F(BattleFormulaTest, PhysicalSkillDamageScalesTheCommonAttack) {
    tune({{kRowPercentMin, "-5"}, {kRowPercentMax, "5"}, {kRowCritMax, "25"}, {kRowCritDen, "1"}});
    set(mAttacker, BattleAttribute::T_Damage, 100);
    ScriptedRandom draws{0, 9};  // critical, +4 percent: 208
    bool critical = false;
    // The common attack comes first, critical and percent included: 100 * 2 * 1.04 = 208. The
    // skill then applies its own factor and extra, 208 * 1.5 + 20 = 332.
    EXPECT_EQ(mAttacker.computeSkillPhyDamage(mDefender, 1.5f, 20, critical), 332);
    EXPECT_TRUE(critical);
}

TEST_F(BattleFormulaTest, ChanceHelpers) {
    set(mAttacker, BattleAttribute::T_Hit, 100);
    set(mAttacker, BattleAttribute::T_Dodge, 30);
    set(mAttacker, BattleAttribute::T_Critical, 50);
    set(mAttacker, BattleAttribute::T_Endure, 7);
    set(mAttacker, BattleAttribute::T_Level, 20);
    // The same 200 is subtracted from the hit value and added to the dodge value, giving 9300 and
    // 230. These helpers take no opponent and read this container alone.
    EXPECT_EQ(mAttacker.getChanceToHit(), (100 - 200 + 4750) * 2);
    EXPECT_EQ(mAttacker.getChanceToDodge(), 230);
    EXPECT_EQ(mAttacker.getChanceToCritical(), (20 + 50 + 150) * 2);
    EXPECT_EQ(mAttacker.getChangeToCriticalResistChance(), 47);
}

TEST(BattleSystemConfigTest, LoadsEveryRowInOrder) {
    ScratchDir dir;
    std::map<int, std::string> values;
    // A different value per row exposes two swapped rows, and a fraction of .5 is exact in a
    // float, so EXPECT_EQ is good enough. Rows 7 and 8 are replaced because they are read as a
    // flag and as a whole number.
    for (int row = 0; row < 26; ++row) values[row] = std::to_string(row) + ".5";
    values[7] = "1";
    values[8] = "5000";
    // Four rows more than the 26 settings, to show that a longer table still loads.
    const std::string path = dir.write("battleConfig.txt", configText(values, 30));
    BattleSystemConfig config;
    EXPECT_EQ(BattleSystemConfig::getInstance(), &config);
    ASSERT_TRUE(config.loadConfig(path.c_str()));
    for (int c = 0; c < BattleSystemConfig::AC_Count; ++c) {
        EXPECT_EQ(config.getActorMoveSpeed(c), c + 0.5f);
    }
    EXPECT_EQ(config.getPetOffensiveRange(), 4.5f);
    EXPECT_EQ(config.getPetDefensiveRange(), 5.5f);
    EXPECT_EQ(config.getPetTeleportRange(), 6.5f);
    EXPECT_TRUE(config.isPrecisionMove());
    EXPECT_EQ(config.getPvPHP(), 5000);
    EXPECT_EQ(config.getCriticalHitDamageFactor(), 9.5f);
    EXPECT_EQ(config.getDamageValueRandomPercentMin(), 10.5f);
    EXPECT_EQ(config.getDamageValueRandomPercentMax(), 11.5f);
    EXPECT_EQ(config.getDodgeDenominator(), 12.5f);
    EXPECT_EQ(config.getCriticalPercentMax(), 13.5f);
    EXPECT_EQ(config.getCriticalHitDenominator(), 14.5f);
    EXPECT_EQ(config.getCriticalHitAttackerCoff(), 15.5f);
    for (int i = 0; i < BattleSystemConfig::HRD_Count; ++i) {
        EXPECT_EQ(config.getHitResponseDistValue(i), 16 + i + 0.5f);
        EXPECT_EQ(config.getHitResponseSpeedValue(i), 21 + i + 0.5f);
    }
    for (int outside : {-1, 4}) EXPECT_EQ(config.getActorMoveSpeed(outside), 0.0f);
    for (int outside : {-1, 5}) {
        EXPECT_EQ(config.getHitResponseDistValue(outside), 0.0f);
        EXPECT_EQ(config.getHitResponseSpeedValue(outside), 0.0f);
    }
}

TEST(BattleSystemConfigTest, ShortTableLeavesLaterValuesZeroMissingFileChangesNothing) {
    ScratchDir dir;
    std::map<int, std::string> values;
    for (int row = 0; row < 26; ++row) values[row] = "3";
    BattleSystemConfig config;
    const std::string full = dir.write("full.txt", configText(values));
    ASSERT_TRUE(config.loadConfig(full.c_str()));
    // Loaded over the full table on purpose. Rows 0 to 9 keep 3, but row 10 and later must fall
    // back to 0 instead of keeping the 3 of the earlier load.
    const std::string shortTable = dir.write("short.txt", configText(values, 10));
    ASSERT_TRUE(config.loadConfig(shortTable.c_str()));
    EXPECT_EQ(config.getActorMoveSpeed(3), 3.0f);
    EXPECT_EQ(config.getCriticalHitDamageFactor(), 3.0f);
    EXPECT_EQ(config.getDamageValueRandomPercentMin(), 0.0f);
    EXPECT_EQ(config.getDodgeDenominator(), 0.0f);
    EXPECT_EQ(config.getCriticalPercentMax(), 0.0f);
    EXPECT_EQ(config.getHitResponseSpeedValue(4), 0.0f);

    ASSERT_TRUE(config.loadConfig(full.c_str()));
    // A file that cannot be opened is reported and leaves the loaded values alone, unlike a short
    // one. The flag row holds 3 here, so a value other than 1 counts as true as well.
    EXPECT_FALSE(config.loadConfig(dir.file("missing.txt").c_str()));
    EXPECT_EQ(config.getDodgeDenominator(), 3.0f);
    EXPECT_TRUE(config.isPrecisionMove());
}

TEST(BattleSystemConfigTest, SampleTableLoads) {
    const char* source = getenv("GS_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    BattleSystemConfig config;
    const std::string path =
        std::string(source) + "/sample/Skirmhost/settings/Battle/battleConfig.txt";
    ASSERT_TRUE(config.loadConfig(path.c_str()));
    for (int c = 0; c < BattleSystemConfig::AC_Count; ++c)
        EXPECT_GT(config.getActorMoveSpeed(c), 0.0f);
    // A span below 1 would turn the random percent off and use the minimum each time, as the "no
    // span" damage case shows. Likewise a dodge denominator of 0 would drop dodge from the hit
    // check.
    EXPECT_GE(config.getDamageValueRandomPercentMax() - config.getDamageValueRandomPercentMin(),
              1.0f);
    EXPECT_GT(config.getDodgeDenominator(), 0.0f);
}

}  // namespace
