/*
 * Scans once for enemies around the caster, spreads objects over their recorded positions segment
 * by segment, and leaves remains there from the last segment on. mEnemies and mHitPoses are filled
 * together by the first scan that finds somebody and are reused by later segments, while
 * mHitActors runs on across segments to rotate ids and positions. Between onBegin and onEnd three
 * of the caster's flags are switched off.
 */
#include "Projects/Skirmhost/Combat/Skills/BattleSkillGenObjectOnFoe.h"

#include <string>

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/BattleParams.h"
#include "Projects/Skirmhost/Combat/ICombatGame.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObject.h"

using Engine::Int32;

void BattleSkillGenObjectOnFoe::startup(const Desc& desc) {
    mOwnDesc = desc;
    // A recycled skill must start with an empty list: makeObjectsOnEnemies scans only then, and
    // would otherwise use the positions of the previous run.
    mEnemies.clear();
    mHitPoses.clear();
    mHitActors = 0;
    mRemainObjGen = 0;
}

void BattleSkillGenObjectOnFoe::onBegin() {
    if (mCaster == nullptr) return;
    mCaster->disableActionFlag(Actor::AF_CanBeEngaged);
    mCaster->disableActionFlag(Actor::AF_CanKnockBack);
    mCaster->disableBattleState(Actor::BSF_CanTakeDmg);
}

void BattleSkillGenObjectOnFoe::onEnd() {
    if (mCaster == nullptr) return;
    // These are the same three flags that onBegin switches off; a flag added there must be
    // restored here too.
    mCaster->enableActionFlag(Actor::AF_CanBeEngaged);
    mCaster->enableActionFlag(Actor::AF_CanKnockBack);
    mCaster->enableBattleState(Actor::BSF_CanTakeDmg);
}

void BattleSkillGenObjectOnFoe::onCastBegin() {
    // With a repeat of 3, segments below 3 place objects on enemies and segment 3 makes the
    // remains.
    if (mDesc != nullptr && mCurSkillTimeCount >= mDesc->mAnimRepeat) {
        makeRemains();
    } else {
        makeObjectsOnEnemies();
    }
}

void BattleSkillGenObjectOnFoe::makeObjectsOnEnemies() {
    ICombatGame* game = mCaster != nullptr ? mCaster->getGame() : nullptr;
    if (game == nullptr) return;
    // The positions are kept as they were at the scan, so objects do not follow enemies that move.
    // As long as nobody is found, each call scans again and restarts the rotation.
    if (mEnemies.empty()) {
        mHitActors = 0;
        mHitPoses.clear();
        for (Actor* each : game->getAllActors()) {
            Actor& actor = *each;
            // The distance runs between centres, without body sizes, and an enemy exactly at
            // mRadius still counts.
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
    // With two ids and three positions, the first three objects take ids 0, 1, 0 and positions 1,
    // 2, 0. If no enemy was found the objects are still created, but not moved.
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

void BattleSkillGenObjectOnFoe::makeRemains() {
    if (mOwnDesc.mRemainObj == 0 || mCaster == nullptr) return;
    // With no recorded enemy, a single remains object goes to the caster's own position instead.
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

void BattleSkillGenObjectOnFoeFactory::startup(BattleSkill::Desc& desc) {
    const BattleParams::Map& p = desc.mParams;
    mOwnDesc.mRadius = BattleParams::getFloat(p, "radius", 0.0f);
    mOwnDesc.mCount = BattleParams::getInt(p, "cnt", 0);
    mOwnDesc.mFadeVfx = BattleParams::getInt(p, "fadeVfx", 0);
    mOwnDesc.mRemainObj = BattleParams::getInt(p, "remainObj", 0);
    mOwnDesc.mObjects.clear();
    // The list ends at the first missing number: "sklObj1", "sklObj2" and "sklObj4" give two ids.
    // Unlike readObjectIds, this keeps ids of 0.
    for (Int32 i = 1; BattleParams::has(p, numbered("sklObj", i)); ++i) {
        mOwnDesc.mObjects.push_back(BattleParams::getInt(p, numbered("sklObj", i), 0));
    }
}

BattleSkill* BattleSkillGenObjectOnFoeFactory::createSkill() {
    BattleSkillGenObjectOnFoe* skill = parkedOrNew<BattleSkillGenObjectOnFoe>();
    skill->startup(mOwnDesc);
    return skill;
}
