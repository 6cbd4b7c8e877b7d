/*
 * Turns rows of the skill table into running skills of five kinds. Each factory parses its row's
 * parameters once in startup(), and its createSkill() then reuses a parked skill or allocates one
 * and copies the parsed settings in. From there the skill is driven through its onBegin,
 * onCastBegin, onCastEnd and onEnd hooks, with the cast pair repeating for each segment. The hooks
 * strike through BattleSkillManager, move or flag the caster, apply effects or create skill
 * objects. Skills are reused, so startup() and onBegin() have to reset whatever an earlier use
 * left behind.
 */
#include "Projects/Skirmhost/BattleSkillKinds.h"

#include <string>

#include "Projects/Skirmhost/Actor.h"
#include "Projects/Skirmhost/BattleParams.h"
#include "Projects/Skirmhost/BattleSkillManager.h"
#include "Projects/Skirmhost/BattleSkillObject.h"
#include "Projects/Skirmhost/Game.h"

using Engine::Int32;

namespace {

constexpr Int32 kNoDamageCap = 999999999;

// Builds the key of a numbered column: numbered("range", 2) gives "range2".
std::string numbered(const char* key, Int32 i) { return key + std::to_string(i); }

// A parked skill of the factory's kind, or a new one.
template <typename Kind>
Kind* parkedOrNew(std::unique_ptr<BattleSkill> parked) {
    // The pointer is released only after the cast succeeds. If nothing was parked, or it is of
    // another kind, the unique_ptr keeps ownership and destroys it on return, and a new skill is
    // made instead. The caller receives a raw pointer that nothing here owns any more.
    if (Kind* kind = dynamic_cast<Kind*>(parked.get())) {
        parked.release();
        return kind;
    }
    return new Kind();
}

// "num" then "id1" .. "idN", values above 0 kept in order.
std::vector<Int32> readObjectIds(const BattleParams::Map& params) {
    // Dropped ids close the gap, so the list can be shorter than "num": with num = 3, id1 = 7, id2
    // = 0 and id3 = 9 the result is {7, 9}. This matters to the kind that picks its entry by
    // segment number.
    std::vector<Int32> ids;
    const Int32 n = BattleParams::getInt(params, "num", 0);
    for (Int32 i = 1; i <= n; ++i) {
        const Int32 id = BattleParams::getInt(params, numbered("id", i), 0);
        if (id > 0) ids.push_back(id);
    }
    return ids;
}

}  // namespace

// ---- Combo attack ----

void BattleSkillAttack::startup(const std::vector<Desc>& hitRecords, float dashSpeed,
                                bool isPlayer) {
    mAttackDesc = hitRecords;
    mDashSpeed = dashSpeed;
    mIsPlayer = isPlayer;
    mCurAttackIndex = 0;
}

// Every use opens with the first hit record, even when the previous one stopped in the middle of
// the combo.
void BattleSkillAttack::onBegin() { mCurAttackIndex = 0; }

void BattleSkillAttack::onCastBegin() {
    // Without hit records there is nothing to wrap into.
    if (!mAttackDesc.empty()) mCurAttackIndex %= static_cast<Int32>(mAttackDesc.size());
}

// Strikes with the current record, then advances. With three records the index runs 0, 1, 2; at 2
// the cast is ended and the index becomes 3, which the next onCastBegin wraps back to 0. With no
// records nothing is struck, and the cast ends at the first segment end because 0 >= -1.
void BattleSkillAttack::onCastEnd() {
    const Int32 count = static_cast<Int32>(mAttackDesc.size());
    if (mCurAttackIndex >= 0 && mCurAttackIndex < count) hit(mAttackDesc[mCurAttackIndex]);
    if (mCurAttackIndex >= count - 1 && mCaster != nullptr) mCaster->endCastSkill();
    ++mCurAttackIndex;
}

