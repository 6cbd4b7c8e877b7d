#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Worldhost/Character/ModifiedAttributeType.h"
#include "PyProxy.h"

class Item;
class PlayerProxy;
class Role;

// A player's account character in the player pool, with the roles, pets and bag items it
// owns (by pool index). Its twin is an object of class "Player" of script module "player".
// Bounded values stay in 0..2,000,000,000; their adders tell the client (and some the
// scripts) unless the player is loading. Main thread only (or under the script lock).
class Player : public Engine::PyBase<Player, PlayerProxy> {
public:
    static const Engine::Int32 kTextSize = 64;
    static const Engine::Int32 MaxBagSize = 300;

    // One bag slot.
    struct BagItem {
        Engine::Int32 mItemIndex = -1;  // item pool index, -1 empty
        bool mLocked = true;
    };

    Player();
    ~Player() override;

    // Releases the roles, pets and bag items the player owns from their pools, resets every
    // field (every bag slot empty and locked) and releases the twin.
    void clear();

    // Identity
    bool isLoading() const { return mLoading; }
    void setLoading(bool loading) { mLoading = loading; }
    bool isFighting() const { return mFighting; }
    void setFighting(bool fighting) { mFighting = fighting; }
    Engine::UInt32 getHash() const { return mHash; }
    void setHash(Engine::UInt32 hash) { mHash = hash; }
    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    Engine::Int32 getOldServerID() const { return mOldServerID; }
    void setOldServerID(Engine::Int32 id) { mOldServerID = id; }
    const char* getUUID() const { return mUUID; }
    void setUUID(const char* uuid);
    const char* getAccount() const { return mAccount; }
    void setAccount(const char* account);
    const char* getName() const { return mName; }
    void setName(const char* name);
    const char* getGuildName() const { return mGuildName; }
    void setGuildName(const char* guildName);
    // Login channel (an AuthType id).
    Engine::Int32 getChannel() const { return mChannel; }
    void setChannel(Engine::Int32 channel) { mChannel = channel; }
    Engine::Int32 getIcon() const { return mIcon; }
    void setIcon(Engine::Int32 icon) { mIcon = icon; }
    Engine::Int32 getSceneID() const { return mSceneID; }
    void setSceneID(Engine::Int32 sceneID) { mSceneID = sceneID; }
    // Unix seconds.
    Engine::Int32 getSceneTime() const { return mSceneTime; }
    void setSceneTime(Engine::Int32 sceneTime) { mSceneTime = sceneTime; }
    Engine::Int32 getMapPosX() const { return mMapPosX; }
    void setMapPosX(Engine::Int32 x) { mMapPosX = x; }
    Engine::Int32 getMapPosY() const { return mMapPosY; }
    void setMapPosY(Engine::Int32 y) { mMapPosY = y; }
    Engine::Int32 getBattleID() const { return mBattleID; }
    void setBattleID(Engine::Int32 battleID) { mBattleID = battleID; }
    // Job of the strongest role; 0 until the battle point has been computed.
    Engine::Int32 getTopRoleJob() const { return mTopRoleJob; }
    // Connection id of the bound client; -1 while off line.
    Engine::Int32 getClientID() const { return mClientID; }
    void setClientID(Engine::Int32 clientID) { mClientID = clientID; }
    // Role pool index of the current (shown) role; -1 none.
    Engine::Int32 getCurRole() const { return mCurRoleIndex; }
    void setCurRole(Engine::Int32 roleIndex) { mCurRoleIndex = roleIndex; }
    Engine::Int32 getVipLevel() const { return mVipLevel; }
    // Clamped to the top VIP level (no lower bound); shifts every purchase counter by the
    // difference of the two levels' allowances, also while loading. Without the VIP tables
    // a plain store.
    void setVipLevel(Engine::Int32 vipLevel);
    void addVipLevel(Engine::Int32 value);

    // Purchases left today by VipManager::BuyNumType (0 when absent).
    bool hasBuyNum(Engine::Int32 buyType) const { return mBuyNumInfo.count(buyType) != 0; }
    Engine::Int32 getBuyNum(Engine::Int32 buyType) const;
    void setBuyNum(Engine::Int32 buyType, Engine::Int32 value) { mBuyNumInfo[buyType] = value; }
    // Adds the value; a result below 0 becomes 0.
    void addBuyNum(Engine::Int32 buyType, Engine::Int32 value);
    const std::map<Engine::Int32, Engine::Int32>& getAllBuyNum() const { return mBuyNumInfo; }

