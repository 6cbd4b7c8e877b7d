#pragma once

#include <functional>
#include <map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"

class Player;

// The lottery: prices, the discount window, the prize pools and the draw, which charges the
// player, grants his free draws, keeps the pity counter of the gold-money kinds and hands
// back the prizes. It delivers nothing itself. Main thread only.
class RandomSystem {
public:
    // Lottery kinds, as on the wire.
    enum Kind : Engine::Int32 {
        LK_ItemByMoney = 1,
        LK_ItemByGold = 2,
        LK_PetByMoney = 3,  // not offered: always refused
        LK_PetByGold = 4,
    };
    // Actions, as on the wire.
    enum Action : Engine::Int32 {
        LA_One = 1,
        LA_Ten = 2,
    };

    // Ticket items (consumables) of the gold-money kinds, for one and for ten draws.
    static const Engine::Int32 kItemOneTicket = 44320001;
    static const Engine::Int32 kItemTenTicket = 44320002;
    static const Engine::Int32 kPetOneTicket = 44320003;
    static const Engine::Int32 kPetTenTicket = 44320004;
    // Free single draws: the money kind's cool-down, and the gold-money kinds'.
    static const Engine::Int32 kMoneyFreeCD = 600;
    static const Engine::Int32 kGoldFreeCD = 86400;
    // The pity counter after an Ex draw.
    static const Engine::Int32 kPityRestart = 10;

    // One prize row.
    struct Lottery {
        Engine::Int32 mRoleType = 0;  // job served, 0: every job
        Engine::Int32 mWeight = 0;    // tier: 0 normal, 1 Ex
        Engine::Int32 mRate = 0;      // share of its pool
        Item::ItemBase mItemBase;
        Engine::Int32 mNeedHorse = 0;  // non-zero: announced to every player
    };
    // job -> (running sum of rates -> row); job -> sum of its rates.
    typedef std::map<Engine::Int32, std::map<Engine::Int32, Lottery>> Pool;
    typedef std::map<Engine::Int32, Engine::Int32> Totals;

    RandomSystem();
    ~RandomSystem();
    RandomSystem(const RandomSystem&) = delete;
    RandomSystem& operator=(const RandomSystem&) = delete;

    // The component while it exists, else null.
    static RandomSystem* getInstance();

    // The price row ("Load %s failed." and false when unreadable; a negative price or
    // percentage is refused with its column).
    [[nodiscard]] bool loadCost(const char* path);
    // The prize rows ("Load %s failed." and false when unreadable; a rate of 0 or below
    // refuses the file; a row without a well-formed prize is skipped).
    [[nodiscard]] bool loadConfigs(const char* path);
    // Whether the path exists.
    static bool isConfigReady(const char* path);
    // Prices, window and pools back to empty.
    void clearConfigs();

    // Whether now lies inside the discount window (both ends included).
    bool isOffTime() const;

    // One request of a kind and action by a player whose current role has that job (0:
    // none). Prizes get every prize in draw order, announced those to announce. Answers
    // Err_Ok, Err_Failed (no player, kind or action outside the lottery, an empty pool),
    // Err_NotEnoughMoney (kind 1 short of money, kind 3 always) or Err_NotEnoughGoldMoney
    // (no ticket and short of gold money). A refused request changes nothing.
    Engine::Int32 random(Player* player, Engine::Int32 job, Engine::Int8 kind, Engine::Int8 action,
                         std::vector<Item::ItemBase>& prizes,
                         std::vector<Item::ItemBase>& announced);

