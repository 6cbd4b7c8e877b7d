/*
 * Holds the configured reward periods and, per kind, a snapshot of the one in force. loadConfig
 * fills the table, update compares it with the clock and rebuilds the snapshot, and isDouble and
 * getDoubleInfo read the snapshot alone. A newly loaded or cleared table therefore takes effect at
 * the next update.
 */
#include "Projects/Worldhost/Items/DoubleRewardManager.h"

#include <ctime>

#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

constexpr int kColumnType = 0;
constexpr int kColumnBegin = 1;
constexpr int kColumnEnd = 2;

// Has static storage because getDoubleInfo returns a reference to it.
const DoubleRewardManager::Info kNoPeriod;

}  // namespace

DoubleRewardManager* DoubleRewardManager::mInstance = nullptr;

DoubleRewardManager::DoubleRewardManager() : mLogger("DoubleRewardManager") { mInstance = this; }

DoubleRewardManager::~DoubleRewardManager() {
    clearConfig();
    if (mInstance == this) mInstance = nullptr;
}

DoubleRewardManager* DoubleRewardManager::getInstance() { return mInstance; }

bool DoubleRewardManager::isConfigReady(const char* path) {
    return path != nullptr && Engine::FileUtils::canAccessPath(path);
}

bool DoubleRewardManager::loadConfig(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    // Rows are collected aside and swapped in at the end, so an error halfway leaves the current
    // periods in place.
    std::vector<Info> periods;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        Info info;
        info.mType = static_cast<Type>(table.getInteger(row, kColumnType, 0));
        info.mBeginTime = Engine::StringUtils::buildTime(table.getString(row, kColumnBegin, ""));
        info.mEndTime = Engine::StringUtils::buildTime(table.getString(row, kColumnEnd, ""));
        if (info.mBeginTime < 1 || info.mEndTime < 1) {
            mLogger.error("Time error at line %d.", row + 1);
            return false;
        }
        periods.push_back(info);
    }
    mInfo.swap(periods);
    return true;
}

void DoubleRewardManager::update() {
    mIsDouble.clear();
    const Engine::Int64 now = mClock ? mClock() : static_cast<Engine::Int64>(std::time(nullptr));
    for (const Info& info : mInfo) {
        // A period from 100 to 200 counts at 100 and at 200 but not at 201.
        if (info.mBeginTime <= now && now <= info.mEndTime) mIsDouble[info.mType] = info;
    }
}

void DoubleRewardManager::clearConfig() { mInfo.clear(); }

bool DoubleRewardManager::isDouble(Type type) const { return mIsDouble.count(type) != 0; }

// A reference to a period found here points into the snapshot and is valid until the next update
// clears it; copy the value to keep it longer.
const DoubleRewardManager::Info& DoubleRewardManager::getDoubleInfo(Type type) const {
    auto found = mIsDouble.find(type);
    return found != mIsDouble.end() ? found->second : kNoPeriod;
}
