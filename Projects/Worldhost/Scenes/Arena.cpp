/*
 * Runs a ranking ladder held as an array in which the position is the zero-based rank, filled with
 * robots that players gradually displace. Two maps find a rank by account or name, so a change to
 * those fields is wrapped in unindex before and index after. The configuration has to be loaded
 * first, because rewards, robot names and the array are all sized or checked against mMaxRank.
 * Players enter and move through switchRank, opponents come from refreshTarget, and rank rewards
 * are derived from rates summed over the ladder.
 */
#include "Projects/Worldhost/Scenes/Arena.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_set>

#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/WorldRandom.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

// These values hold until loadArenaCfg runs, and for keys that the configuration leaves out.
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

// A robot's values.
constexpr Engine::Int32 kRobotLevel = 99;
constexpr Engine::Int32 kRobotIcon = 1;
constexpr Engine::Int32 kRobotBattlePoint = 5;

// Draws of one target choice before the remaining targets are taken in rank order: a
// uniform draw never comes near it, a fixed test source would loop for ever.
constexpr Engine::Int32 kMaxTargetDraws = 100000;

// One row of the target choice: from rank `from` of the challenger on, draws lie in
// trunc(base x factor) .. high - 1 and above floor.
struct TargetBand {
    // Ranks here are zero-based like those of the array, and the floor itself is excluded from the
    // targets.
    Engine::Int32 mFrom;
    double mFactor;
    bool mBaseIsMaxRank;  // the low end follows MaxRank, not the challenger's rank
    Engine::Int32 mFloor;
};
// Ordered by falling start rank, because refreshTarget takes the first row whose start the
// challenger has reached. Rank 215 skips the rows from 7005 down to 1000 and stops at the one from
// 205.
const TargetBand kTargetBands[] = {
    {7005, 0.7, true, 6999}, {7000, 0.7, false, 5004}, {5005, 0.8, false, 4999},
    {5000, 0.7, false, 3004}, {3005, 0.7, false, 2999}, {3000, 0.7, false, 1004},
    {1005, 0.7, false, 999},  {1000, 0.7, false, 204},  {205, 0.7, false, 199},
    {31, 0.7, false, -1},
};

// The first rank of each tier, best first.
const Engine::Int32 kDans[] = {0, 200, 1000, 3000, 5000, 7000};

}  // namespace

Arena* Arena::mInstance = nullptr;

Arena::Arena()
    : mLogger("Arena"),
      mMaxRank(kDefaultMaxRank),
      mTotal(0),
      mRewardMinute(kDefaultRewardMinute),
      mWinEnergy(kDefaultWinEnergy),
      mLoseEnergy(kDefaultLoseEnergy),
      mAddPointCost(kDefaultAddPointCost),
      mMaxPoint(kDefaultMaxPoint),
      mArenaOpenLevel(kDefaultOpenLevel),
      mArenaEnterLevel(kDefaultEnterLevel),
      mLoading(false) {
    mInstance = this;
}

Arena::~Arena() {
    clearData();
    // Leaves the pointer alone when an arena constructed later has taken it over.
    if (mInstance == this) mInstance = nullptr;
}

Arena* Arena::getInstance() { return mInstance; }

bool Arena::loadArenaCfg(Engine::ConfigFile& cfg) {
    mRewardMinute = cfg.getInteger("Game", "ArenaRewardMinute", kDefaultRewardMinute);
    mWinEnergy = cfg.getInteger("Game", "ArenaWinEnergy", kDefaultWinEnergy);
    mLoseEnergy = cfg.getInteger("Game", "ArenaLoseEnergy", kDefaultLoseEnergy);
    mAddPointCost = cfg.getInteger("Game", "AddPointCost", kDefaultAddPointCost);
    mMaxPoint = cfg.getInteger("Game", "ArenaMaxPoint", kDefaultMaxPoint);
    mArenaOpenLevel = cfg.getInteger("Game", "ArenaOpenLevel", kDefaultOpenLevel);
    mArenaEnterLevel = cfg.getInteger("Game", "ArenaEnterLevel", kDefaultEnterLevel);
    mMaxRank = cfg.getInteger("Game", "MaxRank", kDefaultMaxRank);
    return true;
}

