#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Protocols.h"

// Records of the in-app purchase messages, which the world answers with the payment
// server's help.
// Packed, little-endian, each starting with its one-byte id; variable parts follow a record's
// fixed fields in the order its length fields give. The sizes are part of the wire format.

#pragma pack(push, 1)

// ---- Payments (ids 9, 10, 11) ----

struct C2SIAPGetAllProducts {
    Engine::UInt8 mProtocol;  // C2S_IAPGetAllProducts
    Engine::Int8 mPayType;
};
static_assert(sizeof(C2SIAPGetAllProducts) == 2, "C2SIAPGetAllProducts is 2 bytes");

// Product list answer: mProductNum times an IAPProductInfo and its product id.
struct S2CIAPGetAllProducts {
    Engine::UInt8 mProtocol;  // S2C_IAPGetAllProducts
    Engine::Int16 mProductNum;
};
static_assert(sizeof(S2CIAPGetAllProducts) == 3, "S2CIAPGetAllProducts is a 3-byte header");

struct IAPProductInfo {
    Engine::Int8 mPayType;
    Engine::Int32 mProductIDLength;
    Engine::Int32 mGoldMoney;
    Engine::Int32 mPrice;
};
static_assert(sizeof(IAPProductInfo) == 13, "IAPProductInfo is 13 bytes");

// Purchase check, followed by the receipt and then the order serial.
struct C2SPayForProduct {
    Engine::UInt8 mProtocol;  // C2S_IAPPayForProduct
    Engine::Int8 mPayType;
    Engine::Int32 mReceiptDataLength;
    Engine::Int32 mOrderSerialLength;
};
static_assert(sizeof(C2SPayForProduct) == 10, "C2SPayForProduct is a 10-byte header");

// Purchase result, followed by the order serial.
struct S2CIAPPayForProduct {
    Engine::UInt8 mProtocol;  // S2C_IAPPayForProduct
    Engine::Int8 mResult;
    Engine::Int32 mOrderSerialLength;
};
static_assert(sizeof(S2CIAPPayForProduct) == 6, "S2CIAPPayForProduct is a 6-byte header");

// Order-serial request, followed by the product id.
struct C2SIAPGetOrderSerial {
    Engine::UInt8 mProtocol;  // C2S_IAPGetOrderSerial
    Engine::Int8 mPayType;
    Engine::Int32 mProductIDLength;
};
static_assert(sizeof(C2SIAPGetOrderSerial) == 6, "C2SIAPGetOrderSerial is a 6-byte header");

// Order-serial answer, followed by the product id and then the order serial.
struct S2CIAPGetOrderSerial {
    Engine::UInt8 mProtocol;  // S2C_IAPGetOrderSerial
    Engine::Int32 mProductIDLength;
    Engine::Int32 mOrderSerialLength;
};
static_assert(sizeof(S2CIAPGetOrderSerial) == 9, "S2CIAPGetOrderSerial is a 9-byte header");

#pragma pack(pop)
