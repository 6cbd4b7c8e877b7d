#pragma once

#include "Engine/Types.h"

class Pet;
class Player;
class Role;

// Writers of the role and pet records that the information messages carry. Each appends
// its record at buffer + offset and advances offset past it. Main thread only.
void buildRoleInfo(Player* player, Role* role, char* buffer, Engine::Int32& offset, bool flag);
void buildPetInfo(Player* player, Pet* pet, char* buffer, Engine::Int32& offset);
