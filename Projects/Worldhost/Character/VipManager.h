#pragma once

#include <map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

class Player;

// VIP level and purchase-count tables, read once at start-up. Main thread only.
class VipManager {
public:
    // The limited daily purchases; a VIP level sets how many of each are allowed.
    enum BuyNumType : Engine::Int32 {
        BNT_Vitality = 0,
        BNT_Money = 1,
        BNT_ArenaPoint = 2,
        BNT_MaxFriendNum = 3,
        BNT_SparFree = 4,
        BNT_SingleBoss = 5,
        BNT_MultiBoss = 6,
        BNT_ProtectOrvela = 7,
        BNT_Eighteen = 8,
        BNT_DungeonNormal = 9,
        BNT_DungeonHard = 10,
        BNT_DungeonEpic = 11,
        BNT_MoneyDungeon = 12,
        BNT_WorshipPoint = 13,
        BNT_Energy = 14,
        BNT_Vigor = 15,
        BNT_GuildBattle = 16,
        BNT_Count = 17,
    };

    VipManager();
    ~VipManager();
    VipManager(const VipManager&) = delete;
    VipManager& operator=(const VipManager&) = delete;

    // The component while it exists, else null.
    static VipManager* getInstance();

    // Allowances: one row per VIP level from 0, one column per purchase type. Replaces the
    // table held; false (logged) when the file cannot be read.
    [[nodiscard]] bool loadBuyNumConfig(const char* path);
    // Row i: the gold money bought needed for VIP level i + 1. Replaces the list held.
    [[nodiscard]] bool loadVipLevelConfig(const char* path);
    bool isConfigReady(const char* path) const;
    // Empties the allowance table.
    void clearConfig() { mBuyNumInfo.clear(); }
    // Empties both tables.
    void clear();

    // Rows of the allowance table minus one.
    Engine::Int32 getMaxVipLevel() const;
    // 0 for a VIP level outside the table or a type the row lacks.
    Engine::Int32 getBuyNum(Engine::Int32 buyType, Engine::Int32 vipLevel) const;
    // The highest VIP level whose threshold the amount reaches; 0 below all of them.
    Engine::Int32 getVipLevelByGoldMoneyPurchased(Engine::Int32 goldMoney) const;
    // The threshold of that index, -1 outside the list.
    Engine::Int32 getVipLevelInfo(Engine::Int32 vipLevel) const;
    // Sets each purchase counter of the player to the allowance of its VIP level; nothing
    // when that level lies outside the table.
    void resetBuyNum(Player* player) const;

private:
    static VipManager* mInstance;

    Engine::ConsoleLogger mLogger;
    std::vector<std::map<Engine::Int32, Engine::Int32>> mBuyNumInfo;  // by VIP level
    std::vector<Engine::Int32> mVipLevelInfo;
};
