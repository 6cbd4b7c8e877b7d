#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

class Player;

// The arena ladder: MaxRank rank entries, the arena settings of [Game], rewards and robot
// names. Main thread only.
class Arena {
public:
    // One rank entry.
    struct Info {
        static constexpr Engine::Int32 kTextSize = 64;
        bool mValid = false;
        bool mIsRobot = false;
        bool mModified = false;  // changed since its row was last queued
        Engine::Int32 mRank = -1;
        char mUUID[kTextSize] = {};
        char mAccount[kTextSize] = {};
        char mName[kTextSize] = {};
        Engine::Int32 mLevel = 0;
        Engine::Int32 mIcon = 0;
        Engine::Int32 mBattlePoint = 0;
        Engine::Int32 mVip = 0;
    };

    // The reward of a band of ranks.
    struct Reward {
        Engine::Int32 mMoney = 0;
        Engine::Int32 mGoldMoney = 0;
        Engine::Int32 mItemType = -1;
        Engine::Int32 mItemID = -1;
        Engine::Int32 mItemNum = 0;
        Engine::Int32 mRate = 0;
    };

    Arena();
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    static Arena* getInstance();

    // Makes the MaxRank rank entries; false when MaxRank is below 1.
    [[nodiscard]] bool initData();
    // Reads the arena keys of [Game]; always true.
    bool loadArenaCfg(Engine::ConfigFile& cfg);
    // Reads the reward bands (first rank, last rank counted from 1, then the reward): a row
    // outside 0 .. MaxRank or repeating a band start is logged and skipped; false only
    // when the file cannot be read.
    [[nodiscard]] bool loadRewards(const char* path);
    [[nodiscard]] bool loadRobots(const char* path);

    void setLoading(bool loading) { mLoading = loading; }
    bool isLoading() const { return mLoading; }

    Engine::Int32 getMaxRank() const { return mMaxRank; }
    // Null outside 0 .. MaxRank - 1 or before initData.
    Info* getInfo(Engine::Int32 rank);
    // The band holding a rank: the one with the largest start not above it. Null outside
    // 0 .. MaxRank - 1 or when no band starts at or before the rank.
    const Reward* getReward(Engine::Int32 rank) const;
    Engine::Int32 getMaxPoint() const { return mMaxPoint; }
    // The account's rank, -1 when it has none.
    Engine::Int32 getRankByAccount(const char* account);
    // Minute of the day of the daily arena reward.
    Engine::Int32 getRewardMinute() const { return mRewardMinute; }
    Engine::Int32 getWinEnergy() const { return mWinEnergy; }
    Engine::Int32 getLoseEnergy() const { return mLoseEnergy; }
    Engine::Int32 getAddPointCost() const { return mAddPointCost; }
    Engine::Int32 getOpenLevel() const { return mOpenLevel; }
    Engine::Int32 getEnterLevel() const { return mEnterLevel; }

    // Refreshes a ranked player's entry from the live player and saves it.
    void addPlayer(Player* player);
    // Stores a loaded entry at its rank; an entry outside the ranking is ignored.
    void addPlayer(Info& info);
    // Refreshes the entries of ranked on-line players.
    void update();

private:
    static Arena* mInstance;

    Engine::ConsoleLogger mLogger;
    std::vector<Info> mInfos;
    std::map<Engine::Int32, Reward> mRewards;  // by the band's first rank (0-based)
    bool mLoading;
    Engine::Int32 mRewardMinute;
    Engine::Int32 mWinEnergy;
    Engine::Int32 mLoseEnergy;
    Engine::Int32 mAddPointCost;
    Engine::Int32 mMaxPoint;
    Engine::Int32 mOpenLevel;
    Engine::Int32 mEnterLevel;
    Engine::Int32 mMaxRank;
};