void BattleSkillAttack::hit(const Desc& record) {
    Game* game = mCaster != nullptr ? mCaster->getGame() : nullptr;
    BattleSkillManager* skills = BattleSkillManager::getInstance();
    if (game == nullptr || skills == nullptr) return;
    const float range = record.mRange + mCaster->getSize();
    const Int32 casterIndex = mCaster->getIndex();
    Actor* locked = game->getActor(mTargetIndex);
    // The locked target gets its own test, measured from the caster's centre and widened by the
    // target's size. With record range 3, caster size 1 and target size 0.5 it is reached up to
    // 4.5 away.
    if (locked != nullptr &&
        isTargetInArc(locked->getPosition(), mCaster->getPosition(), mCaster->getOrientation(),
                      range + locked->getSize(), record.mAngle)) {
        skills->applyDamage(mID, mLevel, casterIndex, mCaster->getAttrContainer(), locked, 1.0f, 0);
    }
    // The apex sits one caster size behind the caster.
    const Vector2 apex = mCaster->getPosition() - mCaster->getOrientation() * mCaster->getSize();
    std::vector<Actor*> found;
    // The extra caster size makes up for the apex being set back: with range 3, size 1 and a unit
    // orientation the radius is 5 from the apex, which is 4 straight ahead of the caster's centre.
    doArcCollisionDetection(apex, mCaster->getOrientation(), range + mCaster->getSize(),
                            record.mAngle, found);
    // Indices, not pointers: a hit may end a cast or kill, but never removes actors.
    std::vector<Int32> indices;
    for (Actor* actor : found) indices.push_back(actor->getIndex());
    for (Int32 index : indices) {
        Actor* target = game->getActor(index);
        // The locked target was already dealt with above, so skipping it here keeps it from being
        // struck twice by one segment. Death is checked at this point because an earlier hit in
        // the loop may have changed it.
        if (target == nullptr || target == locked || target->isDeath() ||
            !mCaster->isEnemy(*target)) {
            continue;
        }
        skills->applyDamage(mID, mLevel, casterIndex, mCaster->getAttrContainer(), target, 1.0f, 0);
    }
}

// ---- Roll ----

void BattleSkillRoll::onBegin() {
    if (mCaster == nullptr) return;
    // onEnd() switches the same two flags back on under the same condition, so mRollDesc must not
    // change between the two calls.
    if (mRollDesc.mInv) {
        mCaster->disableActionFlag(Actor::AF_CanKnockBack);
        mCaster->disableBattleState(Actor::BSF_CanTakeDmg);
    }
    if (mRollDesc.mSkillObjectID > 0) createBattleSkillObject(mRollDesc.mSkillObjectID);
}

void BattleSkillRoll::onCastBegin() {
    // mTarget serves as a direction here; normalizing it leaves the speed to mRollSpeed alone. The
    // movement runs until onCastEnd() stops it.
    if (mCaster != nullptr) mCaster->directMove(mRollDesc.mRollSpeed, mTarget.normalized(), 0);
}

void BattleSkillRoll::onCastEnd() {
    if (mCaster != nullptr) mCaster->stopDirectMove();
}

void BattleSkillRoll::onEnd() {
    if (mCaster == nullptr) return;
    if (mRollDesc.mInv) {
        mCaster->enableActionFlag(Actor::AF_CanKnockBack);
        mCaster->enableBattleState(Actor::BSF_CanTakeDmg);
    }
    const std::pair<Int32, Int32> effects[] = {{mRollDesc.mEffect, mRollDesc.mDuration},
                                               {mRollDesc.mEffect2, mRollDesc.mDuration2},
                                               {mRollDesc.mEffect3, mRollDesc.mDuration3}};
    // The three slots are independent: one whose effect id is 0 or less is skipped without
    // stopping the ones after it.
    for (const auto& effect : effects) {
        if (effect.first > 0) applyEffect(effect.first, effect.second, mCaster);
    }
}

// ---- Objects at every cast start ----

void BattleSkillGenObject::onCastBegin() {
    for (Int32 id : mObjects) {
        BattleSkillObject* obj = createBattleSkillObject(id);
        // The object has been created by this point; without a table row it merely keeps its own
        // damage settings. The loop goes on to the next id either way.
        if (obj == nullptr || mDesc == nullptr) continue;
        obj->setSkillDamagePercent(mDesc->mDamagePercent);
        obj->setSkillDamageExtra(mDesc->mDamageExtra);
    }
}

// ---- Objects at timeline points ----

