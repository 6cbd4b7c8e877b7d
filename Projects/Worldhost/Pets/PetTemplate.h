#pragma once

#include <map>

#include "Engine/Types.h"

// One row of "pet.txt": a pet of one job at one level, with its name, quality, the eleven
// base attributes and its skills. Main thread only (filled at start-up, read-only after).
class PetTemplate {
public:
    // skill id -> level (1 learned, 0 listed but not learned)
    typedef std::map<Engine::Int32, Engine::Int32> SkillMap;
    static const Engine::Int32 kNameSize = 64;
    // Base attributes in the pet attribute order (Pet::Attribute).
    static const Engine::Int32 kAttributeCount = 11;

    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    const char* getName() const { return mName; }
    // Keeps at most 63 characters.
    void setName(const char* name);
    Engine::Int32 getJob() const { return mJob; }
    void setJob(Engine::Int32 job) { mJob = job; }
    Engine::Int32 getQuality() const { return mQuality; }
    void setQuality(Engine::Int32 quality) { mQuality = quality; }
    Engine::Int32 getLevel() const { return mLevel; }
    void setLevel(Engine::Int32 level) { mLevel = level; }
    // attribute: 0..kAttributeCount - 1; 0 outside.
    Engine::Int32 getAttribute(Engine::Int32 attribute) const;
    void setAttribute(Engine::Int32 attribute, Engine::Int32 value);
    Engine::Int32 getLife() const { return getAttribute(0); }
    Engine::Int32 getAttack() const { return getAttribute(1); }
    Engine::Int32 getDefence() const { return getAttribute(2); }
    void setSkills(Engine::Int32 skillID, Engine::Int32 level) { mSkills[skillID] = level; }
    SkillMap getSkills() const { return mSkills; }
    const SkillMap& skills() const { return mSkills; }

private:
    Engine::Int32 mID = -1;
    char mName[kNameSize] = {};
    Engine::Int32 mJob = 0;
    Engine::Int32 mQuality = 0;
    Engine::Int32 mLevel = 0;
    Engine::Int32 mAttributes[kAttributeCount] = {};
    SkillMap mSkills;
};

// One row of "petQuality.txt": the percentages that turn a pet's seven basic base
// attributes into its stage values at one stage of one job. Main thread only.
class PetStageTemplate {
public:
    static const Engine::Int32 kPercentCount = 7;

    Engine::Int32 getJob() const { return mJob; }
    void setJob(Engine::Int32 job) { mJob = job; }
    Engine::Int32 getStage() const { return mStage; }
    void setStage(Engine::Int32 stage) { mStage = stage; }
    // attribute: 0..kPercentCount - 1 (Life .. Dodge); 0 outside.
    Engine::Int32 getPercent(Engine::Int32 attribute) const;
    void setPercent(Engine::Int32 attribute, Engine::Int32 percent);
    Engine::Int32 getLife() const { return getPercent(0); }
    Engine::Int32 getAttack() const { return getPercent(1); }
    Engine::Int32 getDefence() const { return getPercent(2); }
    Engine::Int32 getCritical() const { return getPercent(3); }
    Engine::Int32 getAntiCritical() const { return getPercent(4); }
    Engine::Int32 getHit() const { return getPercent(5); }
    Engine::Int32 getDodge() const { return getPercent(6); }

private:
    Engine::Int32 mJob = 0;
    Engine::Int32 mStage = 0;
    Engine::Int32 mPercents[kPercentCount] = {};
};
