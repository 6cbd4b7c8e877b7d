#pragma once

#include <map>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Public/Error.h"

class Item;
class Player;

// Item upgrade, advance and task tables of the item settings folder, loaded once at
// start-up. Equipment strengthening works on the role's caskets, so no rule reads them and
// the item operations here answer fixed refusals. Reachable through getInstance() while it
// exists. Main thread only.
class ItemStrengthen {
public:
    struct UpgradeInfo {
        Engine::Int32 mLevel = 0;
        Engine::Int32 mExp = 0;
        Engine::Int32 mPerExp = 0;
        Engine::Int32 mMoney = 0;
    };
    struct AdvanceInfo {
        Engine::Int32 mSrcID = 0;
        Engine::Int32 mDstID = 0;
        Engine::Int32 mQualityExp = 0;
    };
    struct Material {
        Engine::Int32 mType = 0;
        Engine::Int32 mID = 0;
        Engine::Int32 mNum = 0;
    };
    typedef std::map<Engine::Int32, UpgradeInfo> UpgradeTable;  // level ->
    typedef std::map<Engine::Int32, AdvanceInfo> AdvanceTable;  // source id ->
    // Task key -> its materials in column order (sequence number from 0 ->).
    typedef std::map<Engine::Int32, std::map<Engine::Int32, Material>> ItemTaskTable;

    ItemStrengthen();
    ~ItemStrengthen();
    ItemStrengthen(const ItemStrengthen&) = delete;
    ItemStrengthen& operator=(const ItemStrengthen&) = delete;

    // The component while it exists, else null.
    static ItemStrengthen* getInstance();

    // Reads "itemupgrade.txt", "itemadvance.txt" and "itemtask.txt" of the folder in that
    // order; each table read whole replaces the live one. A repeated key fails the load; a
    // task material that does not parse is logged with its row and column and skipped.
    [[nodiscard]] bool loadConfig(const char* dir);
    void clearConfig();
    // Whether the three files exist; logs the first missing one.
    bool isConfigReady(const char* dir);

    // Fixed answers: they change nothing.
    Error upgrade(Player* player, Item* item);
    Error advance(Player* player, Item* item, Item* material, Engine::Int32& outIndex);
    bool canStrengthen(Player* player, Item* item);

    const UpgradeTable& getUpgradeInfo() const { return mUpgradeInfo; }
    const AdvanceTable& getAdvanceInfo() const { return mAdvanceInfo; }
    const ItemTaskTable& getItemTaskInfo() const { return mItemTaskInfo; }

private:
    // The folder joined with a file name ("/" added between them when missing).
    static std::string joinPath(const char* dir, const char* file);
    bool loadUpgrade(const std::string& path);
    bool loadAdvance(const std::string& path);
    bool loadItemTask(const std::string& path);

    static ItemStrengthen* mInstance;

    Engine::ConsoleLogger mLogger;
    // Main thread only
    UpgradeTable mUpgradeInfo;
    AdvanceTable mAdvanceInfo;
    ItemTaskTable mItemTaskInfo;
};
