#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Protocols.h"

// Records of the greeting, the login queue, login, re-login, character creation and kick.
// Packed, little-endian, each starting with its one-byte id; variable parts follow a record's
// fixed fields in the order its length fields give. The sizes are part of the wire format.

// Protocol version announced in the greeting.
constexpr Engine::Int32 kProtocolVersion = 1;
// S2C_Waiting position of a connection refused because the server is full.
constexpr Engine::Int32 kWaitingServerFull = -1;
// S2C_Waiting position of a connection whose player is being loaded.
constexpr Engine::Int32 kWaitingLoading = 0;

#pragma pack(push, 1)

// Greeting sent when a connection is taken: a ping carrying the protocol version.
struct S2CPing {
    Engine::UInt8 mProtocol;  // S2C_Ping
    Engine::Int32 mVersion;   // kProtocolVersion
};
static_assert(sizeof(S2CPing) == 5, "S2CPing is 5 bytes");

// Keep-alive ping; a client answers with any message whose first byte is C2S_Ping.
struct S2CKeepAlive {
    Engine::UInt8 mProtocol;  // S2C_Ping
};
static_assert(sizeof(S2CKeepAlive) == 1, "S2CKeepAlive is 1 byte");

// Place in the login queue: kWaitingServerFull, kWaitingLoading, or 1, 2, 3 ... in line.
struct S2CWaiting {
    Engine::UInt8 mProtocol;  // S2C_Waiting
    Engine::Int32 mPosition;
};
static_assert(sizeof(S2CWaiting) == 5, "S2CWaiting is 5 bytes");

// Login request; followed by mIdentifyCodeLength code bytes, then
// mDeviceDescriptionLength bytes of device description (a JSON object).
struct C2SLogin {
    Engine::UInt8 mProtocol;    // C2S_Login
    Engine::Int8 mAccountType;  // AuthType of the login channel
    Engine::Int8 mDeviceType;   // GameClient::DeviceType
    Engine::Int32 mServerID;
    Engine::Int32 mIdentifyCodeLength;
    Engine::Int32 mDeviceDescriptionLength;
};
static_assert(sizeof(C2SLogin) == 15, "C2SLogin is a 15-byte header");

// Re-login by the session id of an earlier login.
struct C2SReLogin {
    Engine::UInt8 mProtocol;  // C2S_ReLogin
    char mSessionID[40];      // up to the first NUL
};
static_assert(sizeof(C2SReLogin) == 41, "C2SReLogin is 41 bytes");

// Character creation.
struct C2SCreate {
    Engine::UInt8 mProtocol;  // C2S_Create
    char mName[64];
    Engine::Int8 mPlayerID;  // unused
    Engine::Int8 mIcon;
};
static_assert(sizeof(C2SCreate) == 67, "C2SCreate is 67 bytes");

// Login answer; when mResult is 1 followed by the extra login data and the session id.
struct S2CLogin {
    Engine::UInt8 mProtocol;  // S2C_Login
    Engine::Int8 mResult;     // 1 logged in, 0 refused, 2 login forbidden
    Engine::Int8 mCreated;    // 1 a player is bound (or exists, with result 2)
    Engine::Int32 mExtraDataLength;
    Engine::Int32 mSessionIDLength;
};
static_assert(sizeof(S2CLogin) == 11, "S2CLogin is an 11-byte header");

// Creation answer: 0 no free slot, 1 created, 2 name taken, 3 name not acceptable.
struct S2CCreate {
    Engine::UInt8 mProtocol;  // S2C_Create
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CCreate) == 2, "S2CCreate is 2 bytes");

// Sent to a connection whose player another login takes over.
struct S2CKick {
    Engine::UInt8 mProtocol;  // S2C_Kick
};
static_assert(sizeof(S2CKick) == 1, "S2CKick is 1 byte");

#pragma pack(pop)
