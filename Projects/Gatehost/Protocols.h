#pragma once

#include "Engine/Types.h"

// Record ids of the link between a world server and Gatehost: the first byte of every frame.

// World server to Gatehost.
enum AC2SProtocol : Engine::UInt8 {
    AC2S_Unknown = 0,
    AC2S_Login = 1,
    AC2S_Logout = 2,
};

// Gatehost to world server.
enum AS2CProtocol : Engine::UInt8 {
    AS2C_Unknown = 0,
    AS2C_Login = 1,
    AS2C_Logout = 2,
};
