#pragma once

// The purpose of an off-line player load; it decides what the frame does with the player
// once the rows have arrived.
enum OfflinePlayerLoadOp {
    OPLO_ForLogin = 0,
    OPLO_ForPython = 1,
    OPLO_ForArena = 2,
    OPLO_ForAddGoldMoney = 3,
    OPLO_ForDismissGuildMember = 4,
    OPLO_ForChangeGuildMaster = 5,
    OPLO_ForApprovalGuildApplication = 6,
    OPLO_ForForbiddenLogin = 7,
    OPLO_ForForbiddenChat = 8,
};