void BattleSkillGenObjectAnim::startup(const Desc& desc) {
    mSelfDesc = desc;
    // A reused skill could still hold the segment count of its last run, and makeObject() picks
    // its entry by that count.
    mCurSkillTimeCount = 0;
}

void BattleSkillGenObjectAnim::onBegin() {
    if (mSelfDesc.mGenObjectTime == GOT_SkillBegin) makeObject();
    if (mSelfDesc.mEffectPre > 0)
        applyEffect(mSelfDesc.mEffectPre, mSelfDesc.mDurationPre, mCaster);
}

void BattleSkillGenObjectAnim::onCastBegin() {
    if (mSelfDesc.mGenObjectTime == GOT_CastBegin) makeObject();
}

void BattleSkillGenObjectAnim::onCastEnd() {
    if (mSelfDesc.mGenObjectTime == GOT_CastEnd) makeObject();
}

void BattleSkillGenObjectAnim::onEnd() {
    if (mSelfDesc.mEffectPost > 0) {
        applyEffect(mSelfDesc.mEffectPost, mSelfDesc.mDurationPost, mCaster);
    }
}

// Called from each of the three timeline hooks, but only the hook matching mGenObjectTime gets
// here, so one segment makes at most one object.
void BattleSkillGenObjectAnim::makeObject() {
    const Int32 n = static_cast<Int32>(mSelfDesc.mObjects.size());
    const Int32 c = mCurSkillTimeCount;
    // Segment 0 (the skill's begin) names no entry of the list: nothing is made there.
    if (n < 1 || c < 1 || c > n || c % mSelfDesc.mDelta != 0) return;
    // With four ids and mDelta 2, segments 2 and 4 make the second and fourth entries, while 1 and
    // 3 make nothing. Segments past the end of the list were turned away above. The remainder by
    // mDelta needs it to be nonzero, which the factory ensures.
    createBattleSkillObject(mSelfDesc.mObjects[static_cast<size_t>((c - 1) % n)]);
}

// ---- Objects on enemies ----

void BattleSkillGenObjectOnFoe::startup(const Desc& desc) {
    mOwnDesc = desc;
    // The enemy list also decides whether a new search is made, so leftovers from an earlier use
    // would send objects to old positions.
    mEnemies.clear();
    mHitPoses.clear();
    mHitActors = 0;
    mRemainObjGen = 0;
}

// While the skill runs the caster cannot be engaged, knocked back or hurt. onEnd() restores
// exactly these three flags, so a change to one list needs the same change in the other.
void BattleSkillGenObjectOnFoe::onBegin() {
    if (mCaster == nullptr) return;
    mCaster->disableActionFlag(Actor::AF_CanBeEngaged);
    mCaster->disableActionFlag(Actor::AF_CanKnockBack);
    mCaster->disableBattleState(Actor::BSF_CanTakeDmg);
}

void BattleSkillGenObjectOnFoe::onEnd() {
    if (mCaster == nullptr) return;
    mCaster->enableActionFlag(Actor::AF_CanBeEngaged);
    mCaster->enableActionFlag(Actor::AF_CanKnockBack);
    mCaster->enableBattleState(Actor::BSF_CanTakeDmg);
}

void BattleSkillGenObjectOnFoe::onCastBegin() {
    // The last segment leaves the remains instead of placing more objects. With mAnimRepeat 3,
    // counts 1 and 2 place objects and count 3 calls makeRemains().
    if (mDesc != nullptr && mCurSkillTimeCount >= mDesc->mAnimRepeat) {
        makeRemains();
    } else {
        makeObjectsOnEnemies();
    }
}

