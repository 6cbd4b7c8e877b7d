/*
 * Builds a dungeon with placeholder values, ties it to a script object for its lifetime, and
 * copies the table fields from one dungeon to another. The copy leaves the script object alone, so
 * a dungeon already in use can take new values in place.
 */
#include "Projects/Worldhost/Scenes/Dungeon.h"

#include "Engine/ConsoleLogger.h"
#include "Projects/Worldhost/Script/DungeonProxy.h"
#include "Projects/Worldhost/Script/PyText.h"

Dungeon::Dungeon(Engine::Int32 id)
    : mID(id),
      mName{},
      mBattleID(0),
      mLevelLimitation(0),
      mPreTaskID(0),
      mVitalityNeeded(0),
      mRewardMoney(0),
      mRewardExperience(0),
      mRewardID(0),
      mDungeonType(DT_Unknown),
      mDungeonDegree(DD_Unknown),
      mCount(1),
      mMinTime(0) {
    // With no interpreter running, the dungeon is built without a script object and nothing is
    // logged.
    if (Py_IsInitialized() && !tryCreatePyObject("dungeon", "Dungeon")) {
        Engine::ConsoleLogger("Dungeon").error("Creating the script object of dungeon %d failed.",
                                               id);
    }
}

Dungeon::~Dungeon() { destroyPyObject(); }

void Dungeon::setName(const char* name) { copyTextField(mName, sizeof(mName), name ? name : ""); }

// A new table field must be added here too, or reloading would leave its old value in live
// dungeons.
void Dungeon::copyFields(const Dungeon& other) {
    mID = other.mID;
    mBattleID = other.mBattleID;
    mLevelLimitation = other.mLevelLimitation;
    setName(other.mName);
    mPreTaskID = other.mPreTaskID;
    mRewardExperience = other.mRewardExperience;
    mRewardID = other.mRewardID;
    mRewardMoney = other.mRewardMoney;
    mVitalityNeeded = other.mVitalityNeeded;
    mCount = other.mCount;
    mMinTime = other.mMinTime;
    mDungeonDegree = other.mDungeonDegree;
    mDungeonType = other.mDungeonType;
}
