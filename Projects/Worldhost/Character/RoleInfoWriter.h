#pragma once

#include <initializer_list>
#include <string>

#include "Engine/Types.h"

class Player;
class Role;

// Appends the role's RoleInfo record at buffer + offset and advances offset past everything
// written: the 121-byte header, the skills and talents in ascending id order, the caskets in
// position order each with its four stone slots (a socketed stone's item info after its
// slot), the equipped items in position order, and the 32-character MD5 sign of the seven
// final basic attributes and the battle point. With flag, an owned talent that is not
// equipped is written as not invoked. The caller's buffer has room for it. Main thread only.
void buildRoleInfo(Player* player, Role* role, char* buffer, Engine::Int32& offset, bool flag);

// The sign of a role's or a pet's record: the MD5 (32 hexadecimal characters) of the values
// each printed as "%04d", one after the other.
std::string signOfValues(std::initializer_list<Engine::Int32> values);