// Separate from loadArenaCfg, which accepts whatever number the file holds. The limits matter
// because the target bands are fixed ranks, while the lowest band's range starts at a share of
// MaxRank.
bool Arena::checkMaxRank() {
    if (mMaxRank >= kLowestMaxRank && mMaxRank <= kHighestMaxRank) return true;
    mLogger.error("MaxRank %d is outside %d..%d: some targets could not be drawn.", mMaxRank,
                  kLowestMaxRank, kHighestMaxRank);
    return false;
}

bool Arena::loadRewards(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    // Filled aside and swapped in at the end, so a table that cannot be read leaves the present
    // rewards in place.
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
        // Only the start is stored, as the key. The end is checked above but not kept, so in
        // getReward a band reaches up to the start of the next one.
        Reward& reward = rewards[first];
        reward.mMoney = table.getInteger(row, kRewardMoney, 0);
        reward.mGoldMoney = table.getInteger(row, kRewardGoldMoney, 0);
        reward.mItemType = table.getInteger(row, kRewardItemType, -1);
        reward.mItemID = table.getInteger(row, kRewardItemID, -1);
        reward.mItemNum = table.getInteger(row, kRewardItemNum, 0);
        reward.mRate = table.getInteger(row, kRewardRate, 0);
    }
    mRewards.swap(rewards);
    // The reward of the top rank, from which calRankReward subtracts. With mMaxRank 3 and rates
    // 300, 200, 200 the sum is 700 and mTotal is 7.
    mTotal = static_cast<Engine::Int32>(rateSum(mMaxRank) / 100);
    return true;
}

bool Arena::loadRobots(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        std::string name = table.getString(row, 0, "");
        // One repeated name rejects the whole table, since mInfoByName can point a name to a
        // single rank.
        if (!seen.insert(name).second) {
            mLogger.error("Loading Arena Robot Name error..at line %d repeated", row);
            return false;
        }
        names.push_back(std::move(name));
    }
    // Each rank starts out as a robot and needs a name of its own, so there must be at least
    // mMaxRank of them; surplus names are left unused.
    if (static_cast<Engine::Int64>(names.size()) < mMaxRank) {
        mLogger.error("Robot Name Not Enough--%d = %d", mMaxRank,
                      static_cast<Engine::Int32>(names.size()));
        return false;
    }
    mRobotNames.swap(names);
    return true;
}

bool Arena::initData() {
    if (mMaxRank < 1) return false;
    // The array keeps this size until the next initData or clearData, and pointers from getInfo
    // and getTarget stay valid that long. Calling this again throws away the standing of all
    // players in memory.
    mInfo.assign(static_cast<size_t>(mMaxRank), Info());
    mInfoByAccount.clear();
    mInfoByName.clear();
    for (Engine::Int32 rank = 0; rank < mMaxRank; ++rank) {
        Info& info = mInfo[static_cast<size_t>(rank)];
        info.mRank = rank;
        info.mValid = true;
        info.mIsRobot = true;
        if (static_cast<size_t>(rank) < mRobotNames.size())
            copyTextField(info.mName, sizeof(info.mName), mRobotNames[rank].c_str());
        info.mLevel = kRobotLevel;
        info.mIcon = kRobotIcon;
        info.mBattlePoint = kRobotBattlePoint;
        info.mVip = 0;
        index(info);
    }
    return true;
}

void Arena::clearData() {
    mInfo.clear();
    mInfo.shrink_to_fit();
    // With mMaxRank at 0, initData refuses to run and getReward finds nothing, so the
    // configuration and the rewards have to be loaded again first. The robot names are kept.
    mMaxRank = 0;
    mTotal = 0;
    mInfoByAccount.clear();
    mInfoByName.clear();
    mRewards.clear();
}

