/*
 * Holds the skill-object table and a pool of reusable objects. Creation looks up the row, finds a
 * cast point, tests the spawn conditions, and only then takes a parked object or makes a new one
 * and adds it to the caster's game. Release marks the object and asks that game to remove it;
 * recycleObject parks it for the next cast. loadConfig has to succeed before anything can be
 * created, since an unknown row gives null.
 */
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObjectManager.h"

#include <algorithm>
#include <cmath>

#include "Engine/TabFile.h"
#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/BattleRandom.h"
#include "Projects/Skirmhost/Combat/ICombatGame.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObject.h"

using Engine::Int32;

BattleSkillObjectManager* BattleSkillObjectManager::mInstance = nullptr;

namespace {

constexpr float kMsPerSecond = 1000.0f;
constexpr Int32 kPlacementSteps = 10000;
constexpr float kPlacementStep = 0.0001f;
constexpr Int32 kChanceDraws = 100;

// Positions in the table; column 1 is not read. Values after kColTargetLocation count on by
// themselves, so adding or removing one shifts all that follow, which the assert below catches.
enum Column {
    kColID = 0,
    kColTargetLocation = 2,
    kColBirthDegree,
    kColSpawnCondition,
    kColSpawnConditionParam,
    kColDuration,
    kColDelay,
    kColInterval,
    kColRadius,
    kColSelf,
    kColEnemy,
    kColAlly,
    kColRemoveType,
    kColDamageType,
    kColSkillDamageFactor,
    kColKnockDirection,
    kColHitStrength,
    kColMaxAttached,
    kColDamageTimeCount,
    kColDamageNumMax,
    kColDestroyWhenDamageMax,
    kColDirectDamage,
    kColNoReaptDamage,
    kColCameraShakeType,
    kColCameraShakeMag,
    kColCameraShakeTime,
    kColCameraShakeCount,
    kColSpawnObjectID,
    kColDeathSpawnObjectID,
    kColDeathSpawnMonsterID,
    kColDeathSpawnMonsterAnim,
    kColDeathSpawnMonsterVfx,
    kColDeathSpawnMonsterCount,
    kColMoveFlag,
    kColDestroyWhenNoTarget,
    kColSpeed,
    kColDirectionOffset,
    kColMoveRadius,
    kColMoveUpdateInterval,
    kColSizeIncSpeed,
    kColVfxDelay,
    kColVfx,
    kColVfxHit,
    kColVfxDie,
    kColVfxDelta,
    kColSfxMain,
    kColSfxLoop,
    kColSfxDelay,
    kColSfxDeath,
    kColSfxHit,
    kColEffectID,
    kColEffectDuration,
};
static_assert(kColEffectDuration == 52, "skill-object columns");

}  // namespace

BattleSkillObjectManager::BattleSkillObjectManager() : mLogger("BattleSkillObjectManager") {
    mInstance = this;
}

BattleSkillObjectManager::~BattleSkillObjectManager() {
    // An older instance destroyed after a newer one took over must not clear the newer one's
    // pointer.
    if (mInstance == this) mInstance = nullptr;
}

