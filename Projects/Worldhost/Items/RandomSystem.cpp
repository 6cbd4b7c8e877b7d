/*
 * Turns the lottery's price and prize tables into weighted pools and answers draw requests from
 * them. A pool maps a job to rows keyed by the running sum of their rates, and its totals map
 * holds the last of those sums, so the two have to change together. loadConfigs must have filled
 * them before random can succeed. random hands a request to drawForMoney or drawForGold, which
 * check the pools first, then take the payment, update the player's counters, draw through drawOne
 * and save the player. Prizes are only appended to the caller's lists.
 */
#include "Projects/Worldhost/Items/RandomSystem.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/SettingsLoader.h"
#include "Projects/Worldhost/WorldRandom.h"

namespace {

// Operation-log types of the charges and the lottery's reason.
constexpr Engine::Int32 kLogMoney = 17;
constexpr Engine::Int32 kLogGoldMoney = 18;
constexpr Engine::Int32 kLotteryReason = 18;
constexpr const char* kExtraText = "NULL";

// Columns of the prize file.
enum PrizeColumn { PC_Kind, PC_Job, PC_Tier, PC_Rate, PC_Prize, PC_Horse };
// Tiers.
constexpr Engine::Int32 kNormal = 0;
constexpr Engine::Int32 kEx = 1;

// A whole decimal integer in the Int32 range.
bool readInteger(const std::string& text, Engine::Int32& value) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not reset it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long long read = std::strtoll(text.c_str(), &end, 10);
    // The end check refuses trailing text: "12" passes, "12a" and "12 " do not.
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    // long long is wider than Int32, so 3000000000 parses without an error and has to be refused
    // here before the cast.
    if (read < std::numeric_limits<Engine::Int32>::min() ||
        read > std::numeric_limits<Engine::Int32>::max())
        return false;
    value = static_cast<Engine::Int32>(read);
    return true;
}

// A draw in 0..sum - 1 (sum >= 1). Both totals of a draw are at most the Int32 limit, so a
// sum beyond it is drawn from two 16-bit halves.
Engine::Int64 drawBelow(Engine::Int64 sum) {
    if (sum - 1 <= std::numeric_limits<Engine::Int32>::max())
        return WorldRandom::draw(0, static_cast<Engine::Int32>(sum - 1));
    // The two halves form a value in 0..4294967295, and sum is at most 4294967294 (two Int32
    // limits), so the remainder can reach each number below sum.
    const Engine::Int64 high = WorldRandom::draw(0, 0xFFFF);
    return ((high << 16) | WorldRandom::draw(0, 0xFFFF)) % sum;
}

// The stored number means different things by kind: for the money kind it is the free draws left,
// for the gold-money kinds the draws up to and including the next Ex draw.
Engine::Int32 countOf(const Player* player, Engine::Int32 kind) {
    return player->getRandomCount(kind);
}

}  // namespace

RandomSystem* RandomSystem::mInstance = nullptr;

// The newest component built this way becomes the one getInstance returns.
RandomSystem::RandomSystem() : mLogger("RandomSystem") { mInstance = this; }

// Leaves mInstance alone, so the temporary table set in loadConfigs never replaces the live
// component.
RandomSystem::RandomSystem(Scratch) : mLogger("RandomSystem") {}

RandomSystem::~RandomSystem() {
    clearConfigs();
    // The test matters when a scratch set is destroyed: clearing the pointer then would lose the
    // live component.
    if (mInstance == this) mInstance = nullptr;
}

RandomSystem* RandomSystem::getInstance() { return mInstance; }

bool RandomSystem::isConfigReady(const char* path) {
    return path != nullptr && Engine::FileUtils::canAccessPath(path);
}

