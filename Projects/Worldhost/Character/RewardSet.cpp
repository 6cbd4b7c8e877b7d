/*
 * Loads the dungeon and reward tables into loot entries by reward id and rolls rewards from them.
 * Loading notes which dungeons name each reward, parses the reward rows into a local map, then
 * moves them into the member map and builds the index from item to dungeons. Item cells are
 * checked against the item templates, so that component must be filled first. A roll only reads
 * the stored entry and appends to the caller's vectors.
 */
#include "Projects/Worldhost/Character/RewardSet.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/CostText.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

// "dungeon.txt": the reward id column.
const Engine::Int32 kDungeonRewardColumn = 24;
// "commonReward.txt" columns.
enum RewardColumn {
    RC_ID = 0,
    RC_LootNum,
    RC_FixResource,
    RC_FixItem,
    RC_CtrlItem,
    RC_CtrlRate,
    RC_CtrlHit,
    RC_FirstRandom
};
// Each pair is an item cell followed by its weight, so the four pairs take columns 7 to 14.
const Engine::Int32 kRandomPairs = 4;
const Engine::Int32 kRateBase = 10000;
const size_t kResourceSize = 2;
const size_t kItemSize = 3;

}  // namespace

RewardSet* RewardSet::mInstance = nullptr;

// A later object takes over the instance pointer, which is why the destructor clears it only while
// it still points to itself.
RewardSet::RewardSet() : mLogger("RewardSet"), mRandom(&WorldRandom::draw) { mInstance = this; }

void RewardSet::setRandomSource(RandomSource source) {
    mRandom = source ? std::move(source) : RandomSource(&WorldRandom::draw);
}

RewardSet::~RewardSet() {
    clearAllRewards();
    if (mInstance == this) mInstance = nullptr;
}

RewardSet* RewardSet::getInstance() { return mInstance; }

// Each group must be exactly an id and an amount. With several groups the last one wins, and a
// cell without groups succeeds and leaves out untouched.
bool RewardSet::parseResource(const char* cell, RewardResInfo& out) {
    for (const std::vector<std::string>& pieces : CostText::split(cell)) {
        if (pieces.size() != kResourceSize) {
            mLogger.error("RewardSet %s parse failed.", CostText::join(pieces).c_str());
            return false;
        }
        out.mResID = static_cast<Engine::Int32>(std::strtol(pieces[0].c_str(), nullptr, 10));
        out.mNum = static_cast<Engine::Int32>(std::strtol(pieces[1].c_str(), nullptr, 10));
    }
    return true;
}

// Expects groups of type, id and amount. The out item is written only after the template lookup
// succeeds, so one that was never filled keeps IMT_Unknown, which loadRewards and calItem read as
// no item.
bool RewardSet::parseItem(const char* cell, Engine::Int32 weight, RewardItemInfo& out) {
    for (const std::vector<std::string>& pieces : CostText::split(cell)) {
        if (pieces.size() != kItemSize) {
            mLogger.error("RewardSet %s parse failed.", CostText::join(pieces).c_str());
            return false;
        }
        const Engine::Int32 type =
            static_cast<Engine::Int32>(std::strtol(pieces[0].c_str(), nullptr, 10));
        const Engine::Int32 id =
            static_cast<Engine::Int32>(std::strtol(pieces[1].c_str(), nullptr, 10));
        ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
        if (catalogue == nullptr ||
            catalogue->getTemplate(static_cast<Item::ItemType>(type), id) == nullptr) {
            mLogger.error("Load reward failed because of ItemType %d:%d is invalid.", type, id);
            return false;
        }
        out.mType = static_cast<Item::ItemType>(type);
        out.mID = id;
        out.mNum = static_cast<Engine::Int32>(std::strtol(pieces[2].c_str(), nullptr, 10));
        out.mWeight = weight;
    }
    return true;
}

