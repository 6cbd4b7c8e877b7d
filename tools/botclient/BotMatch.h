#pragma once

#include <string>

#include "Engine/Types.h"

// The matchmaking, match-room and two-seat room messages as a game client writes and reads
// them (ids 121 to 131), and the walking-step count the client reports (148, unanswered).
// Thread safe (no state).
namespace BotMatch {

// Client messages, whole.
std::string joinSearch(Engine::Int32 type);
std::string cancelSearch(Engine::Int32 type);
std::string synchronize(Engine::Int32 type, Engine::Int32 room, const std::string& payload);
std::string switchHost(Engine::Int32 type, Engine::Int32 room);
std::string endSyn(Engine::Int32 type, Engine::Int32 room, Engine::Int8 result);
std::string createRoom();
std::string getRoomList();
std::string joinRoom(Engine::Int32 room);
std::string leaveRoom(Engine::Int32 room);
std::string startSyn(Engine::Int32 room);
std::string walkingSteps(Engine::Int32 steps);

// The length of the match message at the head of rest bytes; 0 for other ids; rest when the
// message announces more than is there, or carries player parts (a frame holds one of those).
Engine::Int32 messageLength(const char* message, Engine::Int32 rest);

// A search answer or match notice (S2CJoinSearch) with the index and name of each part.
struct Search {
    Engine::Int32 mResult = 0;
    Engine::Int32 mType = 0;
    Engine::Int32 mTime = 0;
    Engine::Int32 mRoom = -1;
    Engine::Int32 mHost = -1;
    Engine::Int32 mPlayers = 0;
    // The first part's player (a PvP notice carries the other player only).
    Engine::Int32 mFirstIndex = -1;
    std::string mFirstName;
};
// False, out unchanged, for a message of another id or one cut short.
bool parseSearch(const std::string& message, Search& out);

// A relayed payload (S2CSynchronize).
struct Relay {
    Engine::Int32 mType = 0;
    Engine::Int32 mRoom = -1;
    Engine::Int32 mHost = -1;
    std::string mPayload;
};
bool parseRelay(const std::string& message, Relay& out);

// A match end (S2CEndSyn).
struct End {
    Engine::Int32 mType = 0;
    Engine::Int32 mResult = 0;
    bool mIsHost = false;
    std::string mName;
};
bool parseEnd(const std::string& message, End& out);

// The room names of a two-seat room list (S2CGetRoomList), in listed order; false for
// another message.
bool parseRoomList(const std::string& message, Engine::Int32& count, std::string& firstName);

}  // namespace BotMatch
