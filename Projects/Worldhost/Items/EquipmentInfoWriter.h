#pragma once

#include "Engine/Types.h"

class Item;

// Appends the item's ItemInfo (at that position) and one ItemAttribute per entry of its
// attribute table, in ascending id, at buffer + offset and advances offset; nothing for a null
// item. The caller's buffer has room for it. Main thread only.
void writeItemInfo(Item* item, Engine::Int32 position, char* buffer, Engine::Int32& offset);

// Appends a RoleEquipmentInfo of the item at buffer + offset, at the given position (an
// equipment position, or a stone slot), followed by one ItemAttribute per entry of its
// attribute table, and advances offset; nothing for a null item. The caller's buffer has
// room for it. Main thread only.
void buildEquipmentInfo(Item* item, Engine::Int32 position, char* buffer, Engine::Int32& offset);
