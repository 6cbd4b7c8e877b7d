#pragma once

#include <map>
#include <string>

#include "Engine/Types.h"
#include "Projects/Worldhost/PoolObject.h"

class ItemProxy;
class ItemTemplate;
class Player;

// One item instance in the item pool: in a player's bag, on a role, socketed, or loose (held
// by the scripts alone). The fields of its kind are copied from its template. Its twin is an object
// of script module "item", class "Item" + the type's name. Main thread only (or under the script
// lock).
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
        S_Unknown = -1,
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

    // One attribute: in a template mBase is the value at casket level 1, mAdd the rise per
    // casket level in hundredths and mWeight the key of its roll range in the percent table;
    // in an item instance mWeight holds the rolled percent.
    struct ItemAttribute {
        Engine::Int32 mBase = 0;
        Engine::Int32 mAdd = 0;
        Engine::Int32 mWeight = 0;
    };
    // Attribute id -> attribute.
    typedef std::map<Engine::Int32, ItemAttribute> AttributeTable;

    // The inclusive range of the percent rolled for one weight.
    struct ItemPercent {
        Engine::Int32 mLValue = 0;
        Engine::Int32 mRValue = 0;
    };

    static const Engine::Int32 kNameSize = 64;

    Item();

    // The name of a type as used in script class names: "Weapon" .. "Stone" for 1..7,
    // "Unknown" for 0 and for anything outside 0..7.
    static const char* getTypeName(Engine::Int32 type);
    // The script class of an item of that type: "Item" and the type's name (of type 0 for
    // one out of range). The text lives as long as the program.
    static const char* getScriptClassName(Engine::Int32 type);

    // Resets every field and releases the twin (the pool slot is then free).
    void clear();

    // Loads the attribute percent table (columns Weight, L, R). A repeated weight or a row
    // with L > R ends the load with false (the rows before stay); a file that cannot be read
    // leaves the table empty and gives true.
    [[nodiscard]] static bool loadAttrPercentInfo(const char* path);
    // The roll range of a weight; false when the table has no row for it.
    static bool getAttrPer(Engine::Int32 weight, Engine::Int32& l, Engine::Int32& r);
    // Empties the percent table.
    static void clearAttrPercentInfo();

    // The item's template (null while the slot is free); not owned.
    const ItemTemplate* getTemplate() const { return mTemplate; }
    // Takes a template: the kind's fields (type, sub type, id, name, stack size, job limit,
    // sell price, quality, spar) follow it.
    void updateTemplate(const ItemTemplate* itemTemplate);

    ItemType getItemType() const { return mType; }
    void setItemType(ItemType type) { mType = type; }
    ItemSubType getItemSubType() const { return mSubType; }
    void setItemSubType(ItemSubType subType) { mSubType = subType; }
    const char* getName() const { return mName; }
    void setName(const char* name);
    Status getStatus() const { return mStatus; }
    void setStatus(Status status) { mStatus = status; }
    // Set while the item is rebuilt from the database: saves do nothing.
    bool isLoading() const { return mLoading; }
    void setLoading(bool loading) { mLoading = loading; }
    // Stack count.
    Engine::Int32 getNum() const { return mNum; }
    // Only for an item in a bag: the count becomes n, as changeNum(n) from 0 (capped at the
    // stack size; 0 or below destroys the item). Any other status: nothing.
    void setNum(Engine::Int32 num);
    // Stack size.
    Engine::UInt16 getMaxNum() const { return mMaxNum; }
    void setMaxNum(Engine::UInt16 maxNum) { mMaxNum = maxNum; }
    // Time (seconds since the epoch) from which the item may be used; 0: at once.
    Engine::Int32 getAvailableTime() const { return mAvailableTime; }
    void setAvailableTime(Engine::Int32 time) { mAvailableTime = time; }
    // True when the item has no usable-from time or that time has come.
    bool isAvailable() const;
    // Bag slot, equipment position, or for a socketed stone position * 4 + slot; -1 none.
    Engine::Int32 getPosition() const { return mPosition; }
    void setPosition(Engine::Int32 position) { mPosition = position; }
    // "" unless worn (or socketed into a worn item).
    const char* getRoleUUID() const { return mRoleUUID; }
    void setRoleUUID(const char* uuid);
    // The owning player's name hash (picks the database worker).
    Engine::UInt32 getHash() const { return mHash; }
    void setHash(Engine::UInt32 hash) { mHash = hash; }
    // The level needed to use or wear the item.
    Engine::UInt16 getLevelLimitation() const { return mLevelLimitation; }
    void setLevelLimitation(Engine::UInt16 level) { mLevelLimitation = level; }
    // Job number; 0: any job.
    Engine::UInt16 getJobLimitation() const { return mJobLimitation; }
    void setJobLimitation(Engine::UInt16 job) { mJobLimitation = job; }
    // Money paid for one unit when sold.
    Engine::Int32 getSellPrice() const { return mSellPrice; }
    void setSellPrice(Engine::Int32 price) { mSellPrice = price; }
    // 0: no suit.
    Engine::Int32 getSuitID() const { return mSuitID; }
    void setSuitID(Engine::Int32 suitID) { mSuitID = suitID; }
    Engine::Int32 getQuality() const { return mQuality; }
    void setQuality(Engine::Int32 quality) { mQuality = quality; }
    // The spar value of the item.
    Engine::Int32 getSpar() const { return mSpar; }
    void setSpar(Engine::Int32 spar) { mSpar = spar; }
    // A copy of the attribute table.
    AttributeTable getItemAttribute() const { return mAttributes; }
    void setItemAttribute(const AttributeTable& attributes) { mAttributes = attributes; }
    // Stores one attribute (replacing one of the same id).
    void setItemAttribute(Engine::Int32 attributeID, const ItemAttribute& value) {
        mAttributes[attributeID] = value;
    }
    void clearItemAttribute() { mAttributes.clear(); }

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
    // hears of the new count (not saved here: the caller saves). At 0 or below the item is
    // destroyed: it leaves its owner's bag, its row is deleted and its pool slot released;
    // the caller must not use it afterwards. Any other status: nothing.
    void changeNum(Engine::Int32 delta);

    // Asks the twin's "canUse" with the owner's twin: false without twin, before the
    // usable-from time, without the owner in the player pool, or on a script error.
    bool canUse();
    // Asks the twin's "doUse" with the owner's twin: false without twin or owner, or on a
    // script error. The scripts may consume the item meanwhile.
    bool doUse();

private:
    // The owner found in the player pool through the player UUID, or null.
    Player* findOwner() const;

    const ItemTemplate* mTemplate;
    ItemType mType;
    ItemSubType mSubType;
    char mName[kNameSize];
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
    Engine::Int32 mSellPrice;
    Engine::Int32 mSuitID;
    Engine::Int32 mQuality;
    Engine::Int32 mSpar;
    Engine::Int32 mSpecialID;
    AttributeTable mAttributes;
};
