/*
 * Fans each combat event out to the registered listeners. Every announcing method has the same
 * shape: it copies the listener set through snapshot(), then calls the matching trigger on each
 * entry with its arguments unchanged. The bus does no filtering by actor or battle, so a listener
 * must decide for itself whether an event concerns it. Because the loop walks a copy, a trigger
 * may register or unregister listeners, or announce again, without invalidating the iteration; a
 * nested announcement takes a fresh copy.
 */
#include "Projects/Skirmhost/Combat/BattleEventSystem.h"

#include "Projects/Skirmhost/Combat/BattleEventHandler.h"

using Engine::Int32;

BattleEventSystem* BattleEventSystem::mInstance = nullptr;

// The 10 is a minimum bucket count for the hash set, not a number of entries: the set starts
// empty. A later instance replaces an earlier one as the registered bus.
BattleEventSystem::BattleEventSystem() : mHandlers(10) { mInstance = this; }

BattleEventSystem::~BattleEventSystem() {
    // An instance that has already been replaced must not clear its successor's registration.
    if (mInstance == this) mInstance = nullptr;
}

void BattleEventSystem::onActorSkillHit(Actor* caster, Actor* target) {
    // The temporary vector lives until the loop ends. A listener unregistered by an earlier
    // trigger is still called in this pass, so it must not be destroyed before the pass is over;
    // one registered meanwhile first hears the next announcement.
    for (BattleEventHandler* h : snapshot()) h->onActorSkillHitTrigger(caster, target);
}

void BattleEventSystem::onActorDie(Actor* actor, Actor* killer) {
    for (BattleEventHandler* h : snapshot()) h->onActorDieTrigger(actor, killer);
}

void BattleEventSystem::onActorUseSkill(Actor* actor, BattleSkill* skill) {
    for (BattleEventHandler* h : snapshot()) h->onActorUseSkillTrigger(actor, skill);
}

void BattleEventSystem::onDeadMonsterRemove(Actor* actor) {
    for (BattleEventHandler* h : snapshot()) h->onDeadMonsterRemoveTrigger(actor);
}

void BattleEventSystem::onDamage(Actor* actor, Int32 damage) {
    for (BattleEventHandler* h : snapshot()) h->onDamageTrigger(actor, damage);
}

void BattleEventSystem::onHitMiss(Actor* attacker, Actor* target) {
    for (BattleEventHandler* h : snapshot()) h->onHitMissTrigger(attacker, target);
}

void BattleEventSystem::onHitArmorBreak(Actor* attacker, Actor* target) {
    for (BattleEventHandler* h : snapshot()) h->onHitArmorBreakTrigger(attacker, target);
}

void BattleEventSystem::onHitCritical(Actor* attacker, Actor* target, Int32 damage) {
    for (BattleEventHandler* h : snapshot()) h->onHitCriticalTrigger(attacker, target, damage);
}

void BattleEventSystem::onSkillAttackHit(Actor* attacker, Int32 attackIndex, Int32 damageType,
                                         Int32 damage) {
    // attackIndex and damageType travel along so that listeners can select segments, as
    // BattleEffectAtkGenObj does.
    for (BattleEventHandler* h : snapshot()) {
        h->onSkillAttackHitTrigger(attacker, attackIndex, damageType, damage);
    }
}

void BattleEventSystem::onHitByCommonAttack(Actor* attacker, Actor* receiver, Int32 damage,
                                            Int32 attackIndex, bool critical, bool armorBreak) {
    // The debuff and drain riders react here, and they may change actors while later listeners
    // still wait for the same hit.
    for (BattleEventHandler* h : snapshot()) {
        h->onHitByCommonAttackTrigger(attacker, receiver, damage, attackIndex, critical,
                                      armorBreak);
    }
}

void BattleEventSystem::onNotEnoughAttrCastSkill(Actor* caster, Int32 attrType, Int32 skillID) {
    for (BattleEventHandler* h : snapshot()) {
        h->onNotEnoughAttrCastSkillTrigger(caster, attrType, skillID);
    }
}

void BattleEventSystem::onAttrModity(Actor* caster, Int32 attrType, Int32 value) {
    for (BattleEventHandler* h : snapshot()) h->onAttrModityTrigger(caster, attrType, value);
}

void BattleEventSystem::onActorSpeedModify(Actor* caster, float prev, float cur) {
    for (BattleEventHandler* h : snapshot()) h->onActorSpeedModifyTrigger(caster, prev, cur);
}

void BattleEventSystem::onActorGainEffect(Actor* actor, BattleEffect* effect) {
    for (BattleEventHandler* h : snapshot()) h->onActorGainEffectTrigger(actor, effect);
}

void BattleEventSystem::onDamageAbsorbEmpty(Actor* actor) {
    for (BattleEventHandler* h : snapshot()) h->onDamageAbsorbEmptyTrigger(actor);
}

void BattleEventSystem::onSkillDamageActor(Actor* actor, Int32 skillID, Int32 skillLevel,
                                           Int32 casterIndex) {
    for (BattleEventHandler* h : snapshot()) {
        h->onSkillDamageActorTrigger(actor, skillID, skillLevel, casterIndex);
    }
}
