/*
 * Sells resources, extra entries and dungeon resets for gold money, and quotes their prices. A
 * target number picks a purchase handler and a quote handler from two tables. The counted kinds
 * pass their counter, price ladder and gift to buyCounted or quoteCounted, while dungeon resets
 * have their own pair, which asks the scripts how many resets were used. loadCostConfig fills the
 * price ladders and has to run before purchases, because an empty ladder gives price 0. A purchase
 * tests count and gold before it changes anything and queues the save at the end; a quote charges
 * nothing.
 */
#include "Projects/Worldhost/Items/GoldMoneyUsage.h"

#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/ModifiedAttributeType.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Links/Skirmbroker.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/SettingsLoader.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "Projects/Worldhost/WorldOutbox.h"

namespace {

// Operation-log types and reasons of the purchases.
constexpr Engine::Int32 kLogGoldMoney = 18;
constexpr Engine::Int32 kLogMoney = 11;
constexpr Engine::Int32 kLogEnergy = 30;
constexpr Engine::Int32 kLogVigor = 54;
// The money, energy and vigor resource logs share this reason; their log type tells them apart.
constexpr Engine::Int32 kResourceReason = 7;
constexpr Engine::Int32 kReasonVitality = 1;
constexpr Engine::Int32 kReasonMoney = 2;
constexpr Engine::Int32 kReasonArenaPoint = 9;
constexpr Engine::Int32 kReasonDungeonReset = 10;
// Shared by several kinds, each of which passes its own text, such as "SingleBoss", to keep the
// entries distinguishable in the log.
constexpr Engine::Int32 kReasonMode = 11;
constexpr Engine::Int32 kReasonVigor = 20;
constexpr Engine::Int32 kReasonEnergy = 23;
constexpr const char* kExtraText = "NULL";
constexpr const char* kResourceText = "UseGoldMoney";
// What one purchase of an entry or a point gives.
constexpr Engine::Int32 kOneUnit = 1;

// The scripts' answer, or the refusal when no interpreter runs.
bool askScripts(bool (*call)(Player*), Player* player) {
    // The running test comes first, so the script function is not called without an interpreter
    // and the answer is then false.
    return PythonEngine::isRunning() && call(player);
}

// The amount one guild purchase adds, 0 without a broker. Purchase and quote both read it here, so
// they agree on the number.
Engine::Int32 guildBattleBuy() {
    Skirmbroker* broker = Skirmbroker::getInstance();
    return broker != nullptr ? broker->getGuildBattleBuy() : 0;
}

}  // namespace

GoldMoneyUsage* GoldMoneyUsage::mInstance = nullptr;

