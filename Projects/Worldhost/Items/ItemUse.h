#pragma once

#include "Engine/Types.h"

class Item;

// The per-item questions the item messages ask: whether and how an item is used (its twin's
// "canUse" and "doUse" with the owner's twin) and what one unit sells for. Main thread only,
// under the script lock.
namespace ItemUse {

// False without twin or owner in the player pool, before the usable-from time, or on a
// script error (printed).
bool canUse(Item* item);
// False without twin or owner, or on a script error (printed). The scripts may consume the
// item meanwhile: the caller looks it up again afterwards.
bool doUse(Item* item);

// Money for one unit of the item's kind.
Engine::Int32 sellPrice(const Item* item);

// Turns the item into another kind of the catalogue: its kind's fields follow, and its attributes
// become the kind's attributes with percent 100 (no roll). False, nothing changed, when the
// catalogue lacks the kind.
bool retemplate(Item* item, Engine::Int32 type, Engine::Int32 itemID);

// The item at that pool index, or null.
Item* poolItem(Engine::Int32 index);

// A draw in 0..count - 1 (count > 0) from the world's random source.
Engine::Int32 drawIndex(Engine::Int32 count);

}  // namespace ItemUse
