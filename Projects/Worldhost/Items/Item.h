#pragma once

#include <map>
#include <string>

#include "Engine/Types.h"
#include "Projects/Worldhost/PoolObject.h"

class ItemProxy;

// One item instance in the item pool: in a player's bag, or loose (held by the scripts
// alone). Its twin is an object of script module "item", class "Item" + the type's name.
// Main thread only (or under the script lock).
class Item : public PoolObject<Item, ItemProxy> {
public:
    static constexpr char kScriptModule[] = "item";
    // The class name is this prefix followed by the type's name.
    static constexpr char kScriptClassPrefix[] = "Item";

    enum ItemType : Engine::Int32 {
        IMT_Unknown = -1,
        IMT_Weapon = 1,
        IMT_Armor = 2,
        IMT_Box = 3,
        IMT_Consumable = 4,
        IMT_Material = 5,
        IMT_Talent = 6,
        IMT_Stone = 7,
        IMT_Count = 8,
    };

    // Grouped by hundreds after the type.
    enum ItemSubType : Engine::Int32 {
        IST_Unknown = -1,
        IST_HandWeapon = 101,
        IST_HandsWeapon = 102,
        IST_LongWeapon = 103,
        IST_Clothes = 201,
        IST_Pants = 202,
        IST_Shoe = 203,
        IST_Cuff = 204,
        IST_Belt = 205,
        IST_Jewellery = 206,
        IST_Wrap = 207,
        IST_Gift = 301,
        IST_Box = 302,
        IST_Medecine = 401,
        IST_Mana = 402,
        IST_EXP = 403,
        IST_Effect = 404,
        IST_Task = 405,
        IST_RoleTrain1 = 411,
        IST_RoleTrain2 = 412,
        IST_RoleTrain3 = 413,
        IST_RoleTrain4 = 414,
        IST_RoleTrain5 = 415,
        IST_HandWeapon_chip = 420,
        IST_Clothes_chip = 421,
        IST_Pants_chip = 422,
        IST_Shoe_chip = 423,
        IST_Cuff_chip = 424,
        IST_Belt_chip = 425,
        IST_Jewellery_chip = 426,
        IST_Strength = 501,
        IST_Material = 502,
        IST_Recipe = 503,
        IST_SkillBook = 504,
        IST_SkillPiece = 505,
        IST_Book = 601,
        IST_Book_chip = 611,
        IST_Stone_COMM = 700,
        IST_Stone_Weapon = 701,
        IST_Stone_Clothes = 702,
        IST_Stone_Pants = 703,
        IST_Stone_Shoe = 704,
        IST_Stone_Cuff = 705,
        IST_Stone_Belt = 706,
        IST_Stone_Jewellery = 707,
        IST_Stone_Look = 708,
        IST_Stone_Weapononly = 709,
        IST_Stone_Clothesonly = 710,
        IST_Stone_Jewelleryonly = 711,
        IST_Count = 712,
    };

    // Where the item is: in a bag, worn by a role, or socketed into a worn item (a stone).
    enum Status : Engine::Int32 {
        S_InBag = 0,
        S_InRole = 1,
        S_InItem = 2,
    };

    // The (type, id, count) triple of every reward and cost.
    struct ItemBase {
        ItemType mType = IMT_Unknown;
        Engine::Int32 mID = 0;
        Engine::Int32 mNum = 0;
    };

    // One entry of an item's attribute table; in an item instance mPercent is the rolled
    // percent.
    struct AttributeValue {
        Engine::Int32 mBase = 0;
        Engine::Int32 mAdd = 0;
        Engine::Int32 mPercent = 0;
    };
    // Attribute id -> value.
    typedef std::map<Engine::Int32, AttributeValue> AttributeTable;

    Item();

    // The name of a type as used in script class names: "Weapon" .. "Stone" for 1..7,
    // "Unknown" for 0 and for anything outside 0..7.
    static const char* getTypeName(Engine::Int32 type);

    // Resets every field and releases the twin (the pool slot is then free).
    void clear();

    // Loads the item attribute percentage table. A file that cannot be read leaves the table
    // empty and gives true.
    [[nodiscard]] static bool loadAttrPercentInfo(const char* path);

