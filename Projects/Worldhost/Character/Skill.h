#pragma once

#include "Engine/Types.h"

// One skill definition of "settings/skillinfo.txt". Main thread only.
class Skill {
public:
    static const Engine::Int32 kNameSize = 64;
    enum SkillQuality { SQ_Unknown = -1, SQ_Green = 0, SQ_Blue = 1, SQ_Purple = 2, SQ_Orange = 3 };

    Skill();

    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    const char* getName() const { return mName; }
    void setName(const char* name);
    // Battle-point weight per skill level.
    Engine::Int32 getPowerCos() const { return mPowerCos; }
    void setPowerCos(Engine::Int32 value) { mPowerCos = value; }
    Engine::Int32 getType() const { return mType; }
    void setType(Engine::Int32 value) { mType = value; }
    Engine::Int32 getJobLimit() const { return mJobLimit; }
    void setJobLimit(Engine::Int32 value) { mJobLimit = value; }
    // The level the role must hold in the previous skill before advancing into this one.
    Engine::Int32 getLevelLimit() const { return mLevelLimit; }
    void setLevelLimit(Engine::Int32 value) { mLevelLimit = value; }
    SkillQuality getQuality() const { return mQuality; }
    void setQuality(SkillQuality value) { mQuality = value; }

private:
    Engine::Int32 mID;
    char mName[kNameSize];
    Engine::Int32 mPowerCos;
    Engine::Int32 mType;
    Engine::Int32 mJobLimit;
    Engine::Int32 mLevelLimit;
    SkillQuality mQuality;
};
