#pragma once

#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

class Player;

// The daily purchases paid with gold money: one price ladder per kind read from
// "settings/vip/buyprice.txt", a daily allowance per VIP level (VipManager), the purchase
// operations and the price quotes. Main thread only.
class GoldMoneyUsage {
public:
    // The purchase kind of both client messages, and the index of both handler tables.
    enum Target : Engine::Int32 {
        T_Unknown = -1,
        T_BuyVitality = 0,
        T_BuyMoney = 1,
        T_BuyArenaPoint = 2,
        T_BuyFriend = 3,
        T_BuySparFree = 4,
        T_BuySingleBoss = 5,
        T_BuyMultiBoss = 6,
        T_BuyProtectOrvela = 7,
        T_BuyEighteen = 8,
        T_BuyNormDungeon = 9,
        T_BuyHardDungeon = 10,
        T_BuyEpicDungeon = 11,
        T_BuyBagSlot = 12,
        T_BuyMoneySungeon = 13,
        T_BuyWorshipPoint = 14,
        T_BuyEnergy = 15,
        T_BuyVigor = 16,
        T_BuyGuildBattle = 17,
        T_Count = 18,
    };

    // A price quote: the next price, what one purchase gives, today's allowance and what is
    // left of it. All -1 when the quote cannot be given.
    struct Info {
        Engine::Int32 mCost = -1;
        Engine::Int32 mValue = -1;
        Engine::Int32 mMaxNum = -1;
        Engine::Int32 mLeftNum = -1;
    };

    typedef Engine::Int32 (GoldMoneyUsage::*HandleUseGoldMoney)(Player*, Engine::Int32,
                                                                Engine::Int32);
    typedef Info (GoldMoneyUsage::*HandleUseGoldMoneyInfo)(Player*, Engine::Int32, Engine::Int32);

    // Gift sizes of the fixed kinds.
    static constexpr Engine::Int32 kVitalityGift = 120;
    static constexpr Engine::Int32 kVigorGift = 50;
    static constexpr Engine::Int32 kMoneyBase = 100;
    static constexpr Engine::Int32 kMoneyFactor = 128;
    static constexpr Engine::Int32 kEnergyBase = 675;
    static constexpr Engine::Int32 kEnergyFactor = 15;
    // Bag slots: the whole bag, the slots one quote step unlocks and the price of a step.
    static constexpr Engine::Int32 kBagSlots = 300;
    static constexpr Engine::Int32 kBagSlotsPerStep = 4;
    static constexpr Engine::Int32 kBagStepPrice = 5;
    // Columns of the price table.
    static constexpr Engine::Int32 kPriceColumns = 17;

    GoldMoneyUsage();
    ~GoldMoneyUsage();
    GoldMoneyUsage(const GoldMoneyUsage&) = delete;
    GoldMoneyUsage& operator=(const GoldMoneyUsage&) = delete;

    // Always null: the world server reaches its component directly.
    static GoldMoneyUsage* getInstance();

    // Appends every non-zero cell of the table to its column's ladder. False when the file
    // cannot be read or a cell is negative (logged with its row and column); the ladders
    // are then unchanged.
    [[nodiscard]] bool loadCostConfig(const char* path);

    // The purchase: an Error code, -1 for a kind outside 0..17 or one not sold.
    Engine::Int32 useGoldMoney(Player* player, Engine::Int32 target, Engine::Int32 param0,
                               Engine::Int32 param1);
    // The quote of a kind; all -1 outside 0..17.
    Info getUseGoldMoneyInfo(Player* player, Engine::Int32 target, Engine::Int32 param0,
                             Engine::Int32 param1);

