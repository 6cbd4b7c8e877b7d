#pragma once

#include <map>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"

class Pet;
class Player;

// What the pet operations charge and give back: materials taken across the bag's stacks,
// refunds delivered as new stacks, the operation-log entries and the pet events raised to
// the scripts. Main thread only (under the script lock).
namespace PetCosts {

// item type -> item id -> units
typedef std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>> MaterialMap;

// Reasons carried in the money and item log entries.
constexpr Engine::Int32 kReasonTalentReset = 21;
constexpr Engine::Int32 kReasonTalentActivate = 22;
constexpr Engine::Int32 kReasonSmelt = 23;
constexpr Engine::Int32 kReasonPetUpgrade = 4;

// Whether the bag holds the units over all its stacks. A count of 0 asks for nothing; a
// negative count can never be paid.
bool hasMaterial(const Player* player, Engine::Int32 type, Engine::Int32 id, Engine::Int32 num);
// Takes the units across the stacks in slot order (nothing for a count of 0); false when
// the bag does not hold them (nothing taken).
bool takeMaterial(Player* player, Engine::Int32 type, Engine::Int32 id, Engine::Int32 num);

// Gives the units back as new items of at most one stack each, each merged into the bag's
// stacks when it fits there whole, each logged (item flow, with the reason); the client is
// told of a stack that took a slot of its own. Stops, logged on logger, when an item cannot
// be made or placed.
void returnItem(Player* player, const Item::ItemBase& item, Engine::Int32 reason,
                Engine::ConsoleLogger& logger);

// Money log entries: spent (type 17) and gained (type 11), with the money afterwards.
void logMoneySpent(Player* player, Engine::Int32 reason, Engine::Int32 amount);
void logMoneyGained(Player* player, Engine::Int32 reason, Engine::Int32 amount);
// A talent activation (type 57) with the pet's job, template id, stage and the talent.
void logTalentActivated(Player* player, Pet* pet, Engine::Int32 talentID);

// Raises a pet event with (player twin, pet twin); nothing without a running interpreter.
void raisePetEvent(Engine::Int32 message, Player* player, Pet* pet);

}  // namespace PetCosts
