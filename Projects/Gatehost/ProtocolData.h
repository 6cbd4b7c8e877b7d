#pragma once

#include "Engine/Types.h"
#include "Projects/Gatehost/Protocols.h"

// Records of the world server <-> Gatehost link. One record per frame, packed, little-endian.
// Both programs read and write these layouts; the sizes below are part of the wire format.

// Size of the account field of the records, zero terminator included.
constexpr int kAuthUsernameSize = 64;

// Values of the mResult byte of the answers.
constexpr Engine::Int8 kAuthResultRefused = 0;
constexpr Engine::Int8 kAuthResultVerified = 1;

#pragma pack(push, 1)

// Login verification request; followed by mIdentifyCodeLength code bytes (no terminator).
struct AC2SLogin {
    Engine::UInt8 mProtocol;  // AC2S_Login
    Engine::Int32 mIndex;     // the world server's id for its client, echoed in the answer
    Engine::Int8 mAuthType;   // AuthType of the client's channel
    Engine::Int32 mIdentifyCodeLength;
};
static_assert(sizeof(AC2SLogin) == 10, "AC2SLogin is a 10-byte header");

// Logout notice.
struct AC2SLogout {
    Engine::UInt8 mProtocol;  // AC2S_Logout
    Engine::Int32 mIndex;
    char mUsername[kAuthUsernameSize];  // zero-terminated or filling the field
};
static_assert(sizeof(AC2SLogout) == 69, "AC2SLogout is 69 bytes");

// Verification answer; followed by mExtraDataLength extra bytes in the same frame.
struct AS2CLogin {
    Engine::UInt8 mProtocol;            // AS2C_Login
    Engine::Int32 mIndex;               // mIndex of the request
    Engine::Int8 mResult;               // 1 verified, 0 refused
    Engine::Int32 mChannel;             // AuthType that handled the request
    char mUsername[kAuthUsernameSize];  // the account, zero-terminated; all zero on refusal
    Engine::Int32 mExtraDataLength;
};
static_assert(sizeof(AS2CLogin) == 78, "AS2CLogin is a 78-byte header");

// Logout acknowledgement.
struct AS2CLogout {
    Engine::UInt8 mProtocol;  // AS2C_Logout
    Engine::Int32 mIndex;
    Engine::Int8 mResult;  // always 1
};
static_assert(sizeof(AS2CLogout) == 6, "AS2CLogout is 6 bytes");

#pragma pack(pop)
