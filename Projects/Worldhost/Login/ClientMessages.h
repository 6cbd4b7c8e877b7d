#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Types.h"

class GameClient;
class Player;
class PlayerSet;
class Role;

// Reading a client's messages and writing the records of the answers, the same way for every
// handler: a request record is taken only at its exact length, a name field holds at most
// its size less one bytes followed by zeros, and records go out byte for byte as packed.
// Main thread only.
namespace ClientMessages {

// Copies a request record of exactly sizeof(T) bytes; false for any other length.
template <typename T>
bool readRequest(const char* data, int length, T& request) {
    if (data == nullptr || length != static_cast<int>(sizeof(T))) return false;
    std::memcpy(&request, data, sizeof(T));
    return true;
}

// Copies a request record followed by exactly its mActDataLength bytes of action data, which
// go to actionData; false for a negative length or a message of any other length.
template <typename T>
bool readActionRequest(const char* data, int length, T& request, std::string& actionData) {
    if (data == nullptr || length < static_cast<int>(sizeof(T))) return false;
    std::memcpy(&request, data, sizeof(T));
    if (request.mActDataLength < 0 ||
        static_cast<Engine::Int64>(length) !=
            static_cast<Engine::Int64>(sizeof(T)) + request.mActDataLength)
        return false;
    actionData.assign(data + sizeof(T), static_cast<std::size_t>(request.mActDataLength));
    return true;
}

// The player bound to the connection in the world's pool, or null (also for a null client).
Player* boundPlayer(GameClient* client);
// The same in the given pool.
Player* boundPlayer(PlayerSet& players, const GameClient* client);

// The record's bytes at the end of an answer.
template <typename T>
void append(std::string& out, const T& record) {
    out.append(reinterpret_cast<const char*>(&record), sizeof(record));
}
template <typename T>
void append(std::vector<char>& out, const T& record) {
    const char* bytes = reinterpret_cast<const char*>(&record);
    out.insert(out.end(), bytes, bytes + sizeof(record));
}
// The record's bytes alone.
template <typename T>
std::string recordBytes(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// Copies at most N - 1 bytes of the text (none for null) and zeroes the rest of the field.
template <std::size_t N>
void copyName(char (&field)[N], const char* text) {
    static_assert(N > 0, "a name field has room for its terminator");
    const std::size_t length = text != nullptr ? strnlen(text, N - 1) : 0;
    if (length > 0) std::memcpy(field, text, length);
    std::memset(field + length, 0, N - length);
}

// The same for a text that may hold NULs: its first N - 1 bytes at most.
template <std::size_t N>
void copyName(char (&field)[N], const std::string& text) {
    static_assert(N > 0, "a name field has room for its terminator");
    const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    if (length > 0) std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}

// The text of a request's name field: up to its first NUL, never past its end (a name that
// fills the field has no NUL).
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The item id the role wears at that equipment position; 0 for none or a null role.
Engine::Int32 equippedID(const Role* role, Engine::Int32 position);

}  // namespace ClientMessages