    // Bounded values: setters clamp; adders sum in 64 bits, clamp, then (unless loading)
    // raise the value's script event and notification with the delta and the new value.
    Engine::Int32 getMoney() const { return mMoney; }
    void setMoney(Engine::Int32 value);
    void addMoney(Engine::Int32 delta);
    Engine::Int32 getGoldMoney() const { return mGoldMoney; }
    void setGoldMoney(Engine::Int32 value);
    // A spend (negative delta) reaches the scripts also while loading.
    void addGoldMoney(Engine::Int32 delta);
    Engine::Int32 getGoldMoneyPurchased() const { return mGoldMoneyPurchased; }
    void setGoldMoneyPurchased(Engine::Int32 value);
    void addGoldMoneyPurchased(Engine::Int32 delta);
    Engine::Int32 getVitality() const { return mVitality; }
    void setVitality(Engine::Int32 value);
    void addVitality(Engine::Int32 delta);
    Engine::Int32 getVigor() const { return mVigor; }
    void setVigor(Engine::Int32 value);
    void addVigor(Engine::Int32 delta);
    Engine::Int32 getEnergy() const { return mEnergy; }
    void setEnergy(Engine::Int32 value);
    void addEnergy(Engine::Int32 delta);
    Engine::Int32 getSpar() const { return mSpar; }
    void setSpar(Engine::Int32 value);
    void addSpar(Engine::Int32 delta);
    Engine::Int32 getArenaPoint() const { return mArenaPoint; }
    void setArenaPoint(Engine::Int32 value);
    void addArenaPoint(Engine::Int32 delta);
    Engine::Int32 getSingleBossPoint() const { return mSingleBossPoint; }
    void setSingleBossPoint(Engine::Int32 value);
    void addSingleBossPoint(Engine::Int32 delta);
    // These adders only clamp.
    Engine::Int32 getLevel() const { return mLevel; }
    void setLevel(Engine::Int32 value);
    void addLevel(Engine::Int32 delta);
    Engine::Int32 getExperience() const { return mExperience; }
    // Stores the clamped value without levelling (the loader and the scripts).
    void setExperience(Engine::Int32 value);
    // Adds experience and gains every level it pays for: each level moves the roles to the
    // templates of the new level and saves the player row; a player at the top level keeps
    // at most that level's requirement. The client hears of each level, the battle point
    // and the experience (not while loading), then gets every role and the shared
    // attributes again.
    void addExperience(Engine::Int32 exp);

    // The level table of every player: level -> experience needed at that level to reach
    // the next. A file that cannot be read leaves the table as it is (true); a repeated
    // level is refused (false, the rows before it kept). A load replaces the table held.
    [[nodiscard]] static bool loadLevelUpInfo(const char* path);
    static void clearLevelUpInfo();
    // -1 when the table has no row for the level.
    static Engine::Int32 getLevelUpExperience(Engine::Int32 level);
    Engine::Int32 getCreateTime() const { return mCreateTime; }
    void setCreateTime(Engine::Int32 value);
    void addCreateTime(Engine::Int32 delta);
    Engine::Int32 getLoginTime() const { return mLoginTime; }
    void setLoginTime(Engine::Int32 value);
    void addLoginTime(Engine::Int32 delta);
    Engine::Int32 getLogoutTime() const { return mLogoutTime; }
    void setLogoutTime(Engine::Int32 value);
    void addLogoutTime(Engine::Int32 delta);
    Engine::Int32 getPlayedTime() const { return mPlayedTime; }
    void setPlayedTime(Engine::Int32 value);
    void addPlayedTime(Engine::Int32 delta);

    // Bans: end times in Unix seconds, 0 none; a ban holds while its end lies after now.
    Engine::Int32 getForbiddenLogin() const { return mForbiddenLogin; }
    void setForbiddenLogin(Engine::Int32 value) { mForbiddenLogin = value; }
    Engine::Int32 getForbiddenChat() const { return mForbiddenChat; }
    void setForbiddenChat(Engine::Int32 value) { mForbiddenChat = value; }
    bool isForbiddenLogin() const;
    bool isForbiddenLogin(Engine::Int32 now) const { return mForbiddenLogin > now; }
    bool isForbiddenChat() const;
    bool isForbiddenChat(Engine::Int32 now) const { return mForbiddenChat > now; }

