#pragma once

#include <unordered_map>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Items/Item.h"

class Player;

// Talent invoke (a new talent for a bag item or gold money) and talent upgrade (a successor
// talent for a bag item) of the player's current role, from "talent.txt" and
// "talentinvoke.txt". Filled once at start-up. Main thread only.
class TalentStrengthen {
public:
    struct Matrial {
        Item::ItemType mType = Item::IMT_Unknown;
        Engine::Int32 mID = 0;
        Engine::Int32 mNum = 0;
    };
    struct UpgradeInfo {
        Engine::Int32 mID = 0;
        Engine::Int32 mNewID = 0;
        Matrial mMaterial;
    };
    // Payment of an invoke.
    enum PayType { PT_Item = 1, PT_GoldMoney = 2 };

    TalentStrengthen();
    ~TalentStrengthen();
    TalentStrengthen(const TalentStrengthen&) = delete;
    TalentStrengthen& operator=(const TalentStrengthen&) = delete;

    // The component while it exists, else null.
    static TalentStrengthen* getInstance();

    // Reads both files of the directory (directory + file name).
    [[nodiscard]] bool loadConfig(const char* directory);
    // Empties the upgrade table; clear() empties all three.
    void clearConfig();
    void clear();

    const UpgradeInfo* getUpgradeInfo(Engine::Int32 talentID) const;

    [[nodiscard]] Error invoke(Player* player, Engine::Int32 talentID, Engine::Int32 payType);
    // talentID becomes the successor's id on success.
    [[nodiscard]] Error upgrade(Player* player, Engine::Int32& talentID);

private:
    static TalentStrengthen* mInstance;

    Engine::ConsoleLogger mLogger;
    std::unordered_map<Engine::Int32, Matrial> mInvokeInfo;
    std::unordered_map<Engine::Int32, Engine::Int32> mInvokeGoldInfo;
    std::unordered_map<Engine::Int32, UpgradeInfo> mUpgradeInfo;
};