// Keeps the clock and the instance pointer. With the totals gone, drawTotal gives 0 and the draw
// functions refuse before charging.
void RandomSystem::clearConfigs() {
    mItemOneCostMoney = mItemOneCostGold = mItemTenCostMoney = mItemTenCostGold = 0;
    mPetOneCostMoney = mPetOneCostGold = mPetTenCostMoney = mPetTenCostGold = 0;
    mOff = mBeginTime = mEndTime = 0;
    for (Pool* pool :
         {&mItemByMoney, &mItemByGold, &mItemByGoldEx, &mPetByMoney, &mPetByGold, &mPetByGoldEx})
        pool->clear();
    for (Totals* totals : {&mItemByMoneyMOD, &mItemByGoldMOD, &mItemByGoldExMOD, &mPetByMoneyMOD,
                           &mPetByGoldMOD, &mPetByGoldExMOD})
        totals->clear();
}

bool RandomSystem::loadCost(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    // Column order of the file.
    Engine::Int32* const prices[] = {&mItemOneCostMoney, &mItemTenCostMoney, &mItemOneCostGold,
                                     &mItemTenCostGold,  &mPetOneCostMoney,  &mPetTenCostMoney,
                                     &mPetOneCostGold,   &mPetTenCostGold,   &mOff};
    // Prices are checked here first and copied to the members afterwards, so a negative value in a
    // late column leaves the earlier prices as they were.
    Engine::Int32 values[sizeof(prices) / sizeof(prices[0])] = {};
    for (size_t column = 0; column < sizeof(prices) / sizeof(prices[0]); ++column) {
        values[column] = table.getInteger(0, static_cast<Engine::Int32>(column), 0);
        // A negative price would pay the player; a negative percentage likewise.
        if (values[column] < 0) {
            mLogger.error("Lottery price in column %d of %s is below 0.", static_cast<int>(column),
                          path);
            return false;
        }
    }
    for (size_t column = 0; column < sizeof(prices) / sizeof(prices[0]); ++column)
        *prices[column] = values[column];
    mBeginTime = Engine::StringUtils::buildTime(table.getString(0, 9, ""));
    mEndTime = Engine::StringUtils::buildTime(table.getString(0, 10, ""));
    return true;
}

// The returned pointers lead to this object's own members, so a route must not outlive it. Unknown
// pairs give two nulls, which callers have to test unless they pass a fixed valid pair.
RandomSystem::Route RandomSystem::routeOf(Engine::Int32 kind, Engine::Int32 tier) {
    switch (kind) {
        // The money kinds have a single pool, so their tier is ignored; only the gold-money kinds
        // split into normal and Ex.
        case LK_ItemByMoney:
            return {&mItemByMoney, &mItemByMoneyMOD};
        case LK_PetByMoney:
            return {&mPetByMoney, &mPetByMoneyMOD};
        case LK_ItemByGold:
            if (tier == kNormal) return {&mItemByGold, &mItemByGoldMOD};
            if (tier == kEx) return {&mItemByGoldEx, &mItemByGoldExMOD};
            return {};
        case LK_PetByGold:
            if (tier == kNormal) return {&mPetByGold, &mPetByGoldMOD};
            if (tier == kEx) return {&mPetByGoldEx, &mPetByGoldExMOD};
            return {};
        default:
            return {};
    }
}

const RandomSystem::Pool* RandomSystem::getPool(Engine::Int32 kind, Engine::Int32 tier) const {
    return routeOf(kind, tier).mPool;
}

const RandomSystem::Totals* RandomSystem::getTotals(Engine::Int32 kind, Engine::Int32 tier) const {
    return routeOf(kind, tier).mTotals;
}