    // Lottery counters by lottery kind: free draws left and cool-down time (0 when absent).
    Engine::Int32 getRandomCount(Engine::Int32 type) const;
    void setRandomCount(Engine::Int32 type, Engine::Int32 count) { mRandomCount[type] = count; }
    Engine::Int32 getRandomCD(Engine::Int32 type) const;
    void setRandomCD(Engine::Int32 type, Engine::Int32 cd) { mRandomCD[type] = cd; }
    // The free draws of a new character.
    void initRandom();
    // The daily refill of the kinds that refill daily; the others keep their counts.
    void resetRandom();
    // The stored form: "kind,value;" per entry in ascending kind order.
    std::string getRandomCountStr() const;
    std::string getRandomCDStr() const;

    // Queue a save of the player row alone / with everything it owns; nothing without the
    // game database.
    void saveToDB();
    void saveAllToDB();

    // Buffs. The science map (attribute -> amount) is filled by the scripts and read by the
    // roles' science layer; setScienceBuff adds to an entry.
    const std::map<Engine::Int32, Engine::Int32>& getScienceBuff() const { return mScienceBuff; }
    void setScienceBuff(Engine::Int32 type, Engine::Int32 value);
    void clearScienceBuff() { mScienceBuff.clear(); }
    const std::unordered_map<Engine::Int32, Engine::Int32>& getTitleBuff() const {
        return mTitleBuff;
    }
    void clearTitleBuff() { mTitleBuff.clear(); }
    // attribute -> 100 + title percentage.
    const std::unordered_map<Engine::Int32, Engine::Int32>& getTitleBuffPPH() const {
        return mTitleBuffPPH;
    }
    void setTitleBuffPPH(Engine::Int32 type, Engine::Int32 value);
    void clearTitleBuffPPH() { mTitleBuffPPH.clear(); }

    // Passes the change to Worldhost::notifyModified with this player.
    void notifyModified(ModifiedAttributeType type, Engine::Int32 value, Engine::Int32 absValue);
    // Passes to Worldhost::notifyAddItem.
    void notifyAddItem(Engine::Int32 clientID, Engine::Int32 type, Item* item, Engine::Int32 index);

    // Roles, keyed by template id, pool index and UUID (one role per template id).
    // Attaching gives the role the player's UUID and name hash; nothing is saved.
    bool addRole(Engine::Int32 roleIndex);
    bool hasRole(Engine::Int32 roleIndex) const { return mRolesByIndex.count(roleIndex) != 0; }
    bool hasRoleByID(Engine::Int32 roleID) const { return mRoles.count(roleID) != 0; }
    bool hasRoleByUUID(const char* uuid) const;
    bool hasRoleByJob(Engine::Int32 job) const;
    Engine::Int32 getRoleByID(Engine::Int32 roleID) const;
    Engine::Int32 getRoleByUUID(const char* uuid) const;
    // Appends the role pool indexes in ascending template id order.
    void getRoleList(std::vector<Engine::Int32>& roleIndexList) const;

    // Pets, keyed by template id, pool index and UUID (one pet per template id). Attaching
    // gives the pet the player's UUID and name hash; nothing is saved.
    bool addPet(Engine::Int32 petIndex);
    bool hasPet(Engine::Int32 petIndex) const { return mPetsByIndex.count(petIndex) != 0; }
    bool hasPetByID(Engine::Int32 petID) const { return mPets.count(petID) != 0; }
    bool hasPetByUUID(const char* uuid) const;
    bool hasPetByJob(Engine::Int32 job) const;
    Engine::Int32 getPetByID(Engine::Int32 petID) const;
    Engine::Int32 getPetByUUID(const char* uuid) const;
    // Appends the pet pool indexes in ascending template id order.
    void getPetList(std::vector<Engine::Int32>& petIndexList) const;
    // Battle slots 1..kPetSlots. equipPet empties the slot, and the pet's former slot, before
    // placing the pet; it does not check that the pet is the player's (its callers do). An
    // index that does not resolve leaves the slot empty and answers false.
    static const Engine::Int32 kPetSlots = 4;
    bool equipPet(Engine::Int32 petIndex, Engine::Int32 order);
    bool unequipPet(Engine::Int32 order);
    // Appends the pool indexes of the slotted pets in slot order.
    void getEquipPetList(std::vector<Engine::Int32>& petIndexList) const;