GoldMoneyUsage::GoldMoneyUsage() : mLogger("GoldMoneyUsage") {
    mInstance = nullptr;
    // The tables are indexed by target. useGoldMoney refuses a target whose slot is null, so a
    // target without a handler relies on its slot being null, not merely unset.
    mHandlers[T_BuyVitality] = &GoldMoneyUsage::handle_BuyVitality;
    mHandlers[T_BuyMoney] = &GoldMoneyUsage::handle_BuyMoney;
    mHandlers[T_BuyArenaPoint] = &GoldMoneyUsage::handle_BuyArenaPoint;
    mHandlers[T_BuyFriend] = &GoldMoneyUsage::handle_BuyFriend;
    mHandlers[T_BuySparFree] = &GoldMoneyUsage::handle_BuySparFree;
    mHandlers[T_BuySingleBoss] = &GoldMoneyUsage::handle_BuySingleBoss;
    mHandlers[T_BuyMultiBoss] = &GoldMoneyUsage::handle_BuyMultiBoss;
    mHandlers[T_BuyProtectOrvela] = &GoldMoneyUsage::handle_BuyProtectOrvela;
    mHandlers[T_BuyEighteen] = &GoldMoneyUsage::handle_BuyEighteen;
    mHandlers[T_BuyNormDungeon] = &GoldMoneyUsage::handle_BuyNormDungeon;
    mHandlers[T_BuyHardDungeon] = &GoldMoneyUsage::handle_BuyHardDungeon;
    mHandlers[T_BuyEpicDungeon] = &GoldMoneyUsage::handle_BuyEpicDungeon;
    mHandlers[T_BuyBagSlot] = &GoldMoneyUsage::handle_BuyBagSlot;
    mHandlers[T_BuyMoneySungeon] = &GoldMoneyUsage::handle_BuyMoneyDungeon;
    mHandlers[T_BuyWorshipPoint] = &GoldMoneyUsage::handle_BuyWorshipPoint;
    mHandlers[T_BuyEnergy] = &GoldMoneyUsage::handle_BuyEnergy;
    mHandlers[T_BuyVigor] = &GoldMoneyUsage::handle_BuyVigor;
    mHandlers[T_BuyGuildBattle] = &GoldMoneyUsage::handle_BuyGuildBattle;

    // The quote table mirrors the purchase table. A new target needs an entry in both, or it can
    // be bought without a quote or quoted without being sold.
    mInfoHandlers[T_BuyVitality] = &GoldMoneyUsage::handleInfo_BuyVitality;
    mInfoHandlers[T_BuyMoney] = &GoldMoneyUsage::handleInfo_BuyMoney;
    mInfoHandlers[T_BuyArenaPoint] = &GoldMoneyUsage::handleInfo_BuyArenaPoint;
    mInfoHandlers[T_BuyFriend] = &GoldMoneyUsage::handleInfo_BuyFriend;
    mInfoHandlers[T_BuySparFree] = &GoldMoneyUsage::handleInfo_BuySparFree;
    mInfoHandlers[T_BuySingleBoss] = &GoldMoneyUsage::handleInfo_BuySingleBoss;
    mInfoHandlers[T_BuyMultiBoss] = &GoldMoneyUsage::handleInfo_BuyMultiBoss;
    mInfoHandlers[T_BuyProtectOrvela] = &GoldMoneyUsage::handleInfo_BuyProtectOrvela;
    mInfoHandlers[T_BuyEighteen] = &GoldMoneyUsage::handleInfo_BuyEighteen;
    mInfoHandlers[T_BuyNormDungeon] = &GoldMoneyUsage::handleInfo_BuyNormDungeon;
    mInfoHandlers[T_BuyHardDungeon] = &GoldMoneyUsage::handleInfo_BuyHardDungeon;
    mInfoHandlers[T_BuyEpicDungeon] = &GoldMoneyUsage::handleInfo_BuyEpicDungeon;
    mInfoHandlers[T_BuyBagSlot] = &GoldMoneyUsage::handleInfo_BuyBagSlot;
    mInfoHandlers[T_BuyMoneySungeon] = &GoldMoneyUsage::handleInfo_BuyMoneyDungeon;
    mInfoHandlers[T_BuyWorshipPoint] = &GoldMoneyUsage::handleInfo_BuyWorshipPoint;
    mInfoHandlers[T_BuyEnergy] = &GoldMoneyUsage::handleInfo_BuyEnergy;
    mInfoHandlers[T_BuyVigor] = &GoldMoneyUsage::handleInfo_BuyVigor;
    mInfoHandlers[T_BuyGuildBattle] = &GoldMoneyUsage::handleInfo_BuyGuildBattle;
}

GoldMoneyUsage::~GoldMoneyUsage() = default;

GoldMoneyUsage* GoldMoneyUsage::getInstance() { return mInstance; }

// Maps a column of the price table to the ladder it fills. The same VipManager constants also
// number the purchase counters, so a column, its counter and its ladder belong together; the
// handlers repeat this pairing and must agree with it.
std::vector<Engine::Int32>* GoldMoneyUsage::ladderOfColumn(Engine::Int32 column) {
    switch (column) {
        case VipManager::BNT_Vitality:
            return &mBuyVitalityCost;
        case VipManager::BNT_Money:
            return &mBuyMoneyCost;
        case VipManager::BNT_ArenaPoint:
            return &mBuyArenaPointCost;
        case VipManager::BNT_SingleBoss:
            return &mBuySingleBoss;
        case VipManager::BNT_MultiBoss:
            return &mBuyMultiBoss;
        case VipManager::BNT_ProtectOrvela:
            return &mBuyProtectOrvela;
        case VipManager::BNT_Eighteen:
            return &mBuyEighteen;
        case VipManager::BNT_DungeonNormal:
            return &mResetNormDungeonCost;
        case VipManager::BNT_DungeonHard:
            return &mResetHardDungeonCost;
        case VipManager::BNT_DungeonEpic:
            return &mResetEpicDungeonCost;
        case VipManager::BNT_MoneyDungeon:
            return &m_BuyMoneyDungeon;
        case VipManager::BNT_WorshipPoint:
            return &m_BuyWorshipPoint;
        case VipManager::BNT_Energy:
            return &mBuyEnergyCost;
        case VipManager::BNT_Vigor:
            return &mBuyVigorCost;
        case VipManager::BNT_GuildBattle:
            return &m_BuyGuildBattle;
        default:
            return nullptr;  // the friend and spar columns are not sold
    }
}

