#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

class Player;

// The arena ladder: MaxRank places (0 the top), each held by a robot until a player wins it,
// the arena settings of [Game], the reward bands and the robot names. Main thread only.
class Arena {
public:
    // One place of the ladder.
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
        Engine::Int32 mRate = 0;  // climb reward of each place of the band, in hundredths
    };

    // A ladder smaller or larger than this leaves some target band with fewer than five
    // places to draw from.
    static constexpr Engine::Int32 kLowestMaxRank = 21;
    static constexpr Engine::Int32 kHighestMaxRank = 10001;
    // Targets drawn for a challenger.
    static constexpr Engine::Int32 kTargetCount = 5;

    Arena();
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    static Arena* getInstance();

    // Reads the arena keys of [Game]; always true.
    bool loadArenaCfg(Engine::ConfigFile& cfg);
    // False, with the reason logged, when MaxRank lies outside kLowestMaxRank ..
    // kHighestMaxRank (the start-up stops).
    [[nodiscard]] bool checkMaxRank();
    // Reads the reward bands (first rank, last rank counted from 1, then the reward): a row
    // outside 0 .. MaxRank or repeating a band start is logged and skipped; false only
    // when the file cannot be read.
    [[nodiscard]] bool loadRewards(const char* path);
    // Reads the robot names (column 0, one a row); false on a repeated name or fewer names
    // than places.
    [[nodiscard]] bool loadRobots(const char* path);
    // Seats a robot at every place: place r holds robot name r. False when MaxRank is below
    // 1.
    [[nodiscard]] bool initData();
    // Frees the places and empties the indexes and the rewards.
    void clearData();

    void setLoading(bool loading) { mLoading = loading; }
    bool isLoading() const { return mLoading; }

    // A stored place put back at its rank; a place outside the ladder is ignored. The
    // previous occupant's index entries go.
    void addPlayer(Info& info);
    // Log-in refresh of the player's place (level at least ArenaEnterLevel), saved.
    void addPlayer(Player* player);
    // Copies the live values of every on-line player into his place; nothing is saved.
    void update();
    void updateChallenger(Player* player);
    void updateChallenger(Info* info);
    // Copies the player's level into his place and saves the place.
    void onPlayerLevelUp(Player* player);

    // Null outside 0 .. MaxRank - 1 or before initData.
    Info* getInfo(Engine::Int32 rank);
    // The band holding a rank: the one with the largest start not above it. Null outside
    // 0 .. MaxRank - 1 or when no band starts at or before the rank.
    const Reward* getReward(Engine::Int32 rank) const;
    // The account's or occupant name's rank, -1 when it holds none.
    Engine::Int32 getRankByAccount(const char* account) const;
    Engine::Int32 getRankByName(const char* name) const;

    // Five distinct target ranks in ascending order, fewer only when the ladder has fewer
    // places to draw from.
    std::vector<Engine::Int32> refreshTarget(Player* player);
    // Adds the valid places of a fresh draw to infoList under their ranks.
    void getTarget(Player* player, std::map<Engine::Int32, Info*>& infoList);
    // Moves the player to dstRank after a won challenge: a player without a place takes it
    // and its occupant leaves the ladder, a placed player swaps places. Both places are
    // stored in one write. False without the game database or the place.
    bool switchRank(Player* srcPlayer, Engine::Int32 dstRank);

    // The climb reward owed for reaching a rank from nowhere; 0 for -1.
    Engine::Int32 calRankReward(Engine::Int32 rank) const;
    Engine::Int32 calRankUpReward(Engine::Int32 newRank, Engine::Int32 oldRank) const;
    // The first rank of the rank's tier (7000 for no place).
    static Engine::Int32 getArenaDan(Engine::Int32 rank);
    static Engine::Int32 getWinEnergy(Player* player);
    static Engine::Int32 getLoseEnergy(Player* player);

    Engine::Int32 getMaxRank() const { return mMaxRank; }
    Engine::Int32 getRewardMinute() const { return mRewardMinute; }
    Engine::Int32 getAddPointCost() const { return mAddPointCost; }
    Engine::Int32 getMaxPoint() const { return mMaxPoint; }
    Engine::Int32 getArenaOpenLevel() const { return mArenaOpenLevel; }
    Engine::Int32 getArenaEnterLevel() const { return mArenaEnterLevel; }
    Engine::Int32 getTotal() const { return mTotal; }

private:
    static Arena* mInstance;

    // Takes the live player's values into the place (UUID, account, name, level, icon,
    // battle point, VIP).
    static void fillFromPlayer(Info& info, Player* player);
    // Removes the index entries that name this place's occupant.
    void unindex(const Info& info);
    // Indexes the place's occupant to its rank (a robot's empty account never).
    void index(const Info& info);
    // Adds the places of the climb reward from rank 0 to rank - 1, in hundredths.
    Engine::Int64 rateSum(Engine::Int32 rank) const;

    Engine::ConsoleLogger mLogger;
    std::vector<Info> mInfo;
    Engine::Int32 mMaxRank;
    std::unordered_map<std::string, Engine::Int32> mInfoByAccount;
    std::unordered_map<std::string, Engine::Int32> mInfoByName;
    std::vector<std::string> mRobotNames;
    std::map<Engine::Int32, Reward> mRewards;  // by the band's first rank (0-based)
    Engine::Int32 mTotal;
    Engine::Int32 mRewardMinute;
    Engine::Int32 mWinEnergy;
    Engine::Int32 mLoseEnergy;
    Engine::Int32 mAddPointCost;
    Engine::Int32 mMaxPoint;
    Engine::Int32 mArenaOpenLevel;
    Engine::Int32 mArenaEnterLevel;
    bool mLoading;
};
