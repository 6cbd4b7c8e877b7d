// Effect slots, stacking and world-server buffs of an actor.

#include <cstdio>
#include <iterator>
#include <vector>

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectManager.h"
#include "Projects/Skirmhost/Map/SaturatingCast.h"

using Engine::Int32;
using Engine::Int64;

namespace {
constexpr float kPercent = 0.01f;
// recalculateAttr overwrites these attributes from their base values; buffs leave the others
// alone.
const BattleAttribute::Type kBuffedAttributes[] = {
    BattleAttribute::T_MaxHP, BattleAttribute::T_Damage, BattleAttribute::T_Armor};
}  // namespace

// Promotion is tried first, then collision, and only then is the effect begun and stored. True can
// also mean a promotion or a finished instant effect, with no instance of `effect` in the list.
// False covers null, a dead actor, a collision that kept or refreshed a live instance, and a
// failed begin.
bool Actor::applyBattleEffect(BattleEffect* effect, BattleEffect::Duration durationType,
                              Int32 duration, Int32 skillID, Int32 skillLevel, Int32 casterIndex) {
    if (effect == nullptr || isDeath()) return false;
    if (stackWithAppliedEffectIfAny(effect, durationType, duration, skillID, skillLevel,
                                    casterIndex)) {
        return true;
    }
    if (durationType != BattleEffect::D_Instant &&
        !solveEffectCollisionWith(effect, durationType, duration, casterIndex)) {
        return false;
    }
    EffectInstance instance;
    BattleEffect::EffectDesc& d = instance.mDesc;
    d.mCasterIndex = casterIndex;
    // Only a temporary effect counts down from its duration; a permanent one starts at 0 and is
    // counted up by updateBattleEffects.
    d.mTimeLeft = durationType == BattleEffect::D_Temporary ? duration : 0;
    d.mTimeOrigin = d.mTimeLeft;
    d.mEffect = effect;
    d.mDurationType = durationType;
    d.mSlotIndex = static_cast<Int32>(mEffects.size());
    d.mSkillID = skillID;
    d.mSkillLevel = skillLevel;
    // The instance is still a local here, so a failed begin simply drops it, without a call to
    // endEffect.
    const bool ok = effect->beginEffect(this, d, d.mUserData);
    if (!ok) return false;
    if (durationType == BattleEffect::D_Instant) {
        effect->endEffect(this, d);
        return true;
    }
    // A begin that applied further effects has moved the end of the list.
    d.mSlotIndex = static_cast<Int32>(mEffects.size());
    mEffects.push_back(instance);
    return true;
}

// Replaces live members of the incoming effect's family by their next level. If a live effect has
// base 100 and next level 102, an incoming effect with ID or base 100 removes it and applies 102
// with the incoming duration, skill and caster. True makes applyBattleEffect stop, so the incoming
// effect itself is not added.
bool Actor::stackWithAppliedEffectIfAny(BattleEffect* effect, BattleEffect::Duration durationType,
                                        Int32 duration, Int32 skillID, Int32 skillLevel,
                                        Int32 casterIndex) {
    if (mCurApplyEffectDepth > 0) return false;
    const BattleEffect::Desc& incoming = effect->getDesc();
    BattleEffectManager* effects = BattleEffectManager::getInstance();
    bool promoted = false;
    std::vector<BattleEffect*> queued;
    for (EffectInstance& instance : mEffects) {
        if (instance.mRemoved) continue;
        const BattleEffect::Desc& live = instance.mDesc.mEffect->getDesc();
        const bool family = live.mBaseLevelEffectID == incoming.mID ||
                            live.mBaseLevelEffectID == incoming.mBaseLevelEffectID;
        if (!family || live.mNextLevelEffectID <= 0) continue;
        // The live effect's flag decides here, whereas solveEffectCollisionWith reads the flag of
        // the incoming one.
        if (live.mPromoteReqSameSource && instance.mDesc.mCasterIndex != casterIndex) continue;
        const Int32 next = live.mNextLevelEffectID;
        removeBattleEffect(instance.mDesc);
        ++mCurApplyEffectDepth;
        BattleEffect* nextEffect = effects != nullptr ? effects->getEffect(next) : nullptr;
        --mCurApplyEffectDepth;
        // Queued, because applying appends to mEffects and this loop would then walk over the new
        // level too.
        if (nextEffect != nullptr) queued.push_back(nextEffect);
        promoted = true;
    }
    for (BattleEffect* next : queued) {
        applyBattleEffect(next, durationType, duration, skillID, skillLevel, casterIndex);
    }
    return promoted;
}