void BattleSkillGenObjectOnFoe::makeObjectsOnEnemies() {
    Game* game = mCaster != nullptr ? mCaster->getGame() : nullptr;
    if (game == nullptr) return;
    // The search is made once and its result kept for the later segments, so objects land where
    // the enemies stood then, even if they have moved since. If nobody was found, the next segment
    // searches again.
    if (mEnemies.empty()) {
        mHitActors = 0;
        mHitPoses.clear();
        for (auto& entry : game->getAllActors()) {
            Actor& actor = entry.second;
            // Distance is taken between centres, without the actors' sizes, and an enemy exactly
            // at mRadius still counts.
            if (!mCaster->isEnemy(actor) || actor.getStatus() == Actor::S_Hide || actor.isDeath() ||
                Vector2::distance(actor.getPosition(), mCaster->getPosition()) > mOwnDesc.mRadius) {
                continue;
            }
            mEnemies.push_back(actor.getIndex());
            mHitPoses.push_back(actor.getPosition());
        }
    }
    // A row without object ids has nothing to place.
    if (mOwnDesc.mObjects.empty()) return;
    // mHitActors runs on across segments, cycling through ids and positions. With mCount 3, two
    // ids and two enemies, the first segment makes ids 1, 2, 1 at enemies 2, 1, 2, and the next
    // one continues from 3. With no enemies the objects are still created but not moved.
    for (Int32 i = 0; i < mOwnDesc.mCount; ++i) {
        const Int32 id =
            mOwnDesc.mObjects[static_cast<size_t>(mHitActors) % mOwnDesc.mObjects.size()];
        ++mHitActors;
        BattleSkillObject* obj = createBattleSkillObject(id);
        // Counted before placing: the first object of a cast goes to the second enemy.
        if (obj != nullptr && !mHitPoses.empty()) {
            obj->setPosition(mHitPoses[static_cast<size_t>(mHitActors) % mHitPoses.size()]);
        }
    }
}

// Leaves one object at every remembered enemy position, or a single one at the caster when no
// enemy was found. An id of 0 means the row has no remains.
void BattleSkillGenObjectOnFoe::makeRemains() {
    if (mOwnDesc.mRemainObj == 0 || mCaster == nullptr) return;
    if (mHitPoses.empty()) {
        BattleSkillObject* obj = createBattleSkillObject(mOwnDesc.mRemainObj);
        if (obj != nullptr) obj->setPosition(mCaster->getPosition());
        return;
    }
    for (const Vector2& position : mHitPoses) {
        BattleSkillObject* obj = createBattleSkillObject(mOwnDesc.mRemainObj);
        if (obj != nullptr) obj->setPosition(position);
    }
}

// ---- Factories ----

void BattleSkillAttackFactory::startup(BattleSkill::Desc& desc) {
    const BattleParams::Map& p = desc.mParams;
    mDashSpeed = static_cast<float>(BattleParams::getInt(p, "dash", 0));
    mIsPlayer = BattleParams::getInt(p, "player", 0) > 0;
    mAttackDesc.clear();
    // One record per cast segment, with keys numbered from 1: an mAnimRepeat of 3 reads range1 to
    // range3. onCastEnd() relies on this match to end the cast at the last segment.
    for (Int32 i = 1; i <= desc.mAnimRepeat; ++i) {
        BattleSkillAttack::Desc record;
        record.mHitStrength = BattleParams::getInt(p, numbered("hitStr", i), 0);
        record.mDamageModifier = static_cast<float>(BattleParams::getInt(p, numbered("dmg", i), 0));
        record.mMaxDamage = BattleParams::getInt(p, numbered("max", i), 0);
        // A missing or nonpositive maximum means no cap, rather than a cap of zero.
        if (record.mMaxDamage <= 0) record.mMaxDamage = kNoDamageCap;
        record.mRange = static_cast<float>(BattleParams::getInt(p, numbered("range", i), 0));
        record.mAngle = BattleParams::getInt(p, numbered("angle", i), 0);
        mAttackDesc.push_back(record);
    }
}

BattleSkill* BattleSkillAttackFactory::createSkill() {
    BattleSkillAttack* skill = parkedOrNew<BattleSkillAttack>(takeParked());
    // The settings are copied in on every call, for parked and new skills alike, so a reused skill
    // does not keep those of its last use.
    skill->startup(mAttackDesc, mDashSpeed, mIsPlayer);
    return skill;
}

