#pragma once

#include <map>
#include <memory>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// The battle server's effect table, loaded once at start-up and shared by every battle: one
// effect object of the row's kind per effect id. Main thread only.
class BattleEffectManager {
public:
    enum EffectClass {
        EC_DOT = 1,
        EC_AttrChange = 3,
        EC_ModFlag = 5,
        EC_Hold = 6,
        EC_Stun = 7,
        EC_HitApplyEfx = 10,
        EC_SkillModAttr = 12,
        EC_AddHP = 13,
        EC_AtkApplyDebuff = 14,
        EC_AtkGenObj = 16,
        EC_GenObj = 17,
        EC_AtkDrainHP = 18,
        EC_AtkDrainAttr = 20,
        EC_DmgAbsorb = 22,
    };

    BattleEffectManager();
    ~BattleEffectManager();
    BattleEffectManager(const BattleEffectManager&) = delete;
    BattleEffectManager& operator=(const BattleEffectManager&) = delete;

    static BattleEffectManager* getInstance() { return mInstance; }

    // Reads the tab-separated table; false (logged, old table kept) when it cannot be read.
    // A repeated id: the later row wins and the earlier object is dropped from the event bus.
    [[nodiscard]] bool loadConfig(const std::string& path);
    void clearConfig();
    bool hasID(Engine::Int32 id) const { return mEffects.count(id) != 0; }
    size_t size() const { return mEffects.size(); }

    BattleEffect* getEffect(Engine::Int32 effectID) const;
    // A new object of the row's kind after its startup, or null for a class without a kind.
    static std::unique_ptr<BattleEffect> createEffect(const BattleEffect::Desc& desc,
                                                      const BattleParams::Map& params);

private:
    // Takes a listening kind off the event bus before it goes.
    static void retire(std::unique_ptr<BattleEffect>& effect);

    static BattleEffectManager* mInstance;

    Engine::ConsoleLogger mLogger;
    std::map<Engine::Int32, std::unique_ptr<BattleEffect>> mEffects;
};
