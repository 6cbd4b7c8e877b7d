/*
 * Holds one talent row as plain values: TalentSet fills a record through the setters, which store
 * what they are given without range checks, and hands it out as const.
 */
#pragma once

#include "Engine/Types.h"

// One talent definition of "settings/talent.txt"; family = id / 100. Main thread only.
class Talent {
public:
    static const Engine::Int32 kNameSize = 64;

    Talent();

    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    const char* getName() const { return mName; }
    void setName(const char* name);
    // Battle-point weight counted while the talent is equipped.
    Engine::Int32 getPowerCos() const { return mPowerCos; }
    void setPowerCos(Engine::Int32 value) { mPowerCos = value; }
    Engine::Int32 getType() const { return mType; }
    void setType(Engine::Int32 value) { mType = value; }
    Engine::Int32 getJobLimit() const { return mJobLimit; }
    void setJobLimit(Engine::Int32 value) { mJobLimit = value; }
    Engine::Int32 getLevelLimit() const { return mLevelLimit; }
    void setLevelLimit(Engine::Int32 value) { mLevelLimit = value; }
    Engine::Int32 getLevel() const { return mLevel; }
    void setLevel(Engine::Int32 value) { mLevel = value; }

private:
    Engine::Int32 mID;
    // Stored inline, so assigning one Talent to another copies the text as well; TalentSet relies
    // on that when it refreshes a live record.
    char mName[kNameSize];
    Engine::Int32 mPowerCos;
    Engine::Int32 mType;
    // Stays -1 only until the loader sets it.
    Engine::Int32 mJobLimit;
    Engine::Int32 mLevelLimit;
    Engine::Int32 mLevel;
};
