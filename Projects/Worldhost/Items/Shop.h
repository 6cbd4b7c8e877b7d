#pragma once

#include <vector>

#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"
#include "PyProxy.h"

class ShopProxy;

// A shop of the world tables: its talk NPC, its name and the commodities it trades. The
// constructor makes its twin (class "Shop" of script module "shop"), the destructor releases
// it; it keeps no twin state. Main thread only (or under the script lock).
class Shop : public Engine::PyBase<Shop, ShopProxy> {
public:
    enum PriceType : Engine::Int32 {
        CPT_Unknown = 0,
        CPT_Money = 1,
        CPT_GoldMoney = 2,
        CPT_Item = 3,
        CPT_Count = 4,
    };

    // One traded item, its price and what it is paid with.
    struct Commodity {
        Item::ItemType mItemType = Item::IMT_Unknown;
        Engine::Int32 mItemID = 0;
        Engine::Int32 mPrice = 0;
        PriceType mType = CPT_Unknown;
        Item::ItemType mNeedItemType = Item::IMT_Unknown;
        Engine::Int32 mNeedItemID = 0;
        Engine::Int32 mNum = 0;
    };
    typedef std::vector<Commodity> CommodityList;

    // The longest name kept, without its terminator.
    static constexpr Engine::Int32 kMaxNameLength = 255;

    // A twin that cannot be made is logged; the shop then has none (None to scripts). The
    // tables set the id; -1 until then.
    explicit Shop(Engine::Int32 id = -1);
    ~Shop() override;
    Shop(const Shop&) = delete;
    Shop& operator=(const Shop&) = delete;

    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    const char* getName() const { return mName; }
    // Keeps at most kMaxNameLength bytes, cut back to the start of a character.
    void setName(const char* name);
    Engine::Int32 getTalkNpcID() const { return mTalkNpcID; }
    void setTalkNpcID(Engine::Int32 id) { mTalkNpcID = id; }

    Engine::Int32 getCommodityNum() const {
        return static_cast<Engine::Int32>(mCommodities.size());
    }
    // Null unless 0 <= index < getCommodityNum().
    Commodity* getCommodity(Engine::Int32 index);
    const CommodityList& getAllCommodities() const { return mCommodities; }
    void setAllCommodities(const CommodityList& commodities) { mCommodities = commodities; }

    // Replaces the commodities with the rows of the file (item type, id, price, price type
    // text, needed item type and id, count). False, with the list unchanged, without the item
    // catalogue, for an unreadable file, an item or needed item the catalogue lacks, or a
    // price type other than "Item".
    [[nodiscard]] bool loadShop(const char* file);

    // "Money", "GoldMoney", "Item" (exact case); anything else CPT_Unknown.
    static PriceType getTypeFromString(const char* text);

private:
    Engine::Int32 mID;
    Engine::Int32 mTalkNpcID;
    char mName[kMaxNameLength + 1];
    CommodityList mCommodities;
};