bool BattleSkillObjectManager::loadConfig(const std::string& path) {
    Engine::TabFile table;
    if (!table.load(path.c_str())) {
        mLogger.error("Load %s failed.", path.c_str());
        return false;
    }
    // Rows go into a local map that is swapped in at the end, so mDescs is never half filled.
    std::map<Int32, Desc> descs;
    for (Int32 row = 0; row < table.rowNum(); ++row) {
        const Int32 id = table.getInteger(row, kColID, -1);
        if (id <= 0) continue;
        auto i = [&](Int32 col) { return table.getInteger(row, col, 0); };
        auto f = [&](Int32 col) { return table.getFloat(row, col, 0.0f); };
        // For columns given in seconds: 0.5 becomes 500. mEffectDuration does not go through this,
        // as its column is already in ms.
        auto ms = [&](Int32 col) { return table.getFloat(row, col, 0.0f) * kMsPerSecond; };
        Desc d;
        d.mID = id;
        d.mTargetLocation = i(kColTargetLocation);
        d.mBirthDegree = i(kColBirthDegree);
        d.mSpawnCondition = i(kColSpawnCondition);
        d.mSpawnConditionParam = i(kColSpawnConditionParam);
        d.mDuration = ms(kColDuration);
        d.mDelay = ms(kColDelay);
        d.mInterval = ms(kColInterval);
        d.mRadius = f(kColRadius);
        d.mSelf = i(kColSelf) > 0;
        d.mEnemy = i(kColEnemy) > 0;
        d.mAlly = i(kColAlly) > 0;
        d.mRemoveType = i(kColRemoveType);
        d.mDamageType = i(kColDamageType);
        d.mSkillDamageFactor = f(kColSkillDamageFactor);
        d.mKnockDirection = i(kColKnockDirection);
        d.mHitStrength = i(kColHitStrength);
        d.mMaxAttached = i(kColMaxAttached);
        d.mDamageTimeCount = i(kColDamageTimeCount);
        d.mDamageNumMax = i(kColDamageNumMax);
        d.mDestroyWhenDamageMax = i(kColDestroyWhenDamageMax) > 0;
        d.mDirectDamage = i(kColDirectDamage);
        d.mNoReaptDamage = i(kColNoReaptDamage) > 0;
        d.mCameraShakeType = i(kColCameraShakeType);
        d.mCameraShakeMag = f(kColCameraShakeMag);
        d.mCameraShakeTime = f(kColCameraShakeTime);
        d.mCameraShakeCount = i(kColCameraShakeCount);
        d.mSpawnObjectID = i(kColSpawnObjectID);
        d.mDeathSpawnObjectID = i(kColDeathSpawnObjectID);
        d.mDeathSpawnMonsterID = i(kColDeathSpawnMonsterID);
        d.mDeathSpawnMonsterAnim = i(kColDeathSpawnMonsterAnim);
        d.mDeathSpawnMonsterVfx = i(kColDeathSpawnMonsterVfx);
        d.mDeathSpawnMonsterCount = i(kColDeathSpawnMonsterCount);
        d.mMoveFlag = i(kColMoveFlag);
        d.mDestroyWhenNoTarget = i(kColDestroyWhenNoTarget) != 0;
        d.mSpeed = f(kColSpeed);
        d.mDirectionOffset = f(kColDirectionOffset);
        d.mMoveRadius = f(kColMoveRadius);
        d.mMoveUpdateInterval = ms(kColMoveUpdateInterval);
        d.mSizeIncSpeed = f(kColSizeIncSpeed);
        d.mVfxDelay = f(kColVfxDelay);
        d.mVfx = i(kColVfx);
        d.mVfxHit = i(kColVfxHit);
        d.mVfxDie = i(kColVfxDie);
        d.mVfxDelta = i(kColVfxDelta);
        d.mSfxMain = i(kColSfxMain);
        d.mSfxLoop = i(kColSfxLoop) != 0;
        d.mSfxDelay = f(kColSfxDelay);
        d.mSfxDeath = i(kColSfxDeath);
        d.mSfxHit = i(kColSfxHit);
        d.mEffectID = i(kColEffectID);
        d.mEffectDuration = i(kColEffectDuration);
        // If an ID occurs twice, the later row replaces the earlier one.
        descs[id] = d;
    }
    mDescs.swap(descs);
    return true;
}

const BattleSkillObjectManager::Desc* BattleSkillObjectManager::getDesc(Int32 objID) const {
    auto it = mDescs.find(objID);
    // Points into the map, whose nodes do not move, and holds until loadConfig swaps in another
    // table. Live objects keep this pointer.
    return it == mDescs.end() ? nullptr : &it->second;
}

bool BattleSkillObjectManager::checkNeedCaster(const Desc& desc) const {
    return desc.mRemoveType != RT_Auto || !desc.mSelf || desc.mMoveFlag == MF_ToCaster;
}