    // Battle point: every role (ascending template id) plus the slotted pets, recomputed
    // when needCal is set, else from their own caches; the player keeps no total. Sets the
    // job of the strongest role (of equal ones the higher template id).
    Engine::Int32 getBattlePoint(bool needCal);
    // The job of the strongest role; computes the battle point first while still unknown.
    Engine::Int32 getTopRole();
    // The bonus the slotted pets give in battle, from the battle-broker client, as a new
    // script list (needs the interpreter).
    boost::python::list getPetBattleBuf();

    // Shared attributes of the roles (from player level 20 on).
    void UpdateAllRolesSharedAttr();
    void UpdateOneRoleSharedAttr(Role* role);
    // Appends one 40-byte entry per role at buffer + offset, counting them.
    void BuildShareAttrNotifyInfo(char* buffer, Engine::Int32& count, Engine::Int32& offset);

    // Bag: 300 slots of item pool indexes; locked slots cannot be used.
    bool hasItem(Engine::Int32 itemIndex) const { return mItemsByIndex.count(itemIndex) != 0; }
    bool hasItemByType(Engine::Int32 itemType, Engine::Int32 itemID) const;
    // Template id / 1000 equals the prefix.
    bool hasItemByIDPrefix(Engine::Int32 itemType, Engine::Int32 itemIDPrefix) const;
    bool hasItemByUUID(const char* uuid) const;
    bool isBagLocked(Engine::Int32 bagIndex) const;
    void setBagLocked(Engine::Int32 bagIndex, bool isLocked);
    Engine::Int32 getBagFreeSpace() const;
    // The item pool index in a slot, -1 outside 0..299 or locked.
    Engine::Int32 getItem(Engine::Int32 bagIndex) const;
    // The first matching item of an unlocked slot, -1 none.
    Engine::Int32 getItemByType(Engine::Int32 itemType, Engine::Int32 itemID) const;
    Engine::Int32 getItemByIDPrefix(Engine::Int32 itemType, Engine::Int32 itemIDPrefix) const;
    // The units of an item over all unlocked slots.
    Engine::Int32 getItemNum(Engine::Int32 itemType, Engine::Int32 itemID) const;
    Engine::Int32 getItemNumAndIndex(Engine::Int32 itemType, Engine::Int32 itemID,
                                     std::vector<Engine::Int32>& itemIndexList) const;
    Engine::Int32 getItemNumAndIndexByIDPrefix(Engine::Int32 itemType, Engine::Int32 itemIDPrefix,
                                               std::vector<Engine::Int32>& itemIndexList) const;
    // Puts an item into the bag, onto stacks when the whole count fits there, else into the
    // first free slot; combinedItemIndex (optional) names the item that now holds the units.
    // Both adders refuse an item of another player and one that already has a place: a slot
    // of this bag, or a role that wears it or holds it in a casket slot.
    bool addItem(Engine::Int32 itemIndex, Engine::Int32* combinedItemIndex = nullptr,
                 bool autoSaveToDB = true);
    bool addItem(Engine::Int32 itemIndex, Engine::Int32& combinedItemIndex, bool autoSaveToDB) {
        return addItem(itemIndex, &combinedItemIndex, autoSaveToDB);
    }
    // Into one empty unlocked slot; no notification, no save.
    bool addItemByBagIndex(Engine::Int32 itemIndex, Engine::Int32 bagIndex);
    // Out of the bag; the item stays in the pool.
    bool removeItemOnly(Engine::Int32 itemIndex);
    bool removeItemOnlyByUUID(const char* uuid);
    // Consumes units across stacks in slot order; a count below 0 is refused, 0 changes
    // nothing.
    bool removeItemAndDestroy(Engine::Int32 itemType, Engine::Int32 itemID, Engine::Int32 itemNum);
    // Moves the stack of one unlocked slot onto another: into an empty slot, onto a stack of
    // the same item as far as it has room, else swapping the two. A slot onto itself changes
    // nothing.
    bool moveItem(Engine::Int32 srcBagIndex, Engine::Int32 dstBagIndex);
    // Groups the items of the unlocked slots by type, then by template id and use-from time,
    // merges each group into full stacks and lays them out over the unlocked slots from the
    // first one on; locked slots stay empty. No notification.
    void sortBag();
    // Whether the items (type -> template id -> count) would fit, counting the room of partly
    // filled stacks and the free slots.
    bool canAddToBag(
        const std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>>& items) const;
    bool canAddToBag(Engine::Int32 itemType, Engine::Int32 itemID, Engine::Int32 itemNum) const;
    // The bag side of equipping and unequipping.
    bool notifyRoleEquipped(Role* role, Item* item);
    bool notifyRoleUnequipped(Role* role, Item* item);

