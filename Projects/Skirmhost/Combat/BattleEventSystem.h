#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

#include "Engine/Types.h"

class Actor;
class BattleEffect;
class BattleEventHandler;
class BattleSkill;

// The process-wide combat event bus: every registered listener hears the events of every
// battle, once per announcement, in no particular order. A trigger may announce again; the
// nested announcement runs to completion inside the outer one. Listeners register while the
// effect table loads and stay for the life of the process. Main thread only.
class BattleEventSystem {
public:
    BattleEventSystem();
    ~BattleEventSystem();
    BattleEventSystem(const BattleEventSystem&) = delete;
    BattleEventSystem& operator=(const BattleEventSystem&) = delete;

    static BattleEventSystem* getInstance() { return mInstance; }

    // Registering the same listener twice keeps one entry. Not owned.
    void registerHandler(BattleEventHandler* handler) { mHandlers.insert(handler); }
    void unregisterHandler(BattleEventHandler* handler) { mHandlers.erase(handler); }
    size_t handlerCount() const { return mHandlers.size(); }

    void onActorSkillHit(Actor* caster, Actor* target);
    void onActorDie(Actor* actor, Actor* killer);
    void onActorUseSkill(Actor* actor, BattleSkill* skill);
    void onDeadMonsterRemove(Actor* actor);
    void onDamage(Actor* actor, Engine::Int32 damage);
    void onHitMiss(Actor* attacker, Actor* target);
    void onHitArmorBreak(Actor* attacker, Actor* target);
    void onHitCritical(Actor* attacker, Actor* target, Engine::Int32 damage);
    void onSkillAttackHit(Actor* attacker, Engine::Int32 attackIndex, Engine::Int32 damageType,
                          Engine::Int32 damage);
    void onHitByCommonAttack(Actor* attacker, Actor* receiver, Engine::Int32 damage,
                             Engine::Int32 attackIndex, bool critical, bool armorBreak);
    void onNotEnoughAttrCastSkill(Actor* caster, Engine::Int32 attrType, Engine::Int32 skillID);
    void onAttrModity(Actor* caster, Engine::Int32 attrType, Engine::Int32 value);
    void onActorSpeedModify(Actor* caster, float prev, float cur);
    void onActorGainEffect(Actor* actor, BattleEffect* effect);
    void onDamageAbsorbEmpty(Actor* actor);
    void onSkillDamageActor(Actor* actor, Engine::Int32 skillID, Engine::Int32 skillLevel,
                            Engine::Int32 casterIndex);

private:
    // The listeners registered when an announcement starts.
    std::vector<BattleEventHandler*> snapshot() const {
        return std::vector<BattleEventHandler*>(mHandlers.begin(), mHandlers.end());
    }

    static BattleEventSystem* mInstance;

    std::unordered_set<BattleEventHandler*> mHandlers;  // not owned
};