bool BattleSkillObjectManager::isTarget(const Actor* caster, const Actor* target,
                                        const Desc& desc) const {
    if (caster == nullptr || target == nullptr) return false;
    // The caster is decided by mSelf alone: a row with mAlly but not mSelf reaches camp mates and
    // leaves the caster out.
    if (caster == target) return desc.mSelf;
    const bool sameCamp = caster->getCampID() == target->getCampID();
    return (desc.mAlly && sameCamp) || (desc.mEnemy && !sameCamp);
}

Actor* BattleSkillObjectManager::getAnyTargetInRange(Actor* caster, const Desc& desc,
                                                     float radius) const {
    ICombatGame* game = caster != nullptr ? caster->getGame() : nullptr;
    if (game == nullptr) return nullptr;
    Actor* chosen = nullptr;
    float chosenDistance = 0.0f;
    for (Actor* each : game->getAllActors()) {
        Actor& actor = *each;
        if (!isTarget(caster, &actor, desc)) continue;
        const float distance = Vector2::distance(actor.getPosition(), caster->getPosition());
        if (distance > radius) continue;
        // The null test lets an actor at distance 0, such as the caster itself, be chosen. Ties
        // keep the earlier actor: distances 3, 7 and 7 within radius 8 yield the first 7.
        if (chosen == nullptr || distance > chosenDistance) {
            chosen = &actor;
            chosenDistance = distance;
        }
    }
    return chosen;
}

bool BattleSkillObjectManager::getCastPositionTarget(Actor* caster, const Desc& desc,
                                                     Vector2& out) const {
    Actor* target = getAnyTargetInRange(caster, desc, desc.mMoveRadius);
    if (target == nullptr) return false;
    out = target->getPosition();
    return true;
}

Vector2 BattleSkillObjectManager::getCastPositionRandom(Actor* caster, const Desc& desc) const {
    // One statement per draw keeps their order fixed. With mMoveRadius 8, a first draw of 2500
    // becomes 0.25 and puts the point 2 away from the caster.
    const Int32 r1 = BattleRandom::get().next();
    const Int32 r2 = BattleRandom::get().next();
    const Int32 r3 = BattleRandom::get().next();
    const float distance =
        static_cast<float>(r1 % kPlacementSteps) * kPlacementStep * desc.mMoveRadius;
    const Vector2 direction = Vector2(static_cast<float>(r3), static_cast<float>(r2)).normalized();
    return caster->getPosition() + direction * distance;
}

bool BattleSkillObjectManager::getCastedPosition(Actor* caster, const Desc& desc,
                                                 Vector2& out) const {
    // Every other location, TL_Self included, takes the random path; with mMoveRadius 0 that is
    // the caster's own position.
    if (desc.mTargetLocation == TL_TargetPoint) return getCastPositionTarget(caster, desc, out);
    out = getCastPositionRandom(caster, desc);
    return true;
}

bool BattleSkillObjectManager::checkSpawnConditionChanceGreaterEq(const Desc& desc) const {
    return desc.mSpawnConditionParam >= BattleRandom::draw(kChanceDraws);
}

bool BattleSkillObjectManager::checkSpawnConditionTargetInRange(Actor* caster,
                                                                const Desc& desc) const {
    // The wider radius is used, so a row with no move radius still looks as far as its area
    // reaches: 0 and 3 search within 3.
    return getAnyTargetInRange(caster, desc, std::max(desc.mMoveRadius, desc.mRadius)) != nullptr;
}

// The conditions are bit flags, so 3 asks for both and 0 passes at once. The chance comes first,
// and a failed draw saves the scan over the actors.
bool BattleSkillObjectManager::checkSpawnCondition(Actor* caster, const Desc& desc) const {
    if ((desc.mSpawnCondition & SC_ChanceGreaterEq) != 0 &&
        !checkSpawnConditionChanceGreaterEq(desc)) {
        return false;
    }
    if ((desc.mSpawnCondition & SC_AnyTargetInRange) != 0 &&
        !checkSpawnConditionTargetInRange(caster, desc)) {
        return false;
    }
    return true;
}