    ItemType getItemType() const { return mType; }
    void setItemType(ItemType type) { mType = type; }
    ItemSubType getItemSubType() const { return mSubType; }
    void setItemSubType(ItemSubType subType) { mSubType = subType; }
    Status getStatus() const { return mStatus; }
    void setStatus(Status status) { mStatus = status; }
    // Set while the item is rebuilt from the database: saves do nothing.
    bool isLoading() const { return mLoading; }
    void setLoading(bool loading) { mLoading = loading; }
    // Stack count.
    Engine::Int32 getNum() const { return mNum; }
    void setNum(Engine::Int32 num) { mNum = num; }
    // Stack size.
    Engine::UInt16 getMaxNum() const { return mMaxNum; }
    void setMaxNum(Engine::UInt16 maxNum) { mMaxNum = maxNum; }
    // Time (seconds) from which the item may be used; 0: at once.
    Engine::Int32 getAvailableTime() const { return mAvailableTime; }
    void setAvailableTime(Engine::Int32 time) { mAvailableTime = time; }
    // Bag slot, equipment position, or for a socketed stone position * 4 + slot; -1 none.
    Engine::Int32 getPosition() const { return mPosition; }
    void setPosition(Engine::Int32 position) { mPosition = position; }
    // "" unless worn (or socketed into a worn item).
    const char* getRoleUUID() const { return mRoleUUID; }
    void setRoleUUID(const char* uuid);
    // The owning player's name hash (picks the database worker).
    Engine::UInt32 getHash() const { return mHash; }
    void setHash(Engine::UInt32 hash) { mHash = hash; }
    Engine::UInt16 getLevelLimitation() const { return mLevelLimitation; }
    void setLevelLimitation(Engine::UInt16 level) { mLevelLimitation = level; }
    // Job number; 0: any job.
    Engine::UInt16 getJobLimitation() const { return mJobLimitation; }
    void setJobLimitation(Engine::UInt16 job) { mJobLimitation = job; }
    // 0: no suit.
    Engine::Int32 getSuitID() const { return mSuitID; }
    void setSuitID(Engine::Int32 suitID) { mSuitID = suitID; }
    Engine::Int32 getQuality() const { return mQuality; }
    void setQuality(Engine::Int32 quality) { mQuality = quality; }
    // Experience a training item gives.
    Engine::Int32 getSpar() const { return mSpar; }
    void setSpar(Engine::Int32 spar) { mSpar = spar; }
    // A copy of the attribute table.
    AttributeTable getItemAttribute() const { return mAttributes; }
    void setItemAttribute(const AttributeTable& attributes) { mAttributes = attributes; }

    // Rolled special attribute id; 0: none.
    Engine::Int32 getSpecialID() const { return mSpecialID; }
    void setSpecialID(Engine::Int32 specialID) { mSpecialID = specialID; }
    // The attribute table as stored: one "id,base,add,percent;" entry per attribute,
    // ascending by attribute id; "" without attributes.
    std::string getAttrStr() const;

    // Queues the item row save unless the item is loading.
    void saveToDB();
    // Queues the delete of the item's row (also while loading).
    void deleteFromDB();
    // Only for an item in a bag: count += delta, capped at the stack size; an owner's client
    // hears of the new count. At 0 or below the count becomes 0, the item leaves its owner's
    // bag and its pool slot is released. Any other status: nothing.
    void changeNum(Engine::Int32 delta);

private:
    ItemType mType;
    ItemSubType mSubType;
    Status mStatus;
    bool mLoading;
    Engine::Int32 mNum;
    Engine::UInt16 mMaxNum;
    Engine::Int32 mAvailableTime;
    Engine::Int32 mPosition;
    char mRoleUUID[kUUIDSize];
    Engine::UInt32 mHash;
    Engine::UInt16 mLevelLimitation;
    Engine::UInt16 mJobLimitation;
    Engine::Int32 mSuitID;
    Engine::Int32 mQuality;
    Engine::Int32 mSpar;
    Engine::Int32 mSpecialID;
    AttributeTable mAttributes;
};
