#pragma once

#include "Engine/Types.h"
#include "PyProxy.h"

class ItemProxy;

// One item instance in the item pool: in a player's bag, or loose (held by the scripts
// alone). Its twin is an object of script module "item", class "Item" + the type's name.
// Main thread only (or under the script lock).
class Item : public Engine::PyBase<Item, ItemProxy> {
public:
    static const Engine::Int32 kUUIDSize = 64;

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
    ~Item() override;

    // The name of a type as used in script class names: "Weapon" .. "Stone" for 1..7,
    // "Unknown" for 0 and for anything outside 0..7.
    static const char* getTypeName(Engine::Int32 type);

    // Resets every field and releases the twin (the pool slot is then free).
    void clear();

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    ItemType getItemType() const { return mType; }
    void setItemType(ItemType type) { mType = type; }
    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    Engine::Int32 getNum() const { return mNum; }
    void setNum(Engine::Int32 num) { mNum = num; }
    const char* getUUID() const { return mUUID; }
    void setUUID(const char* uuid);
    // "" while the item is loose.
    const char* getPlayerUUID() const { return mPlayerUUID; }
    void setPlayerUUID(const char* uuid);

    // The save and load steps of the twin state (see Role).
    [[nodiscard]] bool savePythonData(char* buffer, Engine::Int32& length, Engine::Int32 capacity);
    [[nodiscard]] bool loadPythonData(const char* data, Engine::Int32 length);

private:
    Engine::Int32 mIndex;
    ItemType mType;
    Engine::Int32 mID;
    Engine::Int32 mNum;
    char mUUID[kUUIDSize];
    char mPlayerUUID[kUUIDSize];
};
