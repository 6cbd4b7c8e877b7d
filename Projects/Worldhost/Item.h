#pragma once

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

    Item();

    // The name of a type as used in script class names: "Weapon" .. "Stone" for 1..7,
    // "Unknown" for 0 and for anything outside 0..7.
    static const char* getTypeName(Engine::Int32 type);

    // Resets every field and releases the twin (the pool slot is then free).
    void clear();

    ItemType getItemType() const { return mType; }
    void setItemType(ItemType type) { mType = type; }
    Engine::Int32 getNum() const { return mNum; }
    void setNum(Engine::Int32 num) { mNum = num; }

private:
    ItemType mType;
    Engine::Int32 mNum;
};
