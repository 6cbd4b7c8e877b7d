#pragma once

#include <cstring>
#include <string>

#include "Engine/Types.h"

class Player;

// Message pieces shared by the matchmaking, match-room and two-seat room messages. Main
// thread only.
namespace MatchParts {

// The record's bytes.
template <typename T>
std::string recordText(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// Appends the player's part: his PlayerBaseInfo (no pets) and one role record per role in
// the order of his role list. Roles that would carry the message past one frame are left
// out (logged); false then.
bool appendPlayerPart(std::string& message, Player* player);

// Copies a name into a 64-byte field: at most 63 bytes, the rest zero.
void copyName(char (&field)[64], const char* name);

}  // namespace MatchParts