BattleSkillObject* BattleSkillObjectManager::createObject(Actor* caster, Int32 skillID,
                                                          Int32 skillLevel, Int32 objID) {
    const Desc* desc = getDesc(objID);
    if (desc == nullptr) return nullptr;
    // A null caster ends in null either way; checkNeedCaster only decides whether that is logged
    // as an error.
    if (caster == nullptr && checkNeedCaster(*desc)) {
        mLogger.error("Can't create skill object %d no caster.", objID);
        return nullptr;
    }
    // An object lives in its caster's battle; without one it has nowhere to be.
    ICombatGame* game = caster != nullptr ? caster->getGame() : nullptr;
    if (game == nullptr) return nullptr;
    Vector2 castPosition;
    // Placement and conditions come before an object is taken, so giving up leaves the free list
    // as it was. Placement also makes its random draws before the chance test; swapping the two
    // would change the sequence.
    if (!getCastedPosition(caster, *desc, castPosition)) return nullptr;
    if (!checkSpawnCondition(caster, *desc)) return nullptr;

    BattleSkillObject* obj = nullptr;
    if (!mFreeList.empty()) {
        obj = mFreeList.front();
        mFreeList.pop_front();
    } else {
        mAllObjects.push_back(std::make_unique<BattleSkillObject>());
        obj = mAllObjects.back().get();
    }
    // startup leaves both flags alone. Still marked released, the object would skip its updates
    // and ignore a later release.
    obj->setParked(false);
    obj->setReleased(false);
    obj->startup(objID, caster, castPosition, desc);
    // Set after startup, which resets the skill ID to -1 and the level to 0.
    obj->setSkillID(skillID);
    obj->setSkillLevel(skillLevel);
    obj->setTargetIndex(-1);
    const Vector2& o = caster->getOrientation();
    const float b = static_cast<float>(desc->mBirthDegree);
    // Turns the caster's facing by b: facing (1, 0) with b = 1 gives about (0.54, 0.84).
    const Vector2 direction(o.mX * std::cos(b) - o.mY * std::sin(b),
                            o.mY * std::cos(b) + o.mX * std::sin(b));
    obj->setMoveDirection(direction);
    // Shifts only the current position. The origin stored by startup stays at the cast point, so
    // MF_RandInRange still roams around that. Cast point (10, 4), direction (1, 0) and offset 2
    // start at (12, 4).
    if (desc->mDirectionOffset > 0.0f) {
        obj->setPosition(castPosition + direction * desc->mDirectionOffset);
    }
    game->addSkillObject(obj);
    mLogger.log("Create obj: %d", objID);
    return obj;
}

void BattleSkillObjectManager::releaseObject(BattleSkillObject* obj) {
    if (obj == nullptr || obj->isReleased()) return;
    // Flagged first so that a release reached again from the steps below returns at once. The
    // object is not on the free list yet, so the death spawn cannot be given the same one.
    obj->setReleased(true);
    mLogger.log("Destroy obj: %d", obj->getID());
    if (obj->getDesc() != nullptr) {
        Actor* caster = obj->getCaster();
        if (obj->getDesc()->mDeathSpawnObjectID > 0 && caster != nullptr) {
            // The death spawn is placed anew from the caster, not from where this object ended,
            // and must pass its own row's conditions.
            createObject(caster, obj->getSkillID(), obj->getSkillLevel(),
                         obj->getDesc()->mDeathSpawnObjectID);
        }
    }
    // Reused only once its game has dropped it, so that the pending drop cannot take a
    // reused object out of a battle.
    if (obj->getGame() != nullptr) {
        obj->getGame()->removeSkillObject(obj);
    } else {
        recycleObject(obj);
    }
}

void BattleSkillObjectManager::recycleObject(BattleSkillObject* obj) {
    // Only an object that is released and not yet parked goes in; a second entry would let two
    // casts share one object.
    if (obj == nullptr || !obj->isReleased() || obj->isParked()) return;
    obj->setParked(true);
    mFreeList.push_back(obj);
}