    // The stored prices and window, before any discount.
    Engine::Int32 getRandItemOCM() const { return mItemOneCostMoney; }
    Engine::Int32 getRandItemOCG() const { return mItemOneCostGold; }
    Engine::Int32 getRandItemTCM() const { return mItemTenCostMoney; }
    Engine::Int32 getRandItemTCG() const { return mItemTenCostGold; }
    Engine::Int32 getRandPetOCM() const { return mPetOneCostMoney; }
    Engine::Int32 getRandPetOCG() const { return mPetOneCostGold; }
    Engine::Int32 getRandPetTCM() const { return mPetTenCostMoney; }
    Engine::Int32 getRandPetTCG() const { return mPetTenCostGold; }
    Engine::Int32 getRandOff() const { return mOff; }
    Engine::Int32 getRandOffBegin() const { return mBeginTime; }
    Engine::Int32 getRandOffEnd() const { return mEndTime; }

    // Seconds since the epoch: the system clock unless a clock is given (tests fix time).
    Engine::Int64 now() const;
    void setClock(std::function<Engine::Int64()> clock) { mClock = std::move(clock); }

    // The pools and totals of a kind and tier (null for other pairs), for inspection.
    const Pool* getPool(Engine::Int32 kind, Engine::Int32 tier) const;
    const Totals* getTotals(Engine::Int32 kind, Engine::Int32 tier) const;

private:
    // A table set that is not the component (the prize loader fills one aside).
    enum Scratch { kScratch };
    explicit RandomSystem(Scratch);

    // Where the rows of a kind and tier go: the pool and its totals.
    struct Route {
        Pool* mPool = nullptr;
        Totals* mTotals = nullptr;
    };
    Route routeOf(Engine::Int32 kind, Engine::Int32 tier);
    Route routeOf(Engine::Int32 kind, Engine::Int32 tier) const {
        return const_cast<RandomSystem*>(this)->routeOf(kind, tier);
    }

    // The rates a player of that job draws against (all-jobs rows and his job's rows), in
    // 64 bits.
    static Engine::Int64 drawTotal(const Totals& totals, Engine::Int32 job);
    // One draw from a pool for the job: the prize is appended (and to announced when the row
    // asks). False when the pool is empty for him.
    bool drawOne(const Pool& pool, const Totals& totals, Engine::Int32 job,
                 std::vector<Item::ItemBase>& prizes, std::vector<Item::ItemBase>& announced);
    // The price after the discount window.
    Engine::Int64 priceOf(Engine::Int32 base) const;

    // Kind 1 (money) and kinds 2 and 4 (gold money, tickets, pity counter).
    Engine::Int32 drawForMoney(Player* player, Engine::Int32 job, Engine::Int8 action,
                               std::vector<Item::ItemBase>& prizes,
                               std::vector<Item::ItemBase>& announced);
    Engine::Int32 drawForGold(Player* player, Engine::Int32 job, Engine::Int8 kind,
                              Engine::Int8 action, std::vector<Item::ItemBase>& prizes,
                              std::vector<Item::ItemBase>& announced);

    static RandomSystem* mInstance;

    Engine::Int32 mItemOneCostMoney = 0;
    Engine::Int32 mItemOneCostGold = 0;
    Engine::Int32 mItemTenCostMoney = 0;
    Engine::Int32 mItemTenCostGold = 0;
    Engine::Int32 mPetOneCostMoney = 0;
    Engine::Int32 mPetOneCostGold = 0;
    Engine::Int32 mPetTenCostMoney = 0;
    Engine::Int32 mPetTenCostGold = 0;
    Engine::Int32 mOff = 0;
    Engine::Int32 mBeginTime = 0;
    Engine::Int32 mEndTime = 0;

    Pool mItemByMoney;
    Totals mItemByMoneyMOD;
    Pool mItemByGold;
    Pool mItemByGoldEx;
    Totals mItemByGoldMOD;
    Totals mItemByGoldExMOD;
    Pool mPetByMoney;
    Totals mPetByMoneyMOD;
    Pool mPetByGold;
    Pool mPetByGoldEx;
    Totals mPetByGoldMOD;
    Totals mPetByGoldExMOD;

    std::function<Engine::Int64()> mClock;
    Engine::ConsoleLogger mLogger;
};