    // The first locked bag slot counted from 0, max when none is locked.
    static Engine::Int32 calBagNum(Player* player, Engine::Int32 max);
    // The price of opening the slots current .. min(wanted, max) - 1 (count gets their
    // number, negative when wanted is below current); initial is the open bag of a new
    // character.
    static Engine::Int32 calBuyBagMoney(Engine::Int32 current, Engine::Int32 wanted,
                                        Engine::Int32 max, Engine::Int32 initial,
                                        Engine::Int32& count);
    // The price of step s of a ladder: the step, the last price beyond either end, 0 for an
    // empty ladder.
    static Engine::Int32 priceOf(const std::vector<Engine::Int32>& ladder, Engine::Int32 step);

private:
    // One counted kind: its counter, ladder, log reason and text.
    struct Counted {
        Engine::Int32 mCounter;
        const std::vector<Engine::Int32>* mLadder;
        Engine::Int32 mReason;
        const char* mText;
    };
    // The shared steps of a counted purchase: allowance, price, check (an answer other than
    // Err_Ok ends it with that answer before anything is spent), spend, give, the gold log,
    // afterLog, save.
    template <typename Check, typename Give, typename AfterLog>
    Engine::Int32 buyCounted(Player* player, const Counted& kind, Check check, Give give,
                             AfterLog afterLog);
    Info quoteCounted(Player* player, const Counted& kind, Engine::Int32 value);
    // Dungeon resets are counted by the scripts per dungeon.
    Engine::Int32 buyDungeonReset(Player* player, Engine::Int32 dungeonID, Engine::Int32 counter,
                                  const std::vector<Engine::Int32>& ladder);
    Info quoteDungeonReset(Player* player, Engine::Int32 dungeonID, Engine::Int32 counter,
                           const std::vector<Engine::Int32>& ladder);
    void logGold(Player* player, Engine::Int32 reason, Engine::Int32 price, const char* text);
    // Queues the player's row and the changed counter, so that a crash keeps neither the
    // gift without the price nor the price without the gift.
    void savePurchase(Player* player, Engine::Int32 counter);
    // The price ladder of a table column, null for the columns read and dropped.
    std::vector<Engine::Int32>* ladderOfColumn(Engine::Int32 column);

    Engine::Int32 handle_BuyVitality(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyMoney(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyArenaPoint(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyFriend(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuySparFree(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuySingleBoss(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyMultiBoss(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyProtectOrvela(Player* player, Engine::Int32 param0,
                                          Engine::Int32 param1);
    Engine::Int32 handle_BuyEighteen(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyNormDungeon(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyHardDungeon(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyEpicDungeon(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyBagSlot(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyMoneyDungeon(Player* player, Engine::Int32 param0,
                                         Engine::Int32 param1);
    Engine::Int32 handle_BuyWorshipPoint(Player* player, Engine::Int32 param0,
                                         Engine::Int32 param1);
    Engine::Int32 handle_BuyEnergy(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyVigor(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Engine::Int32 handle_BuyGuildBattle(Player* player, Engine::Int32 param0, Engine::Int32 param1);

    Info handleInfo_BuyVitality(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyMoney(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyArenaPoint(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyFriend(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuySparFree(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuySingleBoss(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyMultiBoss(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyProtectOrvela(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyEighteen(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyNormDungeon(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyHardDungeon(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyEpicDungeon(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyBagSlot(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyMoneyDungeon(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyWorshipPoint(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyEnergy(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyVigor(Player* player, Engine::Int32 param0, Engine::Int32 param1);
    Info handleInfo_BuyGuildBattle(Player* player, Engine::Int32 param0, Engine::Int32 param1);

    static GoldMoneyUsage* mInstance;

    Engine::ConsoleLogger mLogger;
    // Price ladders: step 0 is the price of the first purchase of the day. Filled by
    // loadCostConfig, read-only afterwards.
    std::vector<Engine::Int32> mBuyVitalityCost;
    std::vector<Engine::Int32> mBuyMoneyCost;
    std::vector<Engine::Int32> mBuyEnergyCost;
    std::vector<Engine::Int32> mBuyVigorCost;
    std::vector<Engine::Int32> mBuyArenaPointCost;
    std::vector<Engine::Int32> mBuySingleBoss;
    std::vector<Engine::Int32> mBuyMultiBoss;
    std::vector<Engine::Int32> mBuyProtectOrvela;
    std::vector<Engine::Int32> mBuyEighteen;
    std::vector<Engine::Int32> mResetNormDungeonCost;
    std::vector<Engine::Int32> mResetHardDungeonCost;
    std::vector<Engine::Int32> mResetEpicDungeonCost;
    std::vector<Engine::Int32> m_BuyMoneyDungeon;
    std::vector<Engine::Int32> m_BuyWorshipPoint;
    std::vector<Engine::Int32> m_BuyGuildBattle;
    // Set at construction: the operations by Target.
    HandleUseGoldMoney mHandlers[T_Count];
    HandleUseGoldMoneyInfo mInfoHandlers[T_Count];
};