// Reads one ladder per column, going down the rows: the first price is for the first purchase, the
// next for the second. False at an unreadable table or a negative price.
bool GoldMoneyUsage::loadCostConfig(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    // Read whole before anything is stored: a refused table leaves the ladders as they were.
    std::vector<std::vector<Engine::Int32>> ladders(kPriceColumns);
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        for (Engine::Int32 column = 0; column < kPriceColumns; ++column) {
            // A cell that yields no number counts as 0, and zeros are skipped below, so columns
            // may have different lengths.
            const Engine::Int32 price = table.getInteger(row, column, 0);
            if (price < 0) {
                // The message counts rows from 1 but columns from 0, so a bad cell in the very
                // first position is reported as row 1, column 0.
                mLogger.error("Negative price %d in %s at row %d, column %d.", price, path, row + 1,
                              column);
                return false;
            }
            // Skipping a zero closes the gap instead of making a free step: cells 10, 0, 20 become
            // the ladder 10, 20, and the second purchase costs 20.
            if (price != 0) ladders[column].push_back(price);
        }
    }
    for (Engine::Int32 column = 0; column < kPriceColumns; ++column) {
        std::vector<Engine::Int32>* ladder = ladderOfColumn(column);
        // Columns that are not sold are still tested for negative prices above, but their values
        // are dropped here.
        if (ladder == nullptr) continue;
        // New prices go behind those the ladder already holds, so a further load extends the
        // ladder and does not replace it.
        ladder->insert(ladder->end(), ladders[column].begin(), ladders[column].end());
    }
    return true;
}

// The price of a zero-based step. With the ladder 10, 20, 50, step 0 costs 10, step 2 costs 50 and
// step 7 costs 50 too, since any step outside the ladder takes the last price. An empty ladder
// gives 0.
Engine::Int32 GoldMoneyUsage::priceOf(const std::vector<Engine::Int32>& ladder,
                                      Engine::Int32 step) {
    if (step >= 0 && step < static_cast<Engine::Int32>(ladder.size())) return ladder[step];
    return ladder.empty() ? 0 : ladder.back();
}

// Runs the purchase handler of the target and returns its error code, Err_Ok on success. The
// meaning of both parameters depends on the target; the dungeon resets read param0 as the dungeon
// id.
Engine::Int32 GoldMoneyUsage::useGoldMoney(Player* player, Engine::Int32 target,
                                           Engine::Int32 param0, Engine::Int32 param1) {
    // The range tests must stand before the table access, because the target comes straight from
    // the client's message.
    if (player == nullptr || target < 0 || target >= T_Count || mHandlers[target] == nullptr) {
        return Err_Unknown;
    }
    return (this->*mHandlers[target])(player, param0, param1);
}

// The quote counterpart of useGoldMoney. It has no error code: an unknown target or a null player
// gives a default record.
GoldMoneyUsage::Info GoldMoneyUsage::getUseGoldMoneyInfo(Player* player, Engine::Int32 target,
                                                         Engine::Int32 param0,
                                                         Engine::Int32 param1) {
    if (player == nullptr || target < 0 || target >= T_Count || mInfoHandlers[target] == nullptr) {
        return Info();
    }
    return (this->*mInfoHandlers[target])(player, param0, param1);
}

// The common course of a counted purchase. The refusals come first, in the order count, gold,
// check, and return with nothing charged. After that no step can refuse: the gold and the count
// drop, the gift is given, the logs are written and the save is queued. The three callables supply
// what differs between kinds; check returns an error code, and the other two return nothing that
// is used.
template <typename Check, typename Give, typename AfterLog>
Engine::Int32 GoldMoneyUsage::buyCounted(Player* player, const Counted& kind, Check check,
                                         Give give, AfterLog afterLog) {
    VipManager* vip = VipManager::getInstance();
    if (vip == nullptr) return Err_Unknown;
    // The allowance depends on the VIP level, while the player's own counter holds the purchases
    // still left.
    const Engine::Int32 allowance = vip->getBuyNum(kind.mCounter, player->getVipLevel());
    const Engine::Int32 left = player->getBuyNum(kind.mCounter);
    // Purchases already made, which is the step on the ladder: an allowance of 5 with 3 left gives
    // step 2, the third price. The subtraction is done in 64 bits so that it cannot overflow.
    const Engine::Int32 step =
        static_cast<Engine::Int32>(static_cast<Engine::Int64>(allowance) - left);
    if (left < 1) return Err_NotEnoughCount;
    const Engine::Int32 price = priceOf(*kind.mLadder, step);
    if (player->getGoldMoney() < price) return Err_NotEnoughGoldMoney;
    // The check has to be the last refusal, because for some kinds it calls a script that may
    // change state. A later refusal would leave that change in place without payment.
    const Engine::Int32 checked = check();
    if (checked != Err_Ok) return checked;
    player->addGoldMoney(-price);
    // Lowering the count also moves the next purchase one step up the ladder: from 3 left of 5,
    // the next one reads step 3 instead of 2.
    player->addBuyNum(kind.mCounter, -1);
    give();
    // Logged after the charge, since logGold records the balance it finds on the player as the
    // remaining gold.
    logGold(player, kind.mReason, price, kind.mText);
    // The resource log comes after the gold log and after the gift, so the balance it reads
    // includes what was given.
    afterLog();
    // Saved last, so the queued player save follows the charge, the count and the gift.
    savePurchase(player, kind.mCounter);
    return Err_Ok;
}

