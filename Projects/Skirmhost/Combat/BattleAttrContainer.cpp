/*
 * Stores a set of typed attributes and works out hit, critical and damage results between an
 * attacker's set and a defender's. Physical skill damage runs through the common attack formula,
 * which makes the critical check itself, and then through the skill scaling. The hit check is
 * separate, so a caller makes it on its own. Checks and damage spread take draws from
 * BattleRandom, so the order of calls affects the results of a seeded sequence.
 */
#include "Projects/Skirmhost/Combat/BattleAttrContainer.h"

#include <cstdint>

#include "Projects/Skirmhost/Combat/BattleRandom.h"
#include "Projects/Skirmhost/Combat/BattleSystemConfig.h"
#include "Projects/Skirmhost/Map/SaturatingCast.h"

namespace {

// Draws of the hit and critical checks are in 0..kRollRange-1, compared with a chance
// scaled to the same range.
const Engine::Int32 kRollRange = 10000;
const float kPercentToRoll = 100.0f;
// The critical check's spread: the sum of critical and endure is weighed 3.5 times.
const double kCriticalSpread = 3.5;
const float kPercent = 100.0f;
// Weights of the level-based chance helpers.
const std::int64_t kHitChanceBase = 4750;
const std::int64_t kHitChanceLevelWeight = 10;
const std::int64_t kDodgeChanceLevelWeight = 10;
const std::int64_t kCriticalChanceBase = 150;
const std::int64_t kCriticalResistLevelWeight = 2;
const std::int64_t kChanceScale = 2;

// The fallback of 0 switches features off: no dodge term, no criticals, no critical bonus and no
// damage spread.
float tuning(float (BattleSystemConfig::*getter)() const) {
    const BattleSystemConfig* config = BattleSystemConfig::getInstance();
    return config != nullptr ? (config->*getter)() : 0.0f;
}

}  // namespace

BattleAttrContainer::BattleAttrContainer() {
    for (Engine::Int32 i = 0; i < BattleAttribute::T_Count; ++i) {
        // Each slot needs its own type, because setValue picks the cap by type and a default
        // attribute is T_MaxHP.
        mAttrs[i] = BattleAttribute(static_cast<BattleAttribute::Type>(i), 0);
    }
    mAttrs[BattleAttribute::T_Level].setValue(1);
}

BattleAttribute* BattleAttrContainer::getAttr(Engine::Int32 type) {
    if (type < 0 || type >= BattleAttribute::T_Count) {
        return nullptr;
    }
    return &mAttrs[type];
}

const BattleAttribute* BattleAttrContainer::getAttr(Engine::Int32 type) const {
    if (type < 0 || type >= BattleAttribute::T_Count) {
        return nullptr;
    }
    return &mAttrs[type];
}

// The chance is hit / (dodge term + hit). A hit of 300 against a term of 100 gives 0.75, so draws
// up to 7500 hit.
bool BattleAttrContainer::checkCanHit(const BattleAttrContainer& other) const {
    const Engine::Int32 hit = value(BattleAttribute::T_Hit);
    // Leaving here also avoids 0 / 0 when the dodge term is 0 as well.
    if (hit == 0) {
        return false;
    }
    const float denominator = tuning(&BattleSystemConfig::getDodgeDenominator);
    // Without a denominator the defender's dodge cannot be weighed: the term is dropped
    // rather than divided by zero.
    const float dodge =
        denominator != 0.0f
            ? static_cast<float>(other.value(BattleAttribute::T_Dodge)) / denominator
            : 0.0f;
    const float q = static_cast<float>(hit) / (dodge + static_cast<float>(hit));
    // A negative dodge term can push the quotient above 1, as 100 / (100 - 20) = 1.25; such a hit
    // takes no draw.
    if (q > 1.0f) {
        return true;
    }
    const Engine::Int32 r = BattleRandom::draw(kRollRange);
    return q * static_cast<float>(kRollRange) >= static_cast<float>(r);
}

bool BattleAttrContainer::checkCritical(const BattleAttrContainer& other) const {
    // 64-bit sums: attributes have no lower bound, so two negative values could overflow.
    const std::int64_t critical = value(BattleAttribute::T_Critical);
    const std::int64_t endure = other.value(BattleAttribute::T_Endure);
    const float spread =
        static_cast<float>(static_cast<double>(critical + endure) * kCriticalSpread);
    const float percentMax = tuning(&BattleSystemConfig::getCriticalPercentMax);
    float p = percentMax;
    if (spread > 0.0f) {
        // Critical 900 against endure 100 gives 800 / 3500, about 22.9 percent, before the cap.
        // With a positive spread, endure at or above critical gives no chance at all.
        p = static_cast<float>(critical - endure) / spread * kPercent;
    }
    if (p > percentMax) {
        p = percentMax;
    }
    const Engine::Int32 r = BattleRandom::draw(kRollRange);
    // The comparison is strict, so a chance of 0 fails even on a draw of 0.
    return p * kPercentToRoll > static_cast<float>(r);
}

