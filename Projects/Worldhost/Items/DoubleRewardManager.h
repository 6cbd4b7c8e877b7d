#pragma once

#include <functional>
#include <map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Double-reward periods read from "settings/doublereward.txt" and the periods in force at
// the last refresh (update(), once a minute), per reward kind. What a double reward doubles
// is the scripts' business. Main thread only (or under the script lock).
class DoubleRewardManager {
public:
    enum Type : Engine::Int32 {
        T_Unknown = -1,
        T_Dungeon = 0,
        T_HeroDungeon = 1,
        T_Arena = 2,
        T_BossBattle = 3,
        T_Manor = 4,
        T_Count = 5,
    };

    // One period: its kind and its first and last second (seconds since the epoch).
    struct Info {
        Type mType = T_Unknown;
        Engine::Int32 mBeginTime = 0;
        Engine::Int32 mEndTime = 0;
    };

    DoubleRewardManager();
    ~DoubleRewardManager();
    DoubleRewardManager(const DoubleRewardManager&) = delete;
    DoubleRewardManager& operator=(const DoubleRewardManager&) = delete;

    // The component while it exists, else null.
    static DoubleRewardManager* getInstance();

    // Whether the file exists.
    static bool isConfigReady(const char* path);
    // Replaces the periods with the table's rows (kind, begin, end; times as
    // "year;month;day;hour;minute;second" local time). False, with the periods unchanged,
    // when the table cannot be read or a time is empty or malformed ("Time error at line %d."
    // with the data row counted from 1).
    [[nodiscard]] bool loadConfig(const char* path);
    // Works out which periods are in force now, both ends inclusive; of two of one kind the
    // later row wins.
    void update();
    void clearConfig();

    bool isDouble(Type type) const;
    // The period in force of a kind, or {T_Unknown, 0, 0}.
    const Info& getDoubleInfo(Type type) const;
    // Every period in file order.
    const std::vector<Info>& getAllInfo() const { return mInfo; }

    // Test seam: the calendar time in seconds of update() (the wall clock when null).
    void setClock(std::function<Engine::Int64()> clock) { mClock = std::move(clock); }

private:
    static DoubleRewardManager* mInstance;

    std::vector<Info> mInfo;
    std::map<Type, Info> mIsDouble;
    Engine::ConsoleLogger mLogger;
    std::function<Engine::Int64()> mClock;
};