// Works out the step and price exactly as buyCounted does, so the two must be changed together. It
// tests neither the gold nor the remaining count: with none left, the client still gets a price,
// along with mLeftNum 0.
GoldMoneyUsage::Info GoldMoneyUsage::quoteCounted(Player* player, const Counted& kind,
                                                  Engine::Int32 value) {
    VipManager* vip = VipManager::getInstance();
    if (vip == nullptr) return Info();
    const Engine::Int32 allowance = vip->getBuyNum(kind.mCounter, player->getVipLevel());
    const Engine::Int32 left = player->getBuyNum(kind.mCounter);
    const Engine::Int32 step =
        static_cast<Engine::Int32>(static_cast<Engine::Int64>(allowance) - left);
    Info info;
    info.mCost = priceOf(*kind.mLadder, step);
    info.mValue = value;
    info.mMaxNum = allowance;
    info.mLeftNum = left;
    return info;
}

// Writes the operation log of the gold spent. The price is passed as a positive amount, followed
// by the balance after the charge.
void GoldMoneyUsage::logGold(Player* player, Engine::Int32 reason, Engine::Int32 price,
                             const char* text) {
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
          kLogGoldMoney, reason, price, 0, player->getGoldMoney(), text, kExtraText);
}

// Queues the player row and, for a counted kind, its purchase counter. Without a database nothing
// is saved. A failure is only logged: the purchase stands in memory and the caller still reports
// success.
void GoldMoneyUsage::savePurchase(Player* player, Engine::Int32 counter) {
    GameDB* db = GameDB::getInstance();
    if (db == nullptr) return;
    if (!db->savePlayerOnly(player->getClientID(), player)) {
        mLogger.error("Queuing the save of player %s after a purchase failed.",
                      Engine::StringUtils::logText(player->getName()).c_str());
    }
    // A negative counter means the purchase has no counter of its own, as with dungeon resets. The
    // count is queued even if the player save before it failed.
    if (counter >= 0 && !db->savePlayerBuyNumOnly(player->getClientID(), player, counter)) {
        mLogger.error("Queuing the purchase count %d of player %s failed.", counter,
                      Engine::StringUtils::logText(player->getName()).c_str());
    }
}

// ---- Counted kinds ----

namespace {
// Fillers for the steps a kind does not need; buyCounted calls all three callables without testing
// them.
constexpr auto kNoCheck = [] { return static_cast<Engine::Int32>(Err_Ok); };
constexpr auto kNoGift = [] {};
constexpr auto kNoLog = [] {};

// The resource log that follows the gold log of money, energy and vigor purchases.
void logResource(Player* player, Engine::Int32 type, Engine::Int32 given, Engine::Int32 after) {
    // The amount given and the balance after it. Callers have to read that balance once the gift
    // has been added.
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(), type,
          kResourceReason, given, 0, after, kResourceText, kExtraText);
}
}  // namespace

// The braces give buyCounted the counter, the ladder, the gold-log reason and the gold-log text.
// Vitality is a fixed amount, the same one handleInfo_BuyVitality quotes.
Engine::Int32 GoldMoneyUsage::handle_BuyVitality(Player* player, Engine::Int32, Engine::Int32) {
    return buyCounted(
        player, {VipManager::BNT_Vitality, &mBuyVitalityCost, kReasonVitality, ""}, kNoCheck,
        [player] { player->addVitality(kVitalityGift); }, kNoLog);
}

// The amount grows with the level: the base is added to the level before the factor is applied.
// handleInfo_BuyMoney repeats this formula, so a change here must be made there too.
Engine::Int32 GoldMoneyUsage::handle_BuyMoney(Player* player, Engine::Int32, Engine::Int32) {
    // The level does not change with the purchase: both steps read the same amount.
    auto money = [player] { return (player->getLevel() + kMoneyBase) * kMoneyFactor; };
    return buyCounted(
        player, {VipManager::BNT_Money, &mBuyMoneyCost, kReasonMoney, ""}, kNoCheck,
        [player, money] {
            player->addMoney(money());
            // Raised when the gold, the count and the money have already changed, but before the
            // logs are written and the save is queued.
            PlayerEvents::raise(MSG_PLAYER_BUY_MONEY, player, money());
        },
        [player, money] { logResource(player, kLogMoney, money(), player->getMoney()); });
}