// Keys left out of the row read as 0, which switches the matching part off: no object, no
// protection and no effect in that slot.
void BattleSkillRollFactory::startup(BattleSkill::Desc& desc) {
    const BattleParams::Map& p = desc.mParams;
    mRollDesc.mRollSpeed = BattleParams::getFloat(p, "speed", 0.0f);
    mRollDesc.mWalkPercent = BattleParams::getFloat(p, "walk", 0.0f);
    mRollDesc.mSkillObjectID = BattleParams::getInt(p, "sklObj", 0);
    mRollDesc.mInv = BattleParams::getInt(p, "inv", 0) > 0;
    mRollDesc.mEffect = BattleParams::getInt(p, "effect", 0);
    mRollDesc.mDuration = BattleParams::getInt(p, "duration", 0);
    mRollDesc.mEffect2 = BattleParams::getInt(p, "effect2", 0);
    mRollDesc.mDuration2 = BattleParams::getInt(p, "duration2", 0);
    mRollDesc.mEffect3 = BattleParams::getInt(p, "effect3", 0);
    mRollDesc.mDuration3 = BattleParams::getInt(p, "duration3", 0);
}

BattleSkill* BattleSkillRollFactory::createSkill() {
    BattleSkillRoll* skill = parkedOrNew<BattleSkillRoll>(takeParked());
    skill->startup(mRollDesc);
    return skill;
}

void BattleSkillGenObjectFactory::startup(BattleSkill::Desc& desc) {
    // The whole list is replaced, so running startup() again does not add to the earlier ids.
    mObjects = readObjectIds(desc.mParams);
}

BattleSkill* BattleSkillGenObjectFactory::createSkill() {
    BattleSkillGenObject* skill = parkedOrNew<BattleSkillGenObject>(takeParked());
    skill->startup(mObjects);
    return skill;
}

void BattleSkillGenObjectAnimFactory::startup(BattleSkill::Desc& desc) {
    const BattleParams::Map& p = desc.mParams;
    mSelfDesc.mObjects = readObjectIds(p);
    mSelfDesc.mDistance = BattleParams::getFloat(p, "dist", 0.0f);
    mSelfDesc.mAutoLock = BattleParams::getInt(p, "lock", 0) > 0;
    mSelfDesc.mDelta = BattleParams::getInt(p, "delta", 1);
    // makeObject() takes a remainder by this value, so 0 would be a division by zero. 1 means
    // every segment.
    if (mSelfDesc.mDelta <= 0) mSelfDesc.mDelta = 1;
    mSelfDesc.mGenObjectTime =
        BattleParams::getInt(p, "gen", BattleSkillGenObjectAnim::GOT_CastBegin);
    mSelfDesc.mEffectPre = BattleParams::getInt(p, "effectPre", 0);
    mSelfDesc.mDurationPre = BattleParams::getInt(p, "durationPre", 0);
    mSelfDesc.mEffectPost = BattleParams::getInt(p, "effectPost", 0);
    mSelfDesc.mDurationPost = BattleParams::getInt(p, "durationPost", 0);
}

BattleSkill* BattleSkillGenObjectAnimFactory::createSkill() {
    BattleSkillGenObjectAnim* skill = parkedOrNew<BattleSkillGenObjectAnim>(takeParked());
    skill->startup(mSelfDesc);
    return skill;
}

void BattleSkillGenObjectOnFoeFactory::startup(BattleSkill::Desc& desc) {
    const BattleParams::Map& p = desc.mParams;
    mOwnDesc.mRadius = BattleParams::getFloat(p, "radius", 0.0f);
    mOwnDesc.mCount = BattleParams::getInt(p, "cnt", 0);
    mOwnDesc.mFadeVfx = BattleParams::getInt(p, "fadeVfx", 0);
    mOwnDesc.mRemainObj = BattleParams::getInt(p, "remainObj", 0);
    mOwnDesc.mObjects.clear();
    // There is no count key here: reading stops at the first missing number. With sklObj1, sklObj2
    // and sklObj4 in the row, only the first two are taken.
    for (Int32 i = 1; BattleParams::has(p, numbered("sklObj", i)); ++i) {
        mOwnDesc.mObjects.push_back(BattleParams::getInt(p, numbered("sklObj", i), 0));
    }
}

BattleSkill* BattleSkillGenObjectOnFoeFactory::createSkill() {
    BattleSkillGenObjectOnFoe* skill = parkedOrNew<BattleSkillGenObjectOnFoe>(takeParked());
    skill->startup(mOwnDesc);
    return skill;
}
