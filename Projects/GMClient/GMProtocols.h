#pragma once

#include "Engine/Types.h"

// Ids, actions and results of the GM tool protocol.

// World server to GM tool server.
enum GMC2SProtocol : Engine::UInt8 {
    GMC2S_Unknown = 0,
    GMC2S_Login = 1,
    GMC2S_Command = 2,
    GMC2S_HeartBeat = 3,
};

// GM tool server to world server.
enum GMS2CProtocol : Engine::UInt8 {
    GMS2C_Unknown = 0,
    GMS2C_Login = 1,
    GMS2C_Command = 2,
    GMS2C_HeartBeat = 3,
};

// What a GM command asks for (Int32 on the wire); 21..50 are unused.
enum GMAction : Engine::Int32 {
    GMA_Unkown = 0,
    GMA_PlayerCheck = 1,
    GMA_PlayerCheckOnLine = 2,
    GMA_ItemCheck = 3,
    GMA_ActionLines = 4,
    GMA_Notice = 5,
    GMA_BoardCheck = 6,
    GMA_NoticeCheck = 7,
    GMA_Mail = 8,
    GMA_MailCheck = 9,
    GMA_Mute = 10,
    GMA_MuteCheck = 11,
    GMA_Kick = 12,
    GMA_KickCheck = 13,
    GMA_Ban = 14,
    GMA_BanCheck = 15,
    GMA_AbnormalCheck = 16,
    GMA_MailMonitor = 17,
    GMA_VIP = 18,
    GMA_VIPCheck = 19,
    GMA_ServerInfo = 20,
    GMA_PlayerOnLineNum = 51,
    GMA_RechargeLog = 52,
    GMA_ItemEventLog = 53,
    GMA_ActivityRewardLog = 54,
    GMA_MailLog = 55,
    GMA_ActivityMallLog = 56,
    GMA_MoneyChangeLog = 57,
    GMA_GoldMoneyChangeLog = 58,
    GMA_SparChangeLog = 59,
    GMA_SkillUpgradeLog = 60,
    GMA_SkillAdvanceLog = 61,
    GMA_TalentUnlockLog = 62,
    GMA_TalentUpgradeLog = 63,
    GMA_MeridianUpgradeLog = 64,
    GMA_EquipStoneLog = 65,
    GMA_CombineStoneLog = 66,
    GMA_ArenaLog = 67,
    GMA_EquipUpgradeLog = 68,
    GMA_EquipAdvanceLog = 69,
    GMA_PlayerStateCheck = 70,
    GMA_LedCheck = 71,
    GMA_SetVipLevel = 72,
};

// The result byte of a command answer.
enum GMResult : Engine::Int8 {
    GMR_Unknown = -1,
    GMR_Ok = 0,
    GMR_NoServer = 1,
    GMR_NoHandler = 2,
    GMR_NoSerialID = 3,
    GMR_DBError = 4,
    GMR_RequestError = 5,
    GMR_NoPlayer = 6,
    GMR_SignError = 7,
    GMR_NotFoundData = 8,
    GMR_Repeat = 9,
};

// mResult values of the login answer.
constexpr Engine::Int32 kGMLoginRefused = 0;
constexpr Engine::Int32 kGMLoginAccepted = 1;
constexpr Engine::Int32 kGMLoginIdRepeat = 2;