bool RandomSystem::loadConfigs(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    // The rows are gathered aside and replace the pools only when the whole file is good.
    RandomSystem loaded(kScratch);
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 line = row + 1;
        Lottery lottery;
        const Engine::Int32 kind = table.getInteger(row, PC_Kind, 0);
        lottery.mRoleType = table.getInteger(row, PC_Job, 0);
        lottery.mWeight = table.getInteger(row, PC_Tier, 0);
        lottery.mRate = table.getInteger(row, PC_Rate, 0);
        lottery.mNeedHorse = table.getInteger(row, PC_Horse, 0);
        bool hasPrize = false;
        std::vector<std::string> entries;
        Engine::StringUtils::splitString(table.getString(row, PC_Prize, ""), ";", entries);
        // A row carries one prize: each well-formed entry overwrites the one before, so
        // "1,100,1;1,200,2" keeps item 200. A malformed entry is logged and passed over without
        // spoiling the others.
        for (const std::string& entry : entries) {
            if (entry.empty()) continue;
            std::vector<std::string> parts;
            Engine::StringUtils::splitString(entry, ",", parts);
            Engine::Int32 numbers[3] = {};
            if (parts.size() != 3 || !readInteger(parts[0], numbers[0]) ||
                !readInteger(parts[1], numbers[1]) || !readInteger(parts[2], numbers[2])) {
                mLogger.error("Lottery item parse error.");
                continue;
            }
            lottery.mItemBase.mType = static_cast<Item::ItemType>(numbers[0]);
            lottery.mItemBase.mID = numbers[1];
            lottery.mItemBase.mNum = numbers[2];
            hasPrize = true;
        }
        // A rate of 0 would repeat the previous running sum as its key and overwrite that row in
        // the pool. The rate is tested before the prize, so a bad rate refuses the file even on a
        // row that would be skipped.
        if (lottery.mRate == 0) {
            mLogger.error("Lottery rate equal to 0.");
            return false;
        }
        if (lottery.mRate < 0) {
            mLogger.error("Lottery rate below 0 in row %d of %s.", line, path);
            return false;
        }
        if (!hasPrize) {
            mLogger.error("Lottery row %d of %s has no prize; skipped.", line, path);
            continue;
        }
        const Route route = loaded.routeOf(kind, lottery.mWeight);
        // Rows of an unknown kind or tier are dropped without a log entry.
        if (route.mPool == nullptr) continue;
        // The first row of a job creates its total at 0.
        Engine::Int32& total = (*route.mTotals)[lottery.mRoleType];
        // Written as a subtraction because adding first could itself overflow Int32.
        if (total > std::numeric_limits<Engine::Int32>::max() - lottery.mRate) {
            mLogger.error("Lottery rates of job %d pass the limit at row %d of %s.",
                          lottery.mRoleType, line, path);
            return false;
        }
        // The new total is the row's key. Rates 30 and 70 give keys 30 and 100, so the rows own
        // the draws 0..29 and 30..99.
        total += lottery.mRate;
        (*route.mPool)[lottery.mRoleType][total] = lottery;
    }
    // Pools and totals are exchanged as pairs. A total larger than the last key of its pool would
    // let a paid draw find no row. The old contents go away with the scratch set.
    mItemByMoney.swap(loaded.mItemByMoney);
    mItemByMoneyMOD.swap(loaded.mItemByMoneyMOD);
    mItemByGold.swap(loaded.mItemByGold);
    mItemByGoldEx.swap(loaded.mItemByGoldEx);
    mItemByGoldMOD.swap(loaded.mItemByGoldMOD);
    mItemByGoldExMOD.swap(loaded.mItemByGoldExMOD);
    mPetByMoney.swap(loaded.mPetByMoney);
    mPetByMoneyMOD.swap(loaded.mPetByMoneyMOD);
    mPetByGold.swap(loaded.mPetByGold);
    mPetByGoldEx.swap(loaded.mPetByGoldEx);
    mPetByGoldMOD.swap(loaded.mPetByGoldMOD);
    mPetByGoldExMOD.swap(loaded.mPetByGoldExMOD);
    return true;
}

Engine::Int64 RandomSystem::now() const {
    return mClock ? mClock() : static_cast<Engine::Int64>(std::time(nullptr));
}

bool RandomSystem::isOffTime() const {
    // The time is read once, so both ends are compared with the same moment.
    const Engine::Int64 at = now();
    return mBeginTime <= at && at <= mEndTime;
}