Engine::Int32 GoldMoneyUsage::handle_BuyArenaPoint(Player* player, Engine::Int32, Engine::Int32) {
    return buyCounted(
        player, {VipManager::BNT_ArenaPoint, &mBuyArenaPointCost, kReasonArenaPoint, ""}, kNoCheck,
        [player] { player->addArenaPoint(kOneUnit); }, kNoLog);
}

// Not sold: the purchase is refused here, the quote is a default record and the price column fills
// no ladder.
Engine::Int32 GoldMoneyUsage::handle_BuyFriend(Player*, Engine::Int32, Engine::Int32) {
    return Err_Unknown;
}

Engine::Int32 GoldMoneyUsage::handle_BuySparFree(Player*, Engine::Int32, Engine::Int32) {
    return Err_Unknown;
}

Engine::Int32 GoldMoneyUsage::handle_BuySingleBoss(Player* player, Engine::Int32, Engine::Int32) {
    return buyCounted(
        player, {VipManager::BNT_SingleBoss, &mBuySingleBoss, kReasonMode, "SingleBoss"}, kNoCheck,
        [player] { player->addSingleBossPoint(kOneUnit); }, kNoLog);
}

// The script call sits in the check step, so its answer decides the purchase. A false answer, or
// no running interpreter, returns Err_NotOpen with gold and count untouched. Nothing remains for
// the gift step.
Engine::Int32 GoldMoneyUsage::handle_BuyMultiBoss(Player* player, Engine::Int32, Engine::Int32) {
    return buyCounted(
        player, {VipManager::BNT_MultiBoss, &mBuyMultiBoss, kReasonMode, "MultiBoss"},
        [player] {
            return askScripts(&PythonEngine::addPvE, player) ? static_cast<Engine::Int32>(Err_Ok)
                                                             : Err_NotOpen;
        },
        kNoGift, kNoLog);
}

// Follows handle_BuyMultiBoss: the script answers before the charge and can refuse.
Engine::Int32 GoldMoneyUsage::handle_BuyProtectOrvela(Player* player, Engine::Int32,
                                                      Engine::Int32) {
    return buyCounted(
        player, {VipManager::BNT_ProtectOrvela, &mBuyProtectOrvela, kReasonMode, "ProtectOrvela"},
        [player] {
            return askScripts(&PythonEngine::addProtectOrvela, player)
                       ? static_cast<Engine::Int32>(Err_Ok)
                       : Err_NotOpen;
        },
        kNoGift, kNoLog);
}

// As above, the script is asked in the check step, after the count and the gold have been found
// sufficient.
Engine::Int32 GoldMoneyUsage::handle_BuyEighteen(Player* player, Engine::Int32, Engine::Int32) {
    return buyCounted(
        player, {VipManager::BNT_Eighteen, &mBuyEighteen, kReasonMode, "Eighteen"},
        [player] {
            return askScripts(&PythonEngine::addEighteen, player)
                       ? static_cast<Engine::Int32>(Err_Ok)
                       : Err_NotOpen;
        },
        kNoGift, kNoLog);
}

// Bag slots cannot be bought through this route, although handleInfo_BuyBagSlot still quotes them.
Engine::Int32 GoldMoneyUsage::handle_BuyBagSlot(Player*, Engine::Int32, Engine::Int32) {
    return Err_Unknown;
}

// Here the script call is the gift step, not the check: it runs after the charge, and its answer
// does not affect the result.
Engine::Int32 GoldMoneyUsage::handle_BuyMoneyDungeon(Player* player, Engine::Int32, Engine::Int32) {
    return buyCounted(
        player, {VipManager::BNT_MoneyDungeon, &m_BuyMoneyDungeon, kReasonMode, "MoneyDungeon"},
        kNoCheck, [player] { (void)askScripts(&PythonEngine::addMoneyDungeon, player); }, kNoLog);
}

// Like the money dungeon, the script is called after the gold and the count have changed.
Engine::Int32 GoldMoneyUsage::handle_BuyWorshipPoint(Player* player, Engine::Int32, Engine::Int32) {
    return buyCounted(
        player, {VipManager::BNT_WorshipPoint, &m_BuyWorshipPoint, kReasonMode, "Worship"},
        kNoCheck, [player] { (void)askScripts(&PythonEngine::addWorshipPoint, player); }, kNoLog);
}

