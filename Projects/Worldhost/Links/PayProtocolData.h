#pragma once

#include "Engine/Types.h"

// Records of the link between the world server and the payment server: packed,
// little-endian, one message per frame, each starting with its one-byte id. Variable parts
// follow the fixed part in the order given. The sizes are part of the wire format.

// World server to payment server.
enum PC2SProtocol : Engine::UInt8 {
    PC2S_Unknown = 0,
    PC2S_Login = 1,
    PC2S_OrderPurchased = 2,
    PC2S_CheckPlayerOrderPurchased = 3,
    PC2S_GetOrderSerial = 4,
    PC2S_CheckPlayerUnfinishedOrder = 5,
};

// Payment server to world server.
enum PS2CProtocol : Engine::UInt8 {
    PS2C_Unknown = 0,
    PS2C_Login = 1,
    PS2C_OrderPurchased = 2,
    PS2C_GetOrderSerial = 3,
};

// mResult values of PS2CLogin.
constexpr Engine::Int32 kPayLoginRefused = 0;
constexpr Engine::Int32 kPayLoginAccepted = 1;
constexpr Engine::Int32 kPayLoginIdRepeat = 2;

#pragma pack(push, 1)

struct PC2SLogin {
    Engine::UInt8 mProtocol;  // PC2S_Login
    Engine::Int32 mServerID;
};
static_assert(sizeof(PC2SLogin) == 5, "PC2SLogin is 5 bytes");

// Login answer; when accepted followed by mProductNum products, each an IAPProduct_Internal
// and its product id.
struct PS2CLogin {
    Engine::UInt8 mProtocol;  // PS2C_Login
    Engine::Int32 mResult;
    Engine::Int32 mProductNum;
};
static_assert(sizeof(PS2CLogin) == 9, "PS2CLogin is a 9-byte header");

struct IAPProduct_Internal {
    Engine::Int8 mPayType;  // PayType of the payment channel
    Engine::Int32 mProductIDLength;
    Engine::Int32 mGoldMoney;
    Engine::Int32 mPrice;
};
static_assert(sizeof(IAPProduct_Internal) == 13, "IAPProduct_Internal is 13 bytes");

#pragma pack(pop)
