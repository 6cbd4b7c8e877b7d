/*
 * Holds seven numbers per job, read from a table file, and answers them by job and position.
 * loadConfig() fills the map and getPowerCos() reads it; before a load every lookup gives 0. The
 * object is reached through getInstance() from its construction until its destruction.
 */
#include "Projects/Worldhost/Character/Power.h"

#include "Engine/FileUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

Power* Power::mInstance = nullptr;

Power::Power() : mLogger("Power") { mInstance = this; }

Power::~Power() {
    clearConfig();
    if (mInstance == this) mInstance = nullptr;
}

Power* Power::getInstance() { return mInstance; }

// Adds rows to those already held, so a job from an earlier load counts as repeated just like one
// listed twice. Rows stored before the repeated one stay.
bool Power::loadConfig(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        PowerInfo info;
        info.mJob = table.getInteger(row, 0, 0);
        info.mLife = table.getInteger(row, 1, 0);
        info.mAttack = table.getInteger(row, 2, 0);
        info.mDefence = table.getInteger(row, 3, 0);
        info.mCritical = table.getInteger(row, 4, 0);
        info.mAntiCritical = table.getInteger(row, 5, 0);
        info.mHit = table.getInteger(row, 6, 0);
        info.mDodge = table.getInteger(row, 7, 0);
        if (mPowerInfo.count(info.mJob) != 0) {
            mLogger.error("PowerCosConfig job %d already exists.", info.mJob);
            return false;
        }
        mPowerInfo[info.mJob] = info;
    }
    return true;
}

// Looks only at whether the file can be reached, not at whether a table was loaded.
bool Power::isConfigReady(const char* path) const {
    return path != nullptr && Engine::FileUtils::canAccessPath(path);
}

// The index is the column number in the file, from 1 for life to 7 for dodge. An unknown job or
// index gives 0, the same as a stored 0.
Engine::Int32 Power::getPowerCos(Engine::Int32 job, Engine::Int32 index) const {
    auto found = mPowerInfo.find(job);
    if (found == mPowerInfo.end()) return 0;
    const PowerInfo& info = found->second;
    switch (index) {
        case 1:
            return info.mLife;
        case 2:
            return info.mAttack;
        case 3:
            return info.mDefence;
        case 4:
            return info.mCritical;
        case 5:
            return info.mAntiCritical;
        case 6:
            return info.mHit;
        case 7:
            return info.mDodge;
        default:
            return 0;
    }
}