// Unlike the money formula, the base is added after the multiplication. With a factor of 2 and a
// base of 10, for example, level 30 would give 70 here and 80 by the money formula.
// handleInfo_BuyEnergy must use the same formula.
Engine::Int32 GoldMoneyUsage::handle_BuyEnergy(Player* player, Engine::Int32, Engine::Int32) {
    auto energy = [player] { return player->getLevel() * kEnergyFactor + kEnergyBase; };
    return buyCounted(
        player, {VipManager::BNT_Energy, &mBuyEnergyCost, kReasonEnergy, ""}, kNoCheck,
        [player, energy] { player->addEnergy(energy()); },
        [player, energy] { logResource(player, kLogEnergy, energy(), player->getEnergy()); });
}

// A fixed gift whatever the level; gift, log and quote all use the same constant.
Engine::Int32 GoldMoneyUsage::handle_BuyVigor(Player* player, Engine::Int32, Engine::Int32) {
    return buyCounted(
        player, {VipManager::BNT_Vigor, &mBuyVigorCost, kReasonVigor, ""}, kNoCheck,
        [player] { player->addVigor(kVigorGift); },
        [player] { logResource(player, kLogVigor, kVigorGift, player->getVigor()); });
}

// The buyer pays and uses up a personal count, but the guild receives the amount.
Engine::Int32 GoldMoneyUsage::handle_BuyGuildBattle(Player* player, Engine::Int32, Engine::Int32) {
    GuildSet* guilds = GuildSet::getInstance();
    // Looked up before the purchase starts, so that check and gift work on the same guild. A null
    // result is refused as Err_Invalid in the check, which is why the gift uses the pointer
    // without a test. A player with no count or too little gold gets that error first.
    Guild* guild = guilds != nullptr ? guilds->getGuildByName(player->getGuildName()) : nullptr;
    return buyCounted(
        player, {VipManager::BNT_GuildBattle, &m_BuyGuildBattle, kReasonMode, "GuildBattle"},
        [guild] { return guild != nullptr ? static_cast<Engine::Int32>(Err_Ok) : Err_Invalid; },
        [this, player, guild] {
            // Read once, so the guild, the notification and the script all get the same amount.
            const Engine::Int32 amount = guildBattleBuy();
            guild->addBattle(amount);
            if (WorldOutbox* app = WorldOutbox::getInstance()) {
                // Sent after the addition, so it carries both the change and the new total.
                app->notifyModified(player, MAT_GuildBattle, amount, guild->getBattle());
            }
            if (PythonEngine::isRunning()) PythonEngine::onBuyGuildBattle(player, amount);
            // buyCounted saves only the player, so the guild is saved here. The save is tried in
            // any case; its failure is logged only when a database exists, since without one
            // nothing could be stored.
            if (!guild->saveToDB() && GameDB::getInstance() != nullptr) {
                mLogger.error("Queuing the save of guild %s after a purchase failed.",
                              Engine::StringUtils::logText(player->getGuildName()).c_str());
            }
        },
        kNoLog);
}

// ---- Dungeon resets ----

Engine::Int32 GoldMoneyUsage::buyDungeonReset(Player* player, Engine::Int32 dungeonID,
                                              Engine::Int32 counter,
                                              const std::vector<Engine::Int32>& ladder) {
    // The id is the client's param0, and 0 names no dungeon.
    if (dungeonID == 0) return Err_Invalid;
    VipManager* vip = VipManager::getInstance();
    if (vip == nullptr) return Err_Unknown;
    const Engine::Int32 allowance = vip->getBuyNum(counter, player->getVipLevel());
    // Resets are counted per dungeon by the scripts, not by a player counter. Without an
    // interpreter the count is taken as 0.
    const Engine::Int32 used =
        PythonEngine::isRunning() ? PythonEngine::getDungeonReset(player, dungeonID) : 0;
    // An allowance of 3 with 2 used leaves one reset; with 3 used the purchase is refused.
    if (static_cast<Engine::Int64>(allowance) - used < 1) return Err_NotEnoughCount;
    // The resets used are themselves the step: after 2 resets the third price applies. No
    // subtraction is needed, as it is in buyCounted.
    const Engine::Int32 price = priceOf(ladder, used);
    // The last refusal, placed before the reset so that a player who cannot pay keeps the dungeon
    // as it is.
    if (player->getGoldMoney() < price) return Err_NotEnoughGoldMoney;
    (void)player->resetDungeon(dungeonID);
    player->addGoldMoney(-price);
    logGold(player, kReasonDungeonReset, price, "");
    // The reset count lives in the scripts' state, saved with the player row.
    savePurchase(player, -1);
    return Err_Ok;
}