// mOff is the percentage still to be paid, not the part taken off: 80 turns 250 into 200. The
// division drops fractions, so 99 becomes 79. The product is made in 64 bits because a large base
// times mOff can pass Int32.
Engine::Int64 RandomSystem::priceOf(Engine::Int32 base) const {
    return isOffTime() ? static_cast<Engine::Int64>(base) * mOff / 100 : base;
}

// Job 0 finds the same entry twice and gets a doubled sum. drawOne maps both halves to the same
// rows, so the odds stay the same.
Engine::Int64 RandomSystem::drawTotal(const Totals& totals, Engine::Int32 job) {
    auto all = totals.find(0);
    auto own = totals.find(job);
    return static_cast<Engine::Int64>(all != totals.end() ? all->second : 0) +
           (own != totals.end() ? own->second : 0);
}

bool RandomSystem::drawOne(const Pool& pool, const Totals& totals, Engine::Int32 job,
                           std::vector<Item::ItemBase>& prizes,
                           std::vector<Item::ItemBase>& announced) {
    auto all = totals.find(0);
    const Engine::Int64 common = all != totals.end() ? all->second : 0;
    const Engine::Int64 sum = drawTotal(totals, job);
    if (sum < 1) return false;
    Engine::Int64 r = drawBelow(sum);
    Engine::Int32 from = 0;
    // The range is laid out with the all-jobs rows first and the job's own rows after them. With
    // common 100 and an own total of 50, r = 120 becomes 20 in the job's rows.
    if (r >= common) {
        r -= common;
        from = job;
    }
    auto rows = pool.find(from);
    if (rows == pool.end()) return true;
    // Finds the first running sum above r: with keys 30 and 100, r = 29 takes the first row and r
    // = 30 the second. r is below an Int32 total by now, so the cast loses nothing.
    auto found = rows->second.upper_bound(static_cast<Engine::Int32>(r));
    if (found == rows->second.end()) return true;
    prizes.push_back(found->second.mItemBase);
    if (found->second.mNeedHorse != 0) announced.push_back(found->second.mItemBase);
    return true;
}

Engine::Int32 RandomSystem::random(Player* player, Engine::Int32 job, Engine::Int8 kind,
                                   Engine::Int8 action, std::vector<Item::ItemBase>& prizes,
                                   std::vector<Item::ItemBase>& announced) {
    if (player == nullptr) return Err_Failed;
    // Tested before the action, so this kind gets the same answer whatever the action is.
    if (kind == LK_PetByMoney) return Err_NotEnoughMoney;
    if (action != LA_One && action != LA_Ten) return Err_Failed;
    if (kind == LK_ItemByMoney) return drawForMoney(player, job, action, prizes, announced);
    if (kind == LK_ItemByGold || kind == LK_PetByGold)
        return drawForGold(player, job, kind, action, prizes, announced);
    return Err_Failed;
}

Engine::Int32 RandomSystem::drawForMoney(Player* player, Engine::Int32 job, Engine::Int8 action,
                                         std::vector<Item::ItemBase>& prizes,
                                         std::vector<Item::ItemBase>& announced) {
    // Must come before the charge: the draws below ignore drawOne's result, so an empty pool would
    // otherwise cost money for nothing.
    if (drawTotal(mItemByMoneyMOD, job) < 1) return Err_Failed;
    const Engine::Int64 at = now();
    const bool single = action == LA_One;
    // A free draw needs a single request, a free draw left and a finished cool-down; ten draws are
    // always priced.
    const bool free =
        single && countOf(player, LK_ItemByMoney) >= 1 && at >= player->getRandomCD(LK_ItemByMoney);
    const Engine::Int64 price = priceOf(single ? mItemOneCostMoney : mItemTenCostMoney);
    if (!free && player->getMoney() < price) return Err_NotEnoughMoney;
    if (free) {
        player->setRandomCount(LK_ItemByMoney, countOf(player, LK_ItemByMoney) - 1);
        player->setRandomCD(LK_ItemByMoney, static_cast<Engine::Int32>(at + kMoneyFreeCD));
    } else {
        player->addMoney(-static_cast<Engine::Int32>(price));
        // Logged after addMoney, so the balance written is the one after the charge.
        dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
              kLogMoney, kLotteryReason, static_cast<Engine::Int32>(price), 0, player->getMoney(),
              "", kExtraText);
    }
    for (int draw = 0; draw < (single ? 1 : 10); ++draw)
        (void)drawOne(mItemByMoney, mItemByMoneyMOD, job, prizes, announced);
    // The charge and the counters are kept before any prize reaches the bag.
    player->saveToDB();
    return Err_Ok;
}

