#pragma once

#include "Engine/Types.h"
#include "Projects/GMClient/GMProtocols.h"

// Records of the GM tool link: packed, little-endian, one message per frame. The sizes are
// part of the wire format.

constexpr int kGMTextSize = 64;

#pragma pack(push, 1)

struct GMC2SLogin {
    Engine::UInt8 mProtocol;  // GMC2S_Login
    Engine::Int32 mServerID;
    char mServerName[kGMTextSize];  // last byte always 0
};
static_assert(sizeof(GMC2SLogin) == 69, "GMC2SLogin is 69 bytes");

struct GMS2CLogin {
    Engine::UInt8 mProtocol;  // GMS2C_Login
    Engine::Int32 mResult;    // kGMLogin...
};
static_assert(sizeof(GMS2CLogin) == 5, "GMS2CLogin is 5 bytes");

// A command; followed by mJsonDataLength bytes of JSON request (no terminator).
struct GMS2CCommand {
    Engine::UInt8 mProtocol;  // GMS2C_Command
    char mSerialID[kGMTextSize];
    Engine::Int32 mAction;  // GMAction
    Engine::Int32 mJsonDataLength;
};
static_assert(sizeof(GMS2CCommand) == 73, "GMS2CCommand is a 73-byte header");

// A command's answer; followed by mJsonDataLength bytes of JSON answer (no terminator).
struct GMC2SCommand {
    Engine::UInt8 mProtocol;      // GMC2S_Command
    char mSerialID[kGMTextSize];  // last byte always 0
    Engine::Int8 mResult;         // GMResult
    Engine::Int32 mJsonDataLength;
};
static_assert(sizeof(GMC2SCommand) == 70, "GMC2SCommand is a 70-byte header");

struct GMHeartBeat {
    Engine::UInt8 mProtocol;  // GMS2C_HeartBeat or GMC2S_HeartBeat
};
static_assert(sizeof(GMHeartBeat) == 1, "a heartbeat is 1 byte");

#pragma pack(pop)
