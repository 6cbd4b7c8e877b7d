#pragma once

#include "Engine/Types.h"

// One row of the role tables: the base values of a job at a level. Template id = job *
// 1000 + level. Main thread only.
class RoleTemplate {
public:
    static const Engine::Int32 kNameSize = 64;
    // The eleven combat attributes, in their fixed order (Life .. ShieldCD).
    static const Engine::Int32 kAttributeCount = 11;

    RoleTemplate();

    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    const char* getName() const { return mName; }
    void setName(const char* name);
    Engine::Int32 getJob() const { return mJob; }
    void setJob(Engine::Int32 job) { mJob = job; }
    Engine::Int32 getLevel() const { return mLevel; }
    void setLevel(Engine::Int32 level) { mLevel = level; }
    // Base value of attribute index 0..10 (0 outside).
    Engine::Int32 getAttribute(Engine::Int32 index) const;
    void setAttribute(Engine::Int32 index, Engine::Int32 value);

    Engine::Int32 getLife() const { return mValues[0]; }
    Engine::Int32 getAttack() const { return mValues[1]; }
    Engine::Int32 getDefence() const { return mValues[2]; }
    Engine::Int32 getCritical() const { return mValues[3]; }
    Engine::Int32 getAntiCritical() const { return mValues[4]; }
    Engine::Int32 getHit() const { return mValues[5]; }
    Engine::Int32 getDodge() const { return mValues[6]; }
    Engine::Int32 getStrike() const { return mValues[7]; }
    Engine::Int32 getAntiStrike() const { return mValues[8]; }
    Engine::Int32 getShieldRecover() const { return mValues[9]; }
    Engine::Int32 getShieldCD() const { return mValues[10]; }

private:
    Engine::Int32 mID;
    char mName[kNameSize];
    Engine::Int32 mJob;
    Engine::Int32 mLevel;
    Engine::Int32 mValues[kAttributeCount];
};
