/*
 * Holds a shop's goods, name and script twin, and fills the goods from a table file. loadShop
 * checks the rows against the item catalogue, so ItemTemplateSet must exist before it is called.
 * It builds a separate list and exchanges it with the live one at the end, which leaves the old
 * goods in place on failure.
 */
#include "Projects/Worldhost/Items/Shop.h"

#include <cstring>

#include "Engine/ConsoleLogger.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/ShopProxy.h"

namespace {

// The values are column positions in the file, counted from 0, so a new entry in the middle shifts
// the columns read after it.
enum CommodityColumn {
    CC_ItemType = 0,
    CC_ItemID,
    CC_Price,
    CC_PriceType,
    CC_NeedItemType,
    CC_NeedItemID,
    CC_Num,
};

}  // namespace

Shop::Shop(Engine::Int32 id) : mID(id), mTalkNpcID(-1), mName{} {
    // Without a running interpreter no twin is attempted and nothing is logged.
    if (Py_IsInitialized() && !tryCreatePyObject("shop", "Shop")) {
        Engine::ConsoleLogger("Shop").error("Creating the script object of a shop failed.");
    }
}

Shop::~Shop() {
    mCommodities.clear();
    destroyPyObject();
}

void Shop::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }

// The pointer leads into the vector, so it must not be kept across loadShop or setAllCommodities.
Shop::Commodity* Shop::getCommodity(Engine::Int32 index) {
    if (index < 0 || index >= getCommodityNum()) return nullptr;
    return &mCommodities[static_cast<size_t>(index)];
}

Shop::PriceType Shop::getTypeFromString(const char* text) {
    // strcmp must not be given null, so this test comes first.
    if (text == nullptr) return CPT_Unknown;
    if (std::strcmp(text, "Money") == 0) return CPT_Money;
    if (std::strcmp(text, "GoldMoney") == 0) return CPT_GoldMoney;
    if (std::strcmp(text, "Item") == 0) return CPT_Item;
    return CPT_Unknown;
}

bool Shop::loadShop(const char* file) {
    ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
    if (catalogue == nullptr) return false;
    Engine::ConsoleLogger logger("Shop");
    Engine::TabFile table;
    if (file == nullptr || !table.load(file)) {
        // A null file is logged as empty text because %s needs a real string.
        logger.error("Load %s filename.", file != nullptr ? file : "");
        return false;
    }
    CommodityList commodities;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        Commodity commodity;
        commodity.mItemType = static_cast<Item::ItemType>(table.getInteger(row, CC_ItemType, 0));
        commodity.mItemID = table.getInteger(row, CC_ItemID, 0);
        commodity.mPrice = table.getInteger(row, CC_Price, 0);
        commodity.mType = getTypeFromString(table.getString(row, CC_PriceType, ""));
        commodity.mNeedItemType =
            static_cast<Item::ItemType>(table.getInteger(row, CC_NeedItemType, 0));
        commodity.mNeedItemID = table.getInteger(row, CC_NeedItemID, 0);
        commodity.mNum = table.getInteger(row, CC_Num, 0);
        if (catalogue->getTemplate(commodity.mItemType, commodity.mItemID) == nullptr) {
            logger.error("Load shop failed because of item(%d, %d) invalid.",
                         static_cast<int>(commodity.mItemType), commodity.mItemID);
            return false;
        }
        // One row priced in "Money" or "GoldMoney" refuses the whole file, although
        // getTypeFromString knows both words.
        if (commodity.mType != CPT_Item) {
            logger.error("Load shop failed because of type invalid.");
            return false;
        }
        if (catalogue->getTemplate(commodity.mNeedItemType, commodity.mNeedItemID) == nullptr) {
            logger.error("Load shop failed because of itemNeed(%d, %d) invalid.",
                         static_cast<int>(commodity.mNeedItemType), commodity.mNeedItemID);
            return false;
        }
        commodities.push_back(commodity);
    }
    // Reached only when the rows have passed. A table without rows also gets here and empties the
    // shop. The old list is destroyed on return.
    mCommodities.swap(commodities);
    return true;
}