// True means the incoming effect may be added, the live ones it beats having been removed. False
// means no new instance: a live effect won, or the same effect was present and had its time
// renewed in place.
bool Actor::solveEffectCollisionWith(BattleEffect* effect, BattleEffect::Duration durationType,
                                     Int32 duration, Int32 casterIndex) {
    const BattleEffect::Desc& incoming = effect->getDesc();
    std::vector<BattleEffect::EffectDesc*> collected;
    bool refreshed = false;
    bool anyLive = false;
    Int32 examined = 0;
    for (EffectInstance& instance : mEffects) {
        if (instance.mRemoved) continue;
        anyLive = true;
        // Past the limit the whole list is printed and the walk stops; the decision then rests on
        // the entries met so far.
        if (++examined > kMaxEffectMeetings) {
            for (const EffectInstance& each : mEffects) {
                std::printf("Id: %d removed: %d slot index: %d skill id: %d\n",
                            each.mDesc.mEffect->getDesc().mID, each.mRemoved ? 1 : 0,
                            each.mDesc.mSlotIndex, each.mDesc.mSkillID);
            }
            break;
        }
        BattleEffect::EffectDesc& live = instance.mDesc;
        if (live.mEffect == effect) {
            // The same effect keeps its one instance, with no new begin or end. With 50 left, a
            // duration of 80 restarts it at 80, while 30 is refused.
            if (!isEffectTimeLonger(static_cast<float>(duration), durationType, live)) return false;
            live.mDurationType = durationType;
            live.mTimeLeft = durationType == BattleEffect::D_Temporary ? duration : 0;
            live.mTimeOrigin = live.mTimeLeft;
            refreshed = true;
            continue;
        }
        const BattleEffect::Desc& other = live.mEffect->getDesc();
        // Effects compete only within one override ID, and 0 stands for no group.
        if (other.mOverrideID != incoming.mOverrideID || incoming.mOverrideID == 0) continue;
        if (live.mCasterIndex != casterIndex && incoming.mPromoteReqSameSource) continue;
        // Priority decides first: 3 beats 2 whatever the times. On a tie, 40 left loses to a
        // duration of 60, but 60 against 60 keeps the live effect.
        if (incoming.mOverridePriority > other.mOverridePriority ||
            (incoming.mOverridePriority == other.mOverridePriority && live.mTimeLeft < duration)) {
            // Removal waits until the walk is over, since a later entry may still refuse the
            // incoming effect.
            collected.push_back(&live);
        } else {
            return false;
        }
    }
    if (!anyLive) return true;
    if (refreshed) return false;
    for (BattleEffect::EffectDesc* live : collected) removeBattleEffect(*live);
    return true;
}

// Permanent outranks temporary, and between two temporary effects only a strictly greater time
// counts as longer.
bool Actor::isEffectTimeLonger(float duration, BattleEffect::Duration durationType,
                               const BattleEffect::EffectDesc& desc) const {
    const bool newPermanent = durationType == BattleEffect::D_Permanent;
    const bool oldPermanent = desc.mDurationType == BattleEffect::D_Permanent;
    if (newPermanent && oldPermanent) return false;
    if (newPermanent) return true;
    if (oldPermanent) return false;
    if (durationType != BattleEffect::D_Temporary ||
        desc.mDurationType != BattleEffect::D_Temporary) {
        return false;
    }
    return duration > static_cast<float>(desc.mTimeLeft);
}

// A slot index is a position in the list. That holds because removal only flags an entry, and
// deleteRemovedEffects renumbers after erasing.
Actor::EffectInstance* Actor::instanceAt(Int32 slotIndex) {
    if (slotIndex < 0 || slotIndex >= static_cast<Int32>(mEffects.size())) return nullptr;
    auto it = mEffects.begin();
    std::advance(it, slotIndex);
    return &*it;
}

void Actor::endInstance(EffectInstance& instance) {
    // The flag goes up before endEffect, so a removal of the same instance from inside that call
    // does not end it twice.
    instance.mRemoved = true;
    instance.mDesc.mEffect->endEffect(this, instance.mDesc);
}

