#include "Projects/Worldhost/Scenes/Arena.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

constexpr Engine::Int32 kDefaultRewardMinute = 1260;
constexpr Engine::Int32 kDefaultWinEnergy = 20;
constexpr Engine::Int32 kDefaultLoseEnergy = 10;
constexpr Engine::Int32 kDefaultAddPointCost = 10;
constexpr Engine::Int32 kDefaultMaxPoint = 5;
constexpr Engine::Int32 kDefaultOpenLevel = 1;
constexpr Engine::Int32 kDefaultEnterLevel = 1;
constexpr Engine::Int32 kDefaultMaxRank = 2000;

// Columns of the reward bands.
constexpr Engine::Int32 kRewardFirst = 0;
constexpr Engine::Int32 kRewardLast = 1;
constexpr Engine::Int32 kRewardMoney = 2;
constexpr Engine::Int32 kRewardGoldMoney = 3;
constexpr Engine::Int32 kRewardItemType = 4;
constexpr Engine::Int32 kRewardItemID = 5;
constexpr Engine::Int32 kRewardItemNum = 6;
constexpr Engine::Int32 kRewardRate = 7;

}  // namespace

Arena* Arena::mInstance = nullptr;

Arena::Arena()
    : mLogger("Arena"),
      mLoading(false),
      mRewardMinute(kDefaultRewardMinute),
      mWinEnergy(kDefaultWinEnergy),
      mLoseEnergy(kDefaultLoseEnergy),
      mAddPointCost(kDefaultAddPointCost),
      mMaxPoint(kDefaultMaxPoint),
      mOpenLevel(kDefaultOpenLevel),
      mEnterLevel(kDefaultEnterLevel),
      mMaxRank(kDefaultMaxRank) {
    mInstance = this;
}

Arena::~Arena() {
    if (mInstance == this) mInstance = nullptr;
}

Arena* Arena::getInstance() { return mInstance; }

bool Arena::initData() {
    if (mMaxRank < 1) return false;
    mInfos.assign(static_cast<size_t>(mMaxRank), Info());
    for (Engine::Int32 rank = 0; rank < mMaxRank; ++rank)
        mInfos[static_cast<size_t>(rank)].mRank = rank;
    return true;
}

bool Arena::loadArenaCfg(Engine::ConfigFile& cfg) {
    mRewardMinute = cfg.getInteger("Game", "ArenaRewardMinute", kDefaultRewardMinute);
    mWinEnergy = cfg.getInteger("Game", "ArenaWinEnergy", kDefaultWinEnergy);
    mLoseEnergy = cfg.getInteger("Game", "ArenaLoseEnergy", kDefaultLoseEnergy);
    mAddPointCost = cfg.getInteger("Game", "AddPointCost", kDefaultAddPointCost);
    mMaxPoint = cfg.getInteger("Game", "ArenaMaxPoint", kDefaultMaxPoint);
    mOpenLevel = cfg.getInteger("Game", "ArenaOpenLevel", kDefaultOpenLevel);
    mEnterLevel = cfg.getInteger("Game", "ArenaEnterLevel", kDefaultEnterLevel);
    mMaxRank = cfg.getInteger("Game", "MaxRank", kDefaultMaxRank);
    return true;
}

bool Arena::loadRewards(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    std::map<Engine::Int32, Reward> rewards;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        // A band may end one past the last rank.
        const Engine::Int32 first = table.getInteger(row, kRewardFirst, 0) - 1;
        const Engine::Int32 last = table.getInteger(row, kRewardLast, 0) - 1;
        if (first < 0 || first > last || first > mMaxRank || last > mMaxRank) {
            mLogger.error("Loading Arena Reward error..rank %d", first + 1);
            continue;
        }
        if (rewards.count(first) != 0) {
            mLogger.error("Loading Arena Reward error..rank %d repeated", first + 1);
            continue;
        }
        Reward& reward = rewards[first];
        reward.mMoney = table.getInteger(row, kRewardMoney, 0);
        reward.mGoldMoney = table.getInteger(row, kRewardGoldMoney, 0);
        reward.mItemType = table.getInteger(row, kRewardItemType, -1);
        reward.mItemID = table.getInteger(row, kRewardItemID, -1);
        reward.mItemNum = table.getInteger(row, kRewardItemNum, 0);
        reward.mRate = table.getInteger(row, kRewardRate, 0);
    }
    mRewards.swap(rewards);
    return true;
}

const Arena::Reward* Arena::getReward(Engine::Int32 rank) const {
    if (rank < 0 || rank >= mMaxRank) return nullptr;
    auto band = mRewards.upper_bound(rank);
    if (band == mRewards.begin()) return nullptr;
    return &(--band)->second;
}

bool Arena::loadRobots(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}

Arena::Info* Arena::getInfo(Engine::Int32 rank) {
    if (rank < 0 || static_cast<size_t>(rank) >= mInfos.size()) return nullptr;
    return &mInfos[static_cast<size_t>(rank)];
}

Engine::Int32 Arena::getRankByAccount(const char*) { return -1; }

void Arena::addPlayer(Player*) {}

void Arena::update() {}

void Arena::addPlayer(Info& info) {
    Info* slot = getInfo(info.mRank);
    if (!slot) return;
    *slot = info;
}
