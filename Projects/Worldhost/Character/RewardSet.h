#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/WorldRandom.h"

// A loot table for dungeon rewards from "dungeon.txt" and "commonReward.txt": per reward id
// a fixed resource, a fixed item, a controlled item with a chance and a guarantee threshold,
// and weighted random items drawn a set number of times; plus the index from an item id to
// the dungeons whose reward can yield it. Main thread only.
class RewardSet {
public:
    struct RewardResInfo {
        Engine::Int32 mResID = 0;
        Engine::Int32 mNum = 0;
    };
    struct RewardItemInfo {
        Item::ItemType mType = Item::IMT_Unknown;  // IMT_Unknown: none
        Engine::Int32 mID = 0;
        Engine::Int32 mNum = 0;
        Engine::Int32 mWeight = 0;
    };
    struct RewardInfo {
        Engine::Int32 mLootNum = 0;
        RewardResInfo mFixResource;
        RewardItemInfo mFixReward;
        RewardItemInfo mCtrlReward;
        Engine::Int32 mCtrlRate = 0;  // per ten thousand
        Engine::Int32 mCtrlHit = 0;   // misses after which the controlled item is sure
        std::vector<RewardItemInfo> mRandReward;
    };
    // A number in low..high (both included).
    typedef WorldRandom::Source RandomSource;

    RewardSet();
    ~RewardSet();
    RewardSet(const RewardSet&) = delete;
    RewardSet& operator=(const RewardSet&) = delete;

    // The component while it exists, else null.
    static RewardSet* getInstance();

    // Reads both files of the directory (directory + file name).
    [[nodiscard]] bool loadRewards(const char* directory);
    bool isValid(Engine::Int32 rewardID) const { return mRewards.count(rewardID) != 0; }
    // Draws one reward: appends the items and resources given; controlled becomes 1 when the
    // controlled item was given. False for an unknown reward id.
    bool calItem(Engine::Int32 rewardID, Engine::Int32 misses, Engine::Int32& controlled,
                 std::vector<Item::ItemBase>& items, std::vector<RewardResInfo>& resources);
    // The dungeons whose reward can yield the item (empty when none).
    std::map<Engine::Int32, Engine::Int32> getAtlasLoot(Engine::Int32 itemID) const;
    void clearAllRewards();

    // Test seam: the source of this set's draws; empty goes back to the world's generator.
    void setRandomSource(RandomSource source);

private:
    static RewardSet* mInstance;

    bool parseResource(const char* cell, RewardResInfo& out);
    bool parseItem(const char* cell, Engine::Int32 weight, RewardItemInfo& out);

    Engine::ConsoleLogger mLogger;
    RandomSource mRandom;
    std::map<Engine::Int32, std::unique_ptr<RewardInfo>> mRewards;
    std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>> mAtlasLoot;
};
