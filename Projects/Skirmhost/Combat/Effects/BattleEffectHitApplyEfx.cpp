/*
 * Listens for skill damage and, when the caster carries the configured effect, applies that same
 * effect to the actor that was hit, using this row's duration.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectHitApplyEfx.h"

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectManager.h"
#include "Projects/Skirmhost/Combat/ICombatGame.h"

using BattleParams::getInt;
using Engine::Int32;

void BattleEffectHitApplyEfx::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mEffectID = getInt(params, "effect", 0);
    mDuration = getInt(params, "duration", 0);
    listenToCombatEvents(this);
}

void BattleEffectHitApplyEfx::onSkillDamageActorTrigger(Actor* actor, Int32 skillID,
                                                        Int32 skillLevel, Int32 casterIndex) {
    // The caster arrives only as an index, so it is looked up in the target's battle; a target
    // without a battle or an unknown index ends the attempt.
    ICombatGame* game = actor != nullptr ? actor->getGame() : nullptr;
    Actor* caster = game != nullptr ? game->getActor(casterIndex) : nullptr;
    if (caster == nullptr || !caster->hasBattleEffect(mEffectID)) return;
    BattleEffectManager* effects = BattleEffectManager::getInstance();
    BattleEffect* spread = effects != nullptr ? effects->getEffect(mEffectID) : nullptr;
    if (spread == nullptr) return;
    // Skill and caster are passed on, so the spread effect counts as the caster's.
    actor->applyBattleEffect(spread, D_Temporary, mDuration, skillID, skillLevel, casterIndex);
}
