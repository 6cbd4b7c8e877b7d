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
    return SettingsLoader::loadTable(table, mLogger, path);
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
