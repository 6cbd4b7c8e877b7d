#pragma once

// Message ids of the player battle protocol: a game client's own connection to the battle
// server for the length of one fight. Ids are the first byte of every message.

enum C2SProtocol {
    C2S_Ping = 0,  // ignored
    C2S_Login = 1,
    C2S_GameLoaded = 2,
    C2S_MoveTo = 3,
    C2S_StopMove = 4,
    C2S_SwitchActor = 5,
    C2S_CastSkill = 6,
    C2S_Count = 7,
};

enum S2CProtocol {
    S2C_Ping = 0,  // never sent
    S2C_Login = 1,
    S2C_GameInit = 2,
    S2C_GameStart = 3,
    S2C_GameOver = 4,
    S2C_MoveTo = 5,
    S2C_StopMove = 6,
    S2C_SwitchActor = 7,
    S2C_CastSkill = 8,
    S2C_CastSkillResult = 9,
    S2C_CreatePlayer = 10,
    S2C_RemovePlayer = 11,
    S2C_PlayerQuit = 12,
    S2C_PlayerRevive = 13,
    S2C_NotifyDamage = 14,
    S2C_NotifyHeal = 15,
    S2C_NotifyDefenseState = 16,
    S2C_NotifyGameData = 17,
    S2C_NotifyActorDead = 18,
    S2C_NotifyCooldown = 19,
    S2C_Count = 20,
};