Engine::Int32 BattleAttrContainer::computeCommonAttackDamage(const BattleAttrContainer& other,
                                                             bool& critical) const {
    Engine::Int32 damage = value(BattleAttribute::T_Damage);
    if (damage == 0) {
        return 0;
    }
    // The critical draw comes before the spread draw; swapping them would change the results of a
    // given random sequence.
    critical = checkCritical(other);
    Engine::Int32 armor = other.value(BattleAttribute::T_Armor);
    if (armor < 0) {
        armor = 0;
    }
    if (damage < 1) {
        damage = 1;
    }
    const float d0 = static_cast<float>(damage);
    // Armor reduces damage by proportion and never to zero: 100 damage becomes 50 against 100
    // armor and 25 against 300. Damage of at least 1 and armor of at least 0 keep the divisor
    // positive.
    float d = d0 * d0 / (d0 + static_cast<float>(armor));
    if (critical) {
        // The tuning value is a bonus on top of the full hit, so 0.5 means 1.5 times the damage.
        d = d * (tuning(&BattleSystemConfig::getCriticalHitDenominator) + 1.0f);
    }
    if (d < 1.0f) {
        d = 1.0f;
    } else {
        const float percentMin = tuning(&BattleSystemConfig::getDamageValueRandomPercentMin);
        const float percentMax = tuning(&BattleSystemConfig::getDamageValueRandomPercentMax);
        const Engine::Int32 span = truncateToInt32(percentMax - percentMin);
        // A table without a span (maximum not above minimum) gives the minimum percent.
        Engine::Int32 percent = truncateToInt32(percentMin);
        if (span >= 1) {
            const Engine::Int32 r = BattleRandom::draw(span);
            // The maximum itself is not reached: with bounds -5 and 5 the span is 10, the draw 0
            // to 9 and the percent -5 to 4.
            percent = truncateToInt32(percentMin + static_cast<float>(r));
        }
        d = (static_cast<float>(percent) / kPercent + 1.0f) * d;
    }
    return truncateToInt32(d);
}

Engine::Int32 BattleAttrContainer::computeSkillDamage(Engine::Int32 skillDamage, float percent,
                                                      Engine::Int32 damageExtra) const {
    // `percent` is a plain factor here: 200 at 1.5 gives 300, and an extra of 25 makes 325. The
    // 64-bit sum is clamped afterwards, so a large extra cannot overflow.
    const std::int64_t scaled = truncateToInt32(static_cast<float>(skillDamage) * percent);
    const Engine::Int32 result = clampToInt32(scaled + damageExtra);
    return result <= 0 ? 1 : result;
}

Engine::Int32 BattleAttrContainer::computeSkillPhyDamage(const BattleAttrContainer& other,
                                                         float percent, Engine::Int32 damageExtra,
                                                         bool& critical) const {
    // An attacker without damage gives 0 here, so the result is `damageExtra` alone, raised to 1
    // if lower.
    const Engine::Int32 common = computeCommonAttackDamage(other, critical);
    return computeSkillDamage(common, percent, damageExtra);
}

// The chance helpers run in 64 bits and clamp: attributes have no lower bound.
Engine::Int32 BattleAttrContainer::getChanceToHit() const {
    const std::int64_t hit = value(BattleAttribute::T_Hit);
    const std::int64_t level = value(BattleAttribute::T_Level);
    // Hit 600 at level 60 gives (600 - 600 + 4750) * 2 = 9500. Only the Int32 range bounds the
    // result.
    return clampToInt32((hit - kHitChanceLevelWeight * level + kHitChanceBase) * kChanceScale);
}

Engine::Int32 BattleAttrContainer::getChanceToDodge() const {
    const std::int64_t level = value(BattleAttribute::T_Level);
    return clampToInt32(kDodgeChanceLevelWeight * level + value(BattleAttribute::T_Dodge));
}

Engine::Int32 BattleAttrContainer::getChanceToCritical() const {
    const std::int64_t level = value(BattleAttribute::T_Level);
    // Level 20 with critical 130 gives (20 + 130 + 150) * 2 = 600.
    return clampToInt32((level + value(BattleAttribute::T_Critical) + kCriticalChanceBase) *
                        kChanceScale);
}

Engine::Int32 BattleAttrContainer::getChangeToCriticalResistChance() const {
    const std::int64_t level = value(BattleAttribute::T_Level);
    // Level counts double and there is no final scaling: level 20 with endure 60 gives 100.
    return clampToInt32(kCriticalResistLevelWeight * level + value(BattleAttribute::T_Endure));
}