void Actor::removeBattleEffect(BattleEffect::EffectDesc& desc) {
    EffectInstance* instance = instanceAt(desc.mSlotIndex);
    if (instance != nullptr && !instance->mRemoved) endInstance(*instance);
}

void Actor::removeBattleEffect(Int32 effectID) {
    for (EffectInstance& instance : mEffects) {
        if (!instance.mRemoved && instance.mDesc.mEffect->getDesc().mID == effectID) {
            endInstance(instance);
            return;
        }
    }
}

bool Actor::hasBattleEffect(Int32 effectID) const {
    for (const EffectInstance& instance : mEffects) {
        if (instance.mDesc.mEffect->getDesc().mID == effectID) return true;
    }
    return false;
}

bool Actor::getFirstBattleEffect(BattleEffect::EffectDesc*& desc) {
    desc = nullptr;
    for (EffectInstance& instance : mEffects) {
        if (!instance.mRemoved) {
            desc = &instance.mDesc;
            return true;
        }
    }
    return false;
}

// Resumes by slot index, so the entry in `desc` may have been flagged since the last call. It must
// not be kept across updateBattleEffects, which erases flagged entries and renumbers the rest.
bool Actor::getNextBattleEffect(BattleEffect::EffectDesc*& desc) {
    const Int32 from = desc != nullptr ? desc->mSlotIndex + 1 : 0;
    desc = nullptr;
    Int32 position = 0;
    for (EffectInstance& instance : mEffects) {
        if (position++ < from || instance.mRemoved) continue;
        desc = &instance.mDesc;
        return true;
    }
    return false;
}

void Actor::updateBattleEffects() {
    // Applications made by an update join after the ones walked here.
    size_t count = mEffects.size();
    for (auto it = mEffects.begin(); count > 0; ++it, --count) {
        EffectInstance& instance = *it;
        if (instance.mRemoved) continue;
        BattleEffect::EffectDesc& d = instance.mDesc;
        d.mEffect->update(this, d);
        // The update may have ended its own effect, whose time must then stay as it is.
        if (instance.mRemoved) continue;
        if (d.mDurationType == BattleEffect::D_Temporary) {
            // A duration of 3 gets three updates, going 2, 1, 0, and ends in the third.
            --d.mTimeLeft;
            if (d.mTimeLeft < 1) removeBattleEffect(d);
        } else if (d.mDurationType == BattleEffect::D_Permanent) {
            ++d.mTimeLeft;
        }
    }
    // Erasing inside the walk could invalidate its iterator, so flagged entries go only now.
    deleteRemovedEffects();
}

void Actor::deleteRemovedEffects() {
    mEffects.remove_if([](const EffectInstance& instance) { return instance.mRemoved; });
    Int32 slot = 0;
    for (EffectInstance& instance : mEffects) instance.mDesc.mSlotIndex = slot++;
}

// Each buffID has one entry: adding it again replaces percent and duration instead of summing
// them, and a duration below 1 withdraws it.
void Actor::addBuff(Int32 buffID, Int32 percent, Int32 duration) {
    if (duration >= 1) {
        ExtraBuff& buff = mExtraBuff[buffID];
        buff.mBuffID = buffID;
        buff.mPercent = percent;
        buff.mDuration = duration;
    } else {
        mExtraBuff.erase(buffID);
    }
    recalculateAttr();
}

// Percents are summed, not multiplied, and applied to the original attributes, so repeated calls
// do not compound. Buffs of 70 and -20 give a scale of 1.5, which turns a base of 200 into 300.
void Actor::recalculateAttr() {
    Int64 total = 0;
    for (const auto& entry : mExtraBuff) total += entry.second.mPercent;
    const float scale = static_cast<float>(total) * kPercent + 1.0f;
    for (BattleAttribute::Type type : kBuffedAttributes) {
        const Int32 base = mOrgAttrContainer.getAttr(type)->getValue();
        mAttrContainer.getAttr(type)->setValue(truncateToInt32(scale * static_cast<float>(base)));
    }
    // Current HP is cut to a lowered maximum, but a raised maximum does not heal.
    if (mCurHP > maxHP()) mCurHP = maxHP();
}

void Actor::processBuff() {
    bool removed = false;
    for (auto it = mExtraBuff.begin(); it != mExtraBuff.end();) {
        if (--it->second.mDuration < 1) {
            it = mExtraBuff.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // One recalculation covers all the buffs that ran out in this pass; a mere countdown changes
    // no attribute.
    if (removed) recalculateAttr();
}
