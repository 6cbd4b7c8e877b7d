#pragma once

#include "Engine/Types.h"
#include "PyProxy.h"

class DungeonProxy;

// A dungeon of the world tables: the rules the scene handlers apply on entry, finish and sweep,
// and the classification the scripts read. The constructor makes its twin (class "Dungeon" of
// script module "dungeon"), the destructor releases it; it keeps no twin state. Main thread
// only (or under the script lock).
class Dungeon : public Engine::PyBase<Dungeon, DungeonProxy> {
public:
    enum DungeonType : Engine::Int32 { DT_Unknown = -1, DT_Normal = 0, DT_Elite = 1, DT_Boss = 2 };
    enum DungeonDegree : Engine::Int32 { DD_Unknown = -1, DD_Normal = 0, DD_Hard = 1, DD_Epic = 2 };

    // A twin that cannot be made is logged; the dungeon then has none (None to scripts).
    explicit Dungeon(Engine::Int32 id = -1);
    ~Dungeon() override;

    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    const char* getName() const { return mName; }
    // At most 63 bytes are kept (cut at a character start); null stores "".
    void setName(const char* name);
    Engine::Int32 getBattleID() const { return mBattleID; }
    void setBattleID(Engine::Int32 battleID) { mBattleID = battleID; }
    Engine::Int32 getLevelLimitation() const { return mLevelLimitation; }
    void setLevelLimitation(Engine::Int32 level) { mLevelLimitation = level; }
    Engine::Int32 getPreTask() const { return mPreTaskID; }
    void setPreTask(Engine::Int32 taskID) { mPreTaskID = taskID; }
    Engine::Int32 getVitalityNeeded() const { return mVitalityNeeded; }
    // A negative cost is stored as 0.
    void setVitalityNeeded(Engine::Int32 vitality) {
        mVitalityNeeded = vitality < 0 ? 0 : vitality;
    }
    Engine::Int32 getRewardMoney() const { return mRewardMoney; }
    void setRewardMoney(Engine::Int32 money) { mRewardMoney = money; }
    Engine::Int32 getRewardExperience() const { return mRewardExperience; }
    void setRewardExperience(Engine::Int32 experience) { mRewardExperience = experience; }
    Engine::Int32 getRewardID() const { return mRewardID; }
    void setRewardID(Engine::Int32 rewardID) { mRewardID = rewardID; }
    // Type and degree hold any value as given.
    DungeonType getDungeonType() const { return mDungeonType; }
    void setDungeonType(DungeonType type) { mDungeonType = type; }
    DungeonDegree getDungeonDegree() const { return mDungeonDegree; }
    void setDungeonDegree(DungeonDegree degree) { mDungeonDegree = degree; }
    // Runs per day; 0 means no limit.
    Engine::Int32 getCount() const { return mCount; }
    void setCount(Engine::Int32 count) { mCount = count; }
    // Shortest accepted stay in seconds between entry and finish.
    Engine::Int32 getMinTime() const { return mMinTime; }
    void setMinTime(Engine::Int32 seconds) { mMinTime = seconds; }

    // Copies every table field of other (not the twin).
    void copyFields(const Dungeon& other);

private:
    Engine::Int32 mID;
    char mName[64];
    Engine::Int32 mBattleID;
    Engine::Int32 mLevelLimitation;
    Engine::Int32 mPreTaskID;
    Engine::Int32 mVitalityNeeded;
    Engine::Int32 mRewardMoney;
    Engine::Int32 mRewardExperience;
    Engine::Int32 mRewardID;
    DungeonType mDungeonType;
    DungeonDegree mDungeonDegree;
    Engine::Int32 mCount;
    Engine::Int32 mMinTime;
};
