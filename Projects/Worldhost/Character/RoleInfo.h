#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Character/RoleInfoWriter.h"

class Pet;
class Player;
class Role;

// Writer of the pet record that the information messages carry (the role record has its
// own writer). It appends its record at buffer + offset and advances offset past it. Main thread
// only.
void buildPetInfo(Player* player, Pet* pet, char* buffer, Engine::Int32& offset);