// Mirrors the count and price of buyDungeonReset, without testing the gold or refusing when no
// reset is left. A dungeon id of 0 or a missing VipManager gives a default record.
GoldMoneyUsage::Info GoldMoneyUsage::quoteDungeonReset(Player* player, Engine::Int32 dungeonID,
                                                       Engine::Int32 counter,
                                                       const std::vector<Engine::Int32>& ladder) {
    VipManager* vip = VipManager::getInstance();
    if (dungeonID == 0 || vip == nullptr) return Info();
    const Engine::Int32 allowance = vip->getBuyNum(counter, player->getVipLevel());
    const Engine::Int32 used =
        PythonEngine::isRunning() ? PythonEngine::getDungeonReset(player, dungeonID) : 0;
    Info info;
    info.mCost = priceOf(ladder, used);
    info.mValue = kOneUnit;
    info.mMaxNum = allowance;
    // Not limited at zero: should the allowance be 2 with 3 resets used, the result is -1.
    info.mLeftNum = static_cast<Engine::Int32>(static_cast<Engine::Int64>(allowance) - used);
    return info;
}

// Param0 is the dungeon id. The three difficulties differ only in counter and ladder, and each
// must use the same pair as its quote handler.
Engine::Int32 GoldMoneyUsage::handle_BuyNormDungeon(Player* player, Engine::Int32 param0,
                                                    Engine::Int32) {
    return buyDungeonReset(player, param0, VipManager::BNT_DungeonNormal, mResetNormDungeonCost);
}

Engine::Int32 GoldMoneyUsage::handle_BuyHardDungeon(Player* player, Engine::Int32 param0,
                                                    Engine::Int32) {
    return buyDungeonReset(player, param0, VipManager::BNT_DungeonHard, mResetHardDungeonCost);
}

Engine::Int32 GoldMoneyUsage::handle_BuyEpicDungeon(Player* player, Engine::Int32 param0,
                                                    Engine::Int32) {
    return buyDungeonReset(player, param0, VipManager::BNT_DungeonEpic, mResetEpicDungeonCost);
}

// ---- Bag slots ----

Engine::Int32 GoldMoneyUsage::calBagNum(Player* player, Engine::Int32 max) {
    // The index of the first locked slot equals the number of open slots before it: with slots 0
    // to 29 open and 30 locked, the result is 30. Open slots behind a locked one are not counted.
    for (Engine::Int32 slot = 0; slot < max; ++slot) {
        if (player->isBagLocked(slot)) return slot;
    }
    return max;
}

// The total price of going from the current number of slots to the wanted one; count returns how
// many slots that is. Each slot is priced alone, and the price rises by kBagStepPrice after every
// kBagSlotsPerStep slots beyond the initial bag.
Engine::Int32 GoldMoneyUsage::calBuyBagMoney(Engine::Int32 current, Engine::Int32 wanted,
                                             Engine::Int32 max, Engine::Int32 initial,
                                             Engine::Int32& count) {
    // The wanted number is a total, not an addition, and is limited to max. If it lies below the
    // current number, count is negative, the loop does not run and the price is 0.
    count = (wanted < max ? wanted : max) - current;
    Engine::Int64 price = 0;
    for (Engine::Int32 k = 0; k < count; ++k) {
        // The position of the slot beyond the initial bag, counted from 1. If a step were 5 slots,
        // going from 24 to 27 with an initial bag of 20 gives positions 5, 6 and 7.
        const Engine::Int32 v = current + k - initial + 1;
        // Division rounded up. In that example the positions fall in steps 1, 2 and 2, so the
        // total is 5 times kBagStepPrice.
        Engine::Int32 q = v / kBagSlotsPerStep;
        if (v % kBagSlotsPerStep != 0) ++q;
        price += static_cast<Engine::Int64>(kBagStepPrice) * q;
    }
    return static_cast<Engine::Int32>(price);
}

// Param0 is the total number of slots the player wants. The record is used differently here:
// mMaxNum holds the number of slots to be opened, mValue the slots per price step, and mLeftNum is
// a constant.
GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyBagSlot(Player* player, Engine::Int32 param0,
                                                           Engine::Int32) {
    const Engine::Int32 current = calBagNum(player, kBagSlots);
    const Engine::Int32 wanted = param0 > kBagSlots - 1 ? kBagSlots : param0;
    PlayerSet* players = PlayerSet::getInstance();
    // Without a PlayerSet the initial size is 0, so every slot counts as bought and the prices
    // start from a higher step.
    const Engine::Int32 initial = players != nullptr ? players->getInitBagSize() : 0;
    Info info;
    info.mCost = calBuyBagMoney(current, wanted, kBagSlots, initial, info.mMaxNum);
    info.mValue = kBagSlotsPerStep;
    info.mLeftNum = kOneUnit;
    return info;
}