    // The save and load steps of the twin state (see Role).
    [[nodiscard]] bool savePythonData(char* buffer, Engine::Int32& length, Engine::Int32 capacity);
    [[nodiscard]] bool loadPythonData(const char* data, Engine::Int32 length);

    // State the scripts keep on the twin ("s_" attributes, saved with its state). Without a
    // twin, or on a script error (printed), the getters give -1 and the others false.
    // The best arena rank ever reached; -1 when never set.
    Engine::Int32 getHistoryMaxRank();
    void setHistoryMaxRank(Engine::Int32 rank);
    // Waiting gifts, first in first out: addGift appends and tells an on-line client;
    // getGift reads the oldest (-1 none); clearLastGift drops it (true also when none).
    bool addGift(Engine::Int32 giftID);
    Engine::Int32 getGift();
    bool hasGift() { return getGift() > 0; }
    bool clearLastGift();
    // The scripts' dungeon reset and best star rating for the player.
    bool resetDungeon(Engine::Int32 id);
    Engine::Int32 getDungeonStarNum(Engine::Int32 dungeonID);

private:
    // Whether the item may come into the bag: nobody else's and nowhere yet (see addItem).
    bool canTakeItem(const Item& item) const;
    // Tells the client whether the bag is full (after a change, unless loading).
    void notifyBagFull(bool full);
    // Moves every role to the template of the current level; a role whose template is
    // missing, and the roles after it, keep theirs.
    void moveRolesToLevel();

    bool mLoading;
    bool mFighting;
    Engine::UInt32 mHash;
    Engine::Int32 mIndex;
    Engine::Int32 mOldServerID;
    char mUUID[kTextSize];
    char mAccount[kTextSize];
    char mName[kTextSize];
    char mGuildName[kTextSize];
    Engine::Int32 mChannel;
    Engine::Int32 mClientID;
    Engine::Int32 mIcon;
    Engine::Int32 mVitality;
    Engine::Int32 mVigor;
    Engine::Int32 mExperience;
    Engine::Int32 mLevel;
    Engine::Int32 mVipLevel;
    Engine::Int32 mMoney;
    Engine::Int32 mGoldMoney;
    Engine::Int32 mGoldMoneyPurchased;
    Engine::Int32 mEnergy;
    Engine::Int32 mSpar;
    Engine::Int32 mCreateTime;
    Engine::Int32 mLoginTime;
    Engine::Int32 mLogoutTime;
    Engine::Int32 mPlayedTime;
    Engine::Int32 mSceneID;
    Engine::Int32 mSceneTime;
    Engine::Int32 mMapPosX;
    Engine::Int32 mMapPosY;
    Engine::Int32 mBattleID;
    Engine::Int32 mCurRoleIndex;
    Engine::Int32 mTopRoleJob;
    std::map<Engine::Int32, Engine::Int32> mRoles;         // template id -> pool index
    std::map<Engine::Int32, Engine::Int32> mRolesByIndex;  // pool index -> template id
    std::map<std::string, Engine::Int32> mRolesByUUID;     // UUID -> pool index
    std::map<Engine::Int32, Engine::Int32> mPets;          // template id -> pool index
    std::map<Engine::Int32, Engine::Int32> mPetsByIndex;   // pool index -> template id
    std::map<std::string, Engine::Int32> mPetsByUUID;      // UUID -> pool index
    std::map<Engine::Int32, Engine::Int32> mPetsOrder;     // battle slot -> pool index
    BagItem mBagItems[MaxBagSize];
    std::map<Engine::Int32, Engine::Int32> mItemsByIndex;  // item pool index -> slot
    Engine::Int32 mArenaPoint;
    Engine::Int32 mSingleBossPoint;
    std::map<Engine::Int32, Engine::Int32> mBuyNumInfo;  // purchase type -> left today
    Engine::Int32 mForbiddenLogin;
    Engine::Int32 mForbiddenChat;
    std::map<Engine::Int32, Engine::Int32> mRandomCount;  // lottery kind -> free draws left
    std::map<Engine::Int32, Engine::Int32> mRandomCD;     // lottery kind -> cool-down time
    std::map<Engine::Int32, Engine::Int32> mScienceBuff;
    std::unordered_map<Engine::Int32, Engine::Int32> mTitleBuff;
    std::unordered_map<Engine::Int32, Engine::Int32> mTitleBuffPPH;

    static std::map<Engine::Int32, Engine::Int32> mLevelUpInfo;
};
