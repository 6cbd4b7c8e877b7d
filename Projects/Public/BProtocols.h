#pragma once

// Message ids of the link between a battle server and the battle broker.
// BC2S: battle server to broker (plain frames); BS2C: broker to battle server (compressed).

enum BC2SProtocol {
    BC2S_Ping = 0,
    BC2S_Login = 1,
    BC2S_StartGame = 2,
    BC2S_EndGame = 3,
    BC2S_GameOver = 4,
    BC2S_GameDataSync = 5,
    BC2S_PlayerJoinGame = 6,
    BC2S_PlayerQuitGame = 7,
    BC2S_PlayerDead = 8,
    BC2S_PlayerRequestRevive = 9,
    BC2S_ActorDead = 10,
    BC2S_PlayerRevive = 11,
    BC2S_PlayerBuff = 12,
    BC2S_Count = 13,  // size of the handler tables, never sent
};

enum BS2CProtocol {
    BS2C_Ping = 0,
    BS2C_Login = 1,
    BS2C_StartGame = 2,
    BS2C_EndGame = 3,
    BS2C_GameOver = 4,
    BS2C_PlayerJoinGame = 5,
    BS2C_PlayerQuitGame = 6,
    BS2C_PlayerRequestRevive = 7,
    BS2C_PlayerBuff = 8,
    BS2C_Count = 9,
};