Arena::Info* Arena::getInfo(Engine::Int32 rank) {
    if (rank < 0 || static_cast<size_t>(rank) >= mInfo.size()) return nullptr;
    return &mInfo[static_cast<size_t>(rank)];
}

const Arena::Reward* Arena::getReward(Engine::Int32 rank) const {
    if (rank < 0 || rank >= mMaxRank) return nullptr;
    // upper_bound gives the first band starting after the rank, so the one before it covers the
    // rank. With bands at 0, 1 and 10, rank 5 finds 10 and steps back to 1. A rank ahead of the
    // first band has no reward.
    auto band = mRewards.upper_bound(rank);
    if (band == mRewards.begin()) return nullptr;
    return &(--band)->second;
}

Engine::Int32 Arena::getRankByAccount(const char* account) const {
    if (account == nullptr) return -1;
    auto found = mInfoByAccount.find(account);
    return found == mInfoByAccount.end() ? -1 : found->second;
}

Engine::Int32 Arena::getRankByName(const char* name) const {
    if (name == nullptr) return -1;
    auto found = mInfoByName.find(name);
    return found == mInfoByName.end() ? -1 : found->second;
}

void Arena::unindex(const Info& info) {
    auto account = mInfoByAccount.find(info.mAccount);
    // The entry is erased only if it points to this rank. When two places share a name the map
    // holds the rank indexed last, and removing the other place must not take that entry away.
    if (account != mInfoByAccount.end() && account->second == info.mRank)
        mInfoByAccount.erase(account);
    auto name = mInfoByName.find(info.mName);
    if (name != mInfoByName.end() && name->second == info.mRank) mInfoByName.erase(name);
}

void Arena::index(const Info& info) {
    // Empty texts are not indexed; otherwise all places without an account would compete for one
    // key.
    if (info.mAccount[0] != '\0') mInfoByAccount[info.mAccount] = info.mRank;
    if (info.mName[0] != '\0') mInfoByName[info.mName] = info.mRank;
}

void Arena::fillFromPlayer(Info& info, Player* player) {
    copyTextField(info.mUUID, sizeof(info.mUUID), player->getUUID());
    copyTextField(info.mAccount, sizeof(info.mAccount), player->getAccount());
    copyTextField(info.mName, sizeof(info.mName), player->getName());
    info.mLevel = player->getLevel();
    info.mIcon = player->getIcon();
    info.mBattlePoint = player->getBattlePoint(false);
    info.mVip = player->getVipLevel();
}

// Puts a ready record at the rank it names, replacing the occupant. It changes memory alone and
// writes nothing to the database, unlike the overload for a player.
void Arena::addPlayer(Info& info) {
    Info* place = getInfo(info.mRank);
    if (place == nullptr) return;
    // Must come before the texts are overwritten, as the old account and name are the keys to
    // remove.
    unindex(*place);
    place->mValid = true;
    place->mModified = true;
    place->mIsRobot = info.mIsRobot;
    std::memcpy(place->mUUID, info.mUUID, sizeof(place->mUUID));
    std::memcpy(place->mAccount, info.mAccount, sizeof(place->mAccount));
    std::memcpy(place->mName, info.mName, sizeof(place->mName));
    // The arrays are copied whole, so the last byte is forced to zero in case the source had no
    // terminator.
    place->mUUID[sizeof(place->mUUID) - 1] = '\0';
    place->mAccount[sizeof(place->mAccount) - 1] = '\0';
    place->mName[sizeof(place->mName) - 1] = '\0';
    place->mLevel = info.mLevel;
    place->mIcon = info.mIcon;
    place->mBattlePoint = info.mBattlePoint;
    place->mVip = info.mVip;
    index(*place);
}

void Arena::addPlayer(Player* player) {
    if (player == nullptr || player->getLevel() < mArenaEnterLevel) return;
    // Refreshes a player who already holds a rank; one without a rank is left out, since the first
    // place is gained through switchRank. Players below mArenaEnterLevel are ignored.
    Info* place = getInfo(getRankByAccount(player->getAccount()));
    if (place == nullptr) return;
    unindex(*place);
    place->mValid = true;
    place->mModified = true;
    place->mIsRobot = false;
    fillFromPlayer(*place, player);
    index(*place);
    if (GameDB* db = GameDB::getInstance()) db->saveArenaInfoOnly(*place);
}

