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

// Settlement notice, followed by the transaction id.
struct PC2SOrderPurchased {
    Engine::UInt8 mProtocol;  // PC2S_OrderPurchased
    Engine::Int8 mPayType;
    Engine::Int8 mHandled;  // 1: the purchase was credited
    Engine::Int32 mTransactionIDLength;
};
static_assert(sizeof(PC2SOrderPurchased) == 7, "PC2SOrderPurchased is 7 bytes");

// Purchase check, followed by the order serial and then the receipt.
struct PC2SCheckPlayerOrderPurchased {
    Engine::UInt8 mProtocol;  // PC2S_CheckPlayerOrderPurchased
    Engine::Int8 mPayType;
    char mAccount[64];
    char mName[64];
    Engine::Int32 mOrderSerialLength;
    Engine::Int32 mReceiptLength;
};
static_assert(sizeof(PC2SCheckPlayerOrderPurchased) == 138,
              "PC2SCheckPlayerOrderPurchased is 138 bytes");

// Order-serial request, followed by the product id.
struct PC2SGetOrderSerial {
    Engine::UInt8 mProtocol;  // PC2S_GetOrderSerial
    Engine::Int8 mPayType;
    char mAccount[64];
    char mName[64];
    Engine::Int32 mProductIDLength;
};
static_assert(sizeof(PC2SGetOrderSerial) == 134, "PC2SGetOrderSerial is 134 bytes");

struct PC2SCheckPlayerUnfinishedOrder {
    Engine::UInt8 mProtocol;  // PC2S_CheckPlayerUnfinishedOrder
    char mAccount[64];
    char mName[64];
};
static_assert(sizeof(PC2SCheckPlayerUnfinishedOrder) == 129,
              "PC2SCheckPlayerUnfinishedOrder is 129 bytes");

// Purchase result, followed by the order serial, the transaction id and the product id.
struct PS2COrderPurchased {
    Engine::UInt8 mProtocol;  // PS2C_OrderPurchased
    Engine::Int8 mResult;     // 1: confirmed
    Engine::Int8 mPayType;
    char mAccount[64];
    char mName[64];
    Engine::Int32 mProductIDLength;
    Engine::Int32 mOrderSerialLength;
    Engine::Int32 mTransactionIDLength;
    Engine::Int32 mGoldMoney;  // the amount paid
};
static_assert(sizeof(PS2COrderPurchased) == 147, "PS2COrderPurchased is 147 bytes");

// Order-serial answer, followed by the order serial and then the product id.
struct PS2CGetOrderSerial {
    Engine::UInt8 mProtocol;  // PS2C_GetOrderSerial
    Engine::Int8 mPayType;
    char mAccount[64];
    char mName[64];
    Engine::Int32 mOrderSerialLength;
    Engine::Int32 mProductIDLength;
};
static_assert(sizeof(PS2CGetOrderSerial) == 138, "PS2CGetOrderSerial is 138 bytes");

#pragma pack(pop)