bool RewardSet::loadRewards(const char* directory) {
    const std::string base = directory != nullptr ? directory : "";
    Engine::TabFile dungeons;
    if (!SettingsLoader::loadTable(dungeons, mLogger, (base + "dungeon.txt").c_str())) return false;
    Engine::TabFile rewards;
    if (!SettingsLoader::loadTable(rewards, mLogger, (base + "commonReward.txt").c_str()))
        return false;

    // Reward id to the dungeons using it. The inner map serves as a set: its keys are dungeon ids
    // and its values stay 0, so a dungeon listed twice counts once.
    std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>> dungeonsOfReward;
    for (Engine::Int32 row = 0; row < dungeons.rowNum(); ++row) {
        const Engine::Int32 rewardID = dungeons.getInteger(row, kDungeonRewardColumn, 0);
        if (rewardID != 0) dungeonsOfReward[rewardID][dungeons.getInteger(row, 0, 0)] = 0;
    }

    // Rows collect here first, so a repeated id ends the load before mRewards has changed.
    std::map<Engine::Int32, std::unique_ptr<RewardInfo>> loaded;
    for (Engine::Int32 row = 0; row < rewards.rowNum(); ++row) {
        auto info = std::make_unique<RewardInfo>();
        const Engine::Int32 id = rewards.getInteger(row, RC_ID, 0);
        info->mLootNum = rewards.getInteger(row, RC_LootNum, 0);
        // A fixed or controlled cell that fails keeps what was parsed; the row stays.
        (void)parseResource(rewards.getString(row, RC_FixResource, ""), info->mFixResource);
        (void)parseItem(rewards.getString(row, RC_FixItem, ""), 0, info->mFixReward);
        (void)parseItem(rewards.getString(row, RC_CtrlItem, ""), 0, info->mCtrlReward);
        info->mCtrlRate = rewards.getInteger(row, RC_CtrlRate, 0);
        info->mCtrlHit = rewards.getInteger(row, RC_CtrlHit, 0);
        for (Engine::Int32 pair = 0; pair < kRandomPairs; ++pair) {
            const Engine::Int32 column = RC_FirstRandom + pair * 2;
            const Engine::Int32 weight = rewards.getInteger(row, column + 1, 0);
            RewardItemInfo item;
            // A weight of 0 switches the pair off before its cell is parsed. The type check drops
            // a cell that parsed without giving an item, which would otherwise take a share of the
            // draws.
            if (weight != 0 && parseItem(rewards.getString(row, column, ""), weight, item) &&
                item.mType != Item::IMT_Unknown)
                info->mRandReward.push_back(item);
        }
        if (loaded.count(id) != 0) {
            mLogger.error("Load reward failed because of id %d repeated.", id);
            return false;
        }
        loaded[id] = std::move(info);
    }
    for (auto& entry : loaded) {
        // Pairs dropped above count against mLootNum: 3 draws with only 2 items kept fail the
        // load.
        if (entry.second->mLootNum > static_cast<Engine::Int32>(entry.second->mRandReward.size())) {
            mLogger.error("Load commonreward failed because of id %d lootNum is invalid.",
                          entry.first);
            return false;
        }
        // An id already held keeps its earlier entry; a changed row takes effect only after
        // clearAllRewards.
        if (mRewards.count(entry.first) == 0) mRewards[entry.first] = std::move(entry.second);
    }
    for (const auto& reward : mRewards) {
        auto found = dungeonsOfReward.find(reward.first);
        if (found == dungeonsOfReward.end()) continue;
        std::vector<const RewardItemInfo*> yields = {&reward.second->mFixReward,
                                                     &reward.second->mCtrlReward};
        for (const RewardItemInfo& item : reward.second->mRandReward) yields.push_back(&item);
        for (const RewardItemInfo* item : yields) {
            if (item->mID != 0)
                mAtlasLoot[item->mID].insert(found->second.begin(), found->second.end());
        }
    }
    return true;
}

// controlled is written only when the controlled item is given, so the caller has to set it
// beforehand.
bool RewardSet::calItem(Engine::Int32 rewardID, Engine::Int32 misses, Engine::Int32& controlled,
                        std::vector<Item::ItemBase>& items, std::vector<RewardResInfo>& resources) {
    auto found = mRewards.find(rewardID);
    if (found == mRewards.end()) return false;
    const RewardInfo& reward = *found->second;
    auto give = [&items](const RewardItemInfo& item) {
        Item::ItemBase base;
        base.mType = item.mType;
        base.mID = item.mID;
        base.mNum = item.mNum;
        items.push_back(base);
    };
    if (reward.mFixResource.mResID > 0) resources.push_back(reward.mFixResource);
    if (reward.mFixReward.mType != Item::IMT_Unknown) give(reward.mFixReward);
    if (reward.mCtrlRate > 0) {
        // The threshold is tested first, so a guaranteed hit uses no random number. Otherwise the
        // draw runs from 0 to 9999: a rate of 2500 wins on 0 to 2499, one time in four, and 10000
        // wins on any number.
        const bool given =
            reward.mCtrlHit <= misses || reward.mCtrlRate > mRandom(0, kRateBase - 1);
        if (given && reward.mCtrlReward.mType != Item::IMT_Unknown) {
            give(reward.mCtrlReward);
            controlled = 1;
        }
    }
    Engine::Int64 total = 0;
    for (const RewardItemInfo& item : reward.mRandReward) total += item.mWeight;
    if (total <= 0) return true;
    // The sum is kept in 64 bits and capped here because the range is passed on as an Int32.
    const Engine::Int32 range = total > INT32_MAX ? INT32_MAX : static_cast<Engine::Int32>(total);
    for (Engine::Int32 draw = 0; draw < reward.mLootNum; ++draw) {
        // Weights 30 and 70 give a range of 1 to 100: 1 to 30 picks the first item, 31 to 100 the
        // second. A picked item stays in the pool, so a later draw can give it again.
        const Engine::Int32 r = mRandom(1, range);
        Engine::Int64 running = 0;
        for (const RewardItemInfo& item : reward.mRandReward) {
            running += item.mWeight;
            if (running >= r) {
                give(item);
                break;
            }
        }
    }
    return true;
}

std::map<Engine::Int32, Engine::Int32> RewardSet::getAtlasLoot(Engine::Int32 itemID) const {
    auto found = mAtlasLoot.find(itemID);
    return found != mAtlasLoot.end() ? found->second : std::map<Engine::Int32, Engine::Int32>();
}

void RewardSet::clearAllRewards() { mRewards.clear(); }