void Arena::updateChallenger(Info* info) {
    PlayerSet* players = PlayerSet::getInstance();
    if (info == nullptr || info->mIsRobot || players == nullptr) return;
    // The player is looked up by UUID; when PlayerSet does not have them, the stored values stay.
    Player* player = players->getPlayerByUUID(info->mUUID);
    if (player == nullptr) return;
    // Account and name are not touched, so the index maps need no update.
    info->mIcon = player->getIcon();
    info->mLevel = player->getLevel();
    info->mVip = player->getVipLevel();
    info->mBattlePoint = player->getBattlePoint(false);
}

void Arena::updateChallenger(Player* player) {
    if (player == nullptr) return;
    updateChallenger(getInfo(getRankByAccount(player->getAccount())));
}

void Arena::update() {
    for (Info& info : mInfo) updateChallenger(&info);
}

void Arena::onPlayerLevelUp(Player* player) {
    if (player == nullptr) return;
    Info* place = getInfo(getRankByAccount(player->getAccount()));
    if (place == nullptr) return;
    place->mLevel = player->getLevel();
    place->mModified = true;
    if (GameDB* db = GameDB::getInstance()) db->saveArenaInfoOnly(*place);
}

std::vector<Engine::Int32> Arena::refreshTarget(Player* player) {
    const Engine::Int32 own = player != nullptr ? getRankByAccount(player->getAccount()) : -1;
    Engine::Int32 low = 0;
    Engine::Int32 high = 0;
    Engine::Int32 floor = -1;
    if (own < 0) {
        // A player without a rank draws from the last fifth of the ladder: with MaxRank 2000 that
        // is 1600 to 1999.
        low = static_cast<Engine::Int32>(mMaxRank * 0.8);
        high = mMaxRank;
        floor = low - 1;
    } else if (own <= 30) {
        low = 0;
        // The top places share one pool, ranks 0 to 29, so these challengers can also meet
        // opponents ranked below them. From 31 on, targets are better ranks.
        high = 30;
    } else {
        for (const TargetBand& band : kTargetBands) {
            if (own < band.mFrom) continue;
            // Rank 215 gives trunc(150.5) = 150, but the floor 199 limits the targets to 200..214.
            // Rank 1002 gives 701 with floor 204, so 701..1001 are open.
            low = static_cast<Engine::Int32>((band.mBaseIsMaxRank ? mMaxRank : own) * band.mFactor);
            high = own;
            floor = band.mFloor;
            break;
        }
    }
    // The places a draw may give: above the floor, below MaxRank and not the own one.
    std::vector<Engine::Int32> candidates;
    for (Engine::Int32 rank = std::max(low, floor + 1); rank < std::min(high, mMaxRank); ++rank)
        if (rank != own) candidates.push_back(rank);
    // Capped by the candidates that exist: near a floor there can be fewer than kTargetCount, and
    // the loop would otherwise wait for ranks it cannot draw.
    const size_t wanted = std::min(candidates.size(), static_cast<size_t>(kTargetCount));
    std::set<Engine::Int32> drawn;
    for (Engine::Int32 draws = 0; drawn.size() < wanted && draws < kMaxTargetDraws; ++draws) {
        const Engine::Int32 d = WorldRandom::draw(low, high - 1);
        // Draws cover the whole range from low, so those at or under the floor and the
        // challenger's own rank are thrown away here. The set drops repeats and returns the ranks
        // in ascending order.
        if (d < mMaxRank && d > floor && d != own) drawn.insert(d);
    }
    for (size_t i = 0; drawn.size() < wanted && i < candidates.size(); ++i)
        drawn.insert(candidates[i]);
    return std::vector<Engine::Int32>(drawn.begin(), drawn.end());
}