Engine::Int32 RandomSystem::drawForGold(Player* player, Engine::Int32 job, Engine::Int8 kind,
                                        Engine::Int8 action, std::vector<Item::ItemBase>& prizes,
                                        std::vector<Item::ItemBase>& announced) {
    const bool pet = kind == LK_PetByGold;
    const bool single = action == LA_One;
    const Route normal = routeOf(kind, kNormal);
    const Route ex = routeOf(kind, kEx);
    const int draws = single ? 1 : 10;
    // Every pool this request will draw from must have prizes for the player before he pays.
    Engine::Int32 count = countOf(player, kind);
    // Plays the counter forward on a copy, with the same rule as the real draws below. Starting at
    // 4, ten draws take three normal, one Ex and six normal, so both pools are needed; a single
    // draw at 4 needs only the normal one. The two loops must stay in step.
    for (int draw = 0; draw < draws; ++draw) {
        const bool isEx = count <= 1;
        if (drawTotal(*(isEx ? ex : normal).mTotals, job) < 1) return Err_Failed;
        count = isEx ? kPityRestart : count - 1;
    }
    const Engine::Int64 at = now();
    // Unlike the money kind, only the cool-down decides here, since the counter serves the Ex
    // draw.
    const bool free = single && at >= player->getRandomCD(kind);
    const Engine::Int32 ticket =
        pet ? (single ? kPetOneTicket : kPetTenTicket) : (single ? kItemOneTicket : kItemTenTicket);
    const Engine::Int64 price = priceOf(pet ? (single ? mPetOneCostGold : mPetTenCostGold)
                                            : (single ? mItemOneCostGold : mItemTenCostGold));
    const bool hasTicket = player->getItemNum(Item::IMT_Consumable, ticket) > 0;
    if (!free && !hasTicket && player->getGoldMoney() < price) return Err_NotEnoughGoldMoney;
    // A free draw goes first and leaves the ticket in the bag; a ticket goes before gold money.
    // One ten-draw ticket pays for the whole request.
    if (free) {
        player->setRandomCD(kind, static_cast<Engine::Int32>(at + kGoldFreeCD));
    } else if (hasTicket) {
        // Nothing has been changed on the player by this function yet, so it can still refuse
        // here.
        if (!player->removeItemAndDestroy(Item::IMT_Consumable, ticket, 1)) return Err_Failed;
    } else {
        player->addGoldMoney(-static_cast<Engine::Int32>(price));
        dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
              kLogGoldMoney, kLotteryReason, static_cast<Engine::Int32>(price), 0,
              player->getGoldMoney(), "", kExtraText);
    }
    for (int draw = 0; draw < draws; ++draw) {
        const Engine::Int32 left = countOf(player, kind);
        // After a restart at 10, the counts 10 to 2 give nine normal draws and 1 gives the Ex
        // draw. A count of 0 also draws from Ex at once.
        const bool isEx = left <= 1;
        player->setRandomCount(kind, isEx ? kPityRestart : left - 1);
        const Route& from = isEx ? ex : normal;
        (void)drawOne(*from.mPool, *from.mTotals, job, prizes, announced);
    }
    // The charge and the counters are kept before any prize reaches the bag.
    player->saveToDB();
    return Err_Ok;
}
