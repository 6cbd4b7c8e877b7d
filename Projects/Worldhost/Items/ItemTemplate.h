#pragma once

#include <map>

#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"

// One item template of the item settings. Main thread only.
class ItemTemplate {
public:
    ItemTemplate() = default;

    // Stack size of the item.
    Engine::UInt16 getMaxNum() const { return mMaxNum; }
    void setMaxNum(Engine::UInt16 maxNum) { mMaxNum = maxNum; }

    // The template's attribute of that id (base and add; the percent is rolled per item),
    // all fields 0 when the template has none.
    Item::AttributeValue getItemAttributeByAttr(Engine::Int32 attributeID) const {
        auto found = mAttributes.find(attributeID);
        return found != mAttributes.end() ? found->second : Item::AttributeValue();
    }
    void setItemAttribute(Engine::Int32 attributeID, const Item::AttributeValue& value) {
        mAttributes[attributeID] = value;
    }

private:
    Engine::UInt16 mMaxNum = 1;
    Item::AttributeTable mAttributes;
};