void Arena::getTarget(Player* player, std::map<Engine::Int32, Info*>& infoList) {
    // Entries are added to what infoList already holds, and the pointers lead into mInfo, so a
    // later rank change shows through them.
    for (Engine::Int32 rank : refreshTarget(player)) {
        Info* info = getInfo(rank);
        if (info != nullptr && info->mValid) infoList[rank] = info;
    }
}

bool Arena::switchRank(Player* srcPlayer, Engine::Int32 dstRank) {
    GameDB* db = GameDB::getInstance();
    Info* target = getInfo(dstRank);
    // The database is required up front, so a failed call leaves the ladder untouched.
    if (srcPlayer == nullptr || db == nullptr || target == nullptr) return false;
    Info* own = getInfo(getRankByAccount(srcPlayer->getAccount()));
    // Challenging one's own place changes nothing and counts as success, without a save.
    if (own == target) return true;
    if (own == nullptr) {
        // The occupant, robot or player, leaves the ladder.
        unindex(*target);
        target->mModified = true;
        target->mValid = true;
        target->mIsRobot = false;
        fillFromPlayer(*target, srcPlayer);
        index(*target);
        db->saveArenaInfoOnly(*target);
        return true;
    }
    // Both places leave the maps while their records still carry their own ranks, because unindex
    // compares the rank before it erases.
    unindex(*own);
    unindex(*target);
    Info swapped = *target;
    const Engine::Int32 ownRank = own->mRank;
    *target = *own;
    // The whole record was copied, rank included, so each place gets its rank back. When a player
    // at 50 takes 20, place 20 holds the player with mRank 20 and place 50 the former occupant
    // with mRank 50.
    target->mRank = dstRank;
    *own = swapped;
    own->mRank = ownRank;
    own->mModified = true;
    target->mModified = true;
    own->mValid = true;
    target->mValid = true;
    index(*own);
    index(*target);
    db->switchArenaInfo(*own, *target);
    return true;
}

// Adds the rates of all places better than the given rank, which itself is not counted; rank 0
// gives 0. The sum is 64 bits wide and is divided by 100 before the callers narrow it.
Engine::Int64 Arena::rateSum(Engine::Int32 rank) const {
    Engine::Int64 sum = 0;
    for (Engine::Int32 place = 0; place < rank; ++place) {
        if (const Reward* reward = getReward(place)) sum += reward->mRate;
    }
    return sum;
}

Engine::Int32 Arena::calRankReward(Engine::Int32 rank) const {
    // -1 is what the rank lookups return for a player who is not on the ladder. With rates 300,
    // 200, 200 and mTotal 7, ranks 0, 1 and 2 are worth 7, 4 and 2.
    if (rank == -1) return 0;
    return mTotal - static_cast<Engine::Int32>(rateSum(rank) / 100);
}

Engine::Int32 Arena::calRankUpReward(Engine::Int32 newRank, Engine::Int32 oldRank) const {
    // Pays the difference between two ranks: from 2 to 0 in that example gives 7 - 2 = 5. Falling
    // from 0 to 2 would be -5 and is raised to 0. An old rank of -1 counts as 0, so a first entry
    // earns the full value.
    return std::max(0, calRankReward(newRank) - calRankReward(oldRank));
}

Engine::Int32 Arena::getArenaDan(Engine::Int32 rank) {
    // A player without a rank is put in the lowest tier. Otherwise the result is the first rank of
    // the tier: 199 gives 0, 250 gives 200, and anything from 7000 on gives 7000.
    if (rank < 0) return kDans[5];
    for (size_t tier = 1; tier < sizeof(kDans) / sizeof(kDans[0]); ++tier)
        if (rank < kDans[tier]) return kDans[tier - 1];
    return kDans[5];
}

Engine::Int32 Arena::getWinEnergy(Player* player) {
    // Twice what getLoseEnergy gives for the same level: level 11 yields 40 for a win and 20 for a
    // loss.
    return player != nullptr ? (player->getLevel() + 9) * 2 : 0;
}

Engine::Int32 Arena::getLoseEnergy(Player* player) {
    return player != nullptr ? player->getLevel() + 9 : 0;
}