// ---- Quotes ----

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyVitality(Player* player, Engine::Int32,
                                                            Engine::Int32) {
    // Reason and text stay empty in the quotes, because quoteCounted reads only the counter and
    // the ladder and writes no log.
    return quoteCounted(player, {VipManager::BNT_Vitality, &mBuyVitalityCost, 0, ""},
                        kVitalityGift);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyMoney(Player* player, Engine::Int32,
                                                         Engine::Int32) {
    // The same formula as in handle_BuyMoney, so the quoted amount is what the purchase adds at
    // the same level.
    return quoteCounted(player, {VipManager::BNT_Money, &mBuyMoneyCost, 0, ""},
                        (player->getLevel() + kMoneyBase) * kMoneyFactor);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyArenaPoint(Player* player, Engine::Int32,
                                                              Engine::Int32) {
    return quoteCounted(player, {VipManager::BNT_ArenaPoint, &mBuyArenaPointCost, 0, ""}, kOneUnit);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyFriend(Player*, Engine::Int32, Engine::Int32) {
    return Info();
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuySparFree(Player*, Engine::Int32, Engine::Int32) {
    return Info();
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuySingleBoss(Player* player, Engine::Int32,
                                                              Engine::Int32) {
    return quoteCounted(player, {VipManager::BNT_SingleBoss, &mBuySingleBoss, 0, ""}, kOneUnit);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyMultiBoss(Player* player, Engine::Int32,
                                                             Engine::Int32) {
    // The scripts are not asked for a quote, so a price can be shown for a purchase that then ends
    // in Err_NotOpen.
    return quoteCounted(player, {VipManager::BNT_MultiBoss, &mBuyMultiBoss, 0, ""}, kOneUnit);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyProtectOrvela(Player* player, Engine::Int32,
                                                                 Engine::Int32) {
    return quoteCounted(player, {VipManager::BNT_ProtectOrvela, &mBuyProtectOrvela, 0, ""},
                        kOneUnit);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyEighteen(Player* player, Engine::Int32,
                                                            Engine::Int32) {
    return quoteCounted(player, {VipManager::BNT_Eighteen, &mBuyEighteen, 0, ""}, kOneUnit);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyNormDungeon(Player* player, Engine::Int32 param0,
                                                               Engine::Int32) {
    // Uses the same counter and ladder as handle_BuyNormDungeon; a different pair would quote a
    // price the purchase does not charge.
    return quoteDungeonReset(player, param0, VipManager::BNT_DungeonNormal, mResetNormDungeonCost);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyHardDungeon(Player* player, Engine::Int32 param0,
                                                               Engine::Int32) {
    return quoteDungeonReset(player, param0, VipManager::BNT_DungeonHard, mResetHardDungeonCost);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyEpicDungeon(Player* player, Engine::Int32 param0,
                                                               Engine::Int32) {
    return quoteDungeonReset(player, param0, VipManager::BNT_DungeonEpic, mResetEpicDungeonCost);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyMoneyDungeon(Player* player, Engine::Int32,
                                                                Engine::Int32) {
    return quoteCounted(player, {VipManager::BNT_MoneyDungeon, &m_BuyMoneyDungeon, 0, ""},
                        kOneUnit);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyWorshipPoint(Player* player, Engine::Int32,
                                                                Engine::Int32) {
    return quoteCounted(player, {VipManager::BNT_WorshipPoint, &m_BuyWorshipPoint, 0, ""},
                        kOneUnit);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyEnergy(Player* player, Engine::Int32,
                                                          Engine::Int32) {
    // Has to match the amount in handle_BuyEnergy, with the base outside the multiplication.
    return quoteCounted(player, {VipManager::BNT_Energy, &mBuyEnergyCost, 0, ""},
                        player->getLevel() * kEnergyFactor + kEnergyBase);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyVigor(Player* player, Engine::Int32,
                                                         Engine::Int32) {
    return quoteCounted(player, {VipManager::BNT_Vigor, &mBuyVigorCost, 0, ""}, kVigorGift);
}

GoldMoneyUsage::Info GoldMoneyUsage::handleInfo_BuyGuildBattle(Player* player, Engine::Int32,
                                                               Engine::Int32) {
    // The guild is not looked up here, so a player without one still sees a price, and only the
    // purchase answers Err_Invalid.
    return quoteCounted(player, {VipManager::BNT_GuildBattle, &m_BuyGuildBattle, 0, ""},
                        guildBattleBuy());
}
