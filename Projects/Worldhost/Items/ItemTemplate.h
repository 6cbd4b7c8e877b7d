#pragma once

#include <map>

#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"

// One kind of item of the catalogue: what every item of that (type, id) shares. Owned by
// ItemTemplateSet; items keep a pointer to it. Main thread only.
class ItemTemplate {
public:
    static const Engine::Int32 kNameSize = 64;
    // Attribute ids a template keeps.
    static const Engine::Int32 kFirstAttribute = 0;
    static const Engine::Int32 kLastAttribute = 6;

    ItemTemplate() = default;

    // Unused: -1.
    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    Item::ItemType getItemType() const { return mItemType; }
    void setItemType(Item::ItemType type) { mItemType = type; }
    Item::ItemSubType getItemSubType() const { return mItemSubType; }
    void setItemSubType(Item::ItemSubType subType) { mItemSubType = subType; }
    Engine::Int32 getID() const { return mItemID; }
    void setID(Engine::Int32 id) { mItemID = id; }
    const char* getName() const { return mName; }
    // Keeps at most kNameSize - 1 characters.
    void setName(const char* name);
    Engine::Int32 getQuality() const { return mQuality; }
    void setQuality(Engine::Int32 quality) { mQuality = quality; }
    Engine::Int32 getSpar() const { return mSpar; }
    void setSpar(Engine::Int32 spar) { mSpar = spar; }
    // 0: no suit.
    Engine::Int32 getSuitID() const { return mSuitID; }
    void setSuitID(Engine::Int32 suitID) { mSuitID = suitID; }
    // 0: no special effect.
    Engine::Int32 getSpecialType() const { return mSpecialType; }
    void setSpecialType(Engine::Int32 specialType) { mSpecialType = specialType; }
    Engine::UInt16 getLevelLimitation() const { return mLevelLimitation; }
    void setLevelLimitation(Engine::UInt16 level) { mLevelLimitation = level; }
    // 0: any job.
    Engine::UInt16 getJobLimitation() const { return mJobLimitation; }
    void setJobLimitation(Engine::UInt16 job) { mJobLimitation = job; }
    // Seconds from creation until a new item may be used; 0: at once.
    Engine::Int32 getAvailableTime() const { return mAvailableTime; }
    void setAvailableTime(Engine::Int32 seconds) { mAvailableTime = seconds; }
    // Stack size.
    Engine::UInt16 getMaxNum() const { return mMaxNum; }
    void setMaxNum(Engine::UInt16 maxNum) { mMaxNum = maxNum; }
    // Money for one unit sold.
    Engine::Int32 getSellPrice() const { return mSellPrice; }
    void setSellPrice(Engine::Int32 price) { mSellPrice = price; }

    // Stores the attribute under its id when the id is 0..6; other ids are ignored.
    void setItemAttribute(Engine::Int32 attributeID, const Item::ItemAttribute& value) {
        if (attributeID < kFirstAttribute || attributeID > kLastAttribute) return;
        mItemAttributes[attributeID] = value;
    }
    // Replaces the whole attribute table.
    void setItemAttribute(const Item::AttributeTable& attributes) { mItemAttributes = attributes; }
    Item::AttributeTable getItemAttribute() const { return mItemAttributes; }
    // The attribute of that id (base, add and roll weight), all 0 when the template has none.
    Item::ItemAttribute getItemAttributeByAttr(Engine::Int32 attributeID) const {
        auto found = mItemAttributes.find(attributeID);
        return found != mItemAttributes.end() ? found->second : Item::ItemAttribute();
    }

private:
    Engine::Int32 mIndex = -1;
    Item::ItemType mItemType = Item::IMT_Unknown;
    Item::ItemSubType mItemSubType = Item::IST_Unknown;
    Engine::Int32 mItemID = 0;
    char mName[kNameSize] = {};
    Engine::Int32 mQuality = 0;
    Engine::Int32 mSpar = 0;
    Engine::Int32 mSuitID = 0;
    Engine::Int32 mSpecialType = 0;
    Engine::UInt16 mLevelLimitation = 0;
    Engine::UInt16 mJobLimitation = 0;
    Engine::Int32 mAvailableTime = 0;
    Engine::UInt16 mMaxNum = 1;
    Engine::Int32 mSellPrice = 0;
    Item::AttributeTable mItemAttributes;
};
