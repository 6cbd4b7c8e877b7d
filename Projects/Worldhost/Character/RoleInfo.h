#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Character/RoleInfoWriter.h"

class Pet;
class Player;
class Role;

// Writer of the pet block that the pet, player-information and arena messages carry: the
// 250-byte PetInfo record, the pet's skills in ascending id (template skills with their
// talent levels, the current stage's skills at level 1; at most 127), and the 32-character
// MD5 sign of the seven final basic attributes and the battle point. It appends the block
// at buffer + offset and advances offset past it; the caller's buffer has room for it. Main
// thread only.
void buildPetInfo(Player* player, Pet* pet, char* buffer, Engine::Int32& offset);
// The same within a buffer of capacity bytes: false, nothing written, when the block does
// not fit.
bool buildPetInfo(Player* player, Pet* pet, char* buffer, Engine::Int32& offset,
                  Engine::Int32 capacity);
