#pragma once

// Message ids of the link between a world server and the battle broker.
// GC2S: world server to broker (plain frames); GS2C: broker to world server (compressed).

enum GC2SProtocol {
    GC2S_Ping = 0,
    GC2S_Login = 1,
    GC2S_StartGame = 2,
    GC2S_EndGame = 3,
    GC2S_GameOver = 4,  // never sent; the broker ignores it
    GC2S_PlayerJoinGame = 5,
    GC2S_PlayerQuitGame = 6,
    GC2S_PlayerRequestRevive = 7,
    GC2S_PlayerBuff = 8,
    GC2S_Count = 9,  // size of the handler tables, never sent
};

enum GS2CProtocol {
    GS2C_Ping = 0,
    GS2C_Login = 1,
    GS2C_StartGame = 2,
    GS2C_EndGame = 3,
    GS2C_GameOver = 4,
    GS2C_GameDataSync = 5,
    GS2C_PlayerJoinGame = 6,
    GS2C_PlayerQuitGame = 7,
    GS2C_PlayerDead = 8,
    GS2C_PlayerRequestRevive = 9,
    GS2C_ActorDead = 10,
    GS2C_PlayerRevive = 11,
    GS2C_PlayerBuff = 12,
    GS2C_Count = 13,
};
