// The Playing-state dispatch table: message id -> the processProtocol_ handler of that name.
// Each feature adds its rows here as its handlers come.

#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/Worldhost.h"

// Fills mHandleProtocol, the array that leads from a message id to the Worldhost function for it.
// The rows are laid out first as plain data; one loop then compares each row with what the array
// already holds and copies it in. Because a slot is read before it is written, the slots must hold
// nullptr or a real handler before this runs, and a second run would report each row that has a
// handler. An id without a row keeps whatever its slot held, so a new message is not picked up
// until it gets a row.
void Worldhost::initProtocolHandlers() {
    // The rows are brace-initialised in declaration order, id first and handler second, so
    // swapping these two fields breaks the whole table. The type and the table can be local
    // because the loop copies the handlers out: nothing in mHandleProtocol points back into them
    // after the call returns.
    struct Row {
        // Serves directly as the array index, and the loop does no range check, so each listed id
        // must be smaller than the size of mHandleProtocol. Adding an id above the present largest
        // means making sure that the array covers it. ProtocolTrace reads the id from the first
        // byte of a message, which leaves 0 to 255 as the values it can show.
        C2SProtocol mID;
        // nullptr marks an id that is known but has no function here. The handlers share this one
        // type, so the compiler accepts a row that pairs an id with the function of another
        // message, and the loop cannot notice it either. For example, C2S_AddFriend paired with
        // processProtocol_RemoveFriend would build and log nothing, since the two ids still fill
        // different slots. Compare the names on both sides when adding a row.
        HandleProtocol mHandler;
    };
    // Ping, Login, Create and SelectPlayer have no Playing-state handler: pings refresh the
    // keep-alive before dispatch, and the login messages belong to their own states.
    const Row rows[] = {
        {C2S_Ping, nullptr},
        {C2S_Login, nullptr},
        {C2S_Create, nullptr},
        {C2S_SelectPlayer, nullptr},
        {C2S_Cheat, &Worldhost::processProtocol_Cheat},
        // Guilds
        {C2S_GetGuildList, &Worldhost::processProtocol_GetGuildList},
        {C2S_GetGuildInfo, &Worldhost::processProtocol_GetGuildInfo},
        {C2S_GetGuildMemberList, &Worldhost::processProtocol_GetGuildMemberList},
        {C2S_GetGuildConstructInfo, &Worldhost::processProtocol_GetGuildConstructInfo},
        {C2S_GetGuildActivityList, &Worldhost::processProtocol_GetGuildActivityList},
        {C2S_GetGuildActivityInfo, &Worldhost::processProtocol_GetGuildActivityInfo},
        {C2S_DoGuildActivityAction, &Worldhost::processProtocol_DoGuildActivityAction},
        {C2S_CancelApplyJoinGuild, &Worldhost::processProtocol_CancelApplyJoinGuild},
        {C2S_GetGuildApplicationList, &Worldhost::processProtocol_GetGuildApplicationList},
        {C2S_CreateGuild, &Worldhost::processProtocol_CreateGuild},
        {C2S_ApplyJoinGuild, &Worldhost::processProtocol_ApplyJoinGuild},
        {C2S_ModifyGuildAnnouncement, &Worldhost::processProtocol_ModifyGuildAnnouncement},
        {C2S_GetGuildReward, &Worldhost::processProtocol_GetGuildReward},
        {C2S_QuitGuild, &Worldhost::processProtocol_QuitGuild},
        {C2S_DismissGuildMember, &Worldhost::processProtocol_DismissGuildMember},
        {C2S_ChangeGuildMaster, &Worldhost::processProtocol_ChangeGuildMaster},
        {C2S_BuildGuild, &Worldhost::processProtocol_BuildGuild},
        {C2S_ApprovalGuildApplication, &Worldhost::processProtocol_ApprovalGuildApplication},
        {C2S_InviteJoinGuild, &Worldhost::processProtocol_InviteJoinGuild},
        {C2S_ReplyInviteJoinGuild, &Worldhost::processProtocol_ReplyInviteJoinGuild},
        {C2S_FindSingleGuild, &Worldhost::processProtocol_FindSingleGuild},
        {C2S_GetPlayerInfo, &Worldhost::processProtocol_GetPlayerInfo},
        {C2S_GetRoleInfo, &Worldhost::processProtocol_GetRoleInfo},
        {C2S_GetPetInfo, &Worldhost::processProtocol_GetPetInfo},
        {C2S_ViewPlayerInfo, &Worldhost::processProtocol_ViewPlayerInfo},
        {C2S_FindPlayerInfo, &Worldhost::processProtocol_FindPlayerInfo},
        {C2S_UseRole, &Worldhost::processProtocol_UseRole},
        {C2S_UpgradeSkill, &Worldhost::processProtocol_UpgradeSkill},
        {C2S_AdvanceSkill, &Worldhost::processProtocol_AdvanceSkill},
        {C2S_InvokeTalent, &Worldhost::processProtocol_InvokeTalent},
        {C2S_EquipTalent, &Worldhost::processProtocol_EquipTalent},
        {C2S_UnequipTalent, &Worldhost::processProtocol_UnequipTalent},
        {C2S_UpgradeTalent, &Worldhost::processProtocol_UpgradeTalent},
        {C2S_GetRoleTrainInfo, &Worldhost::processProtocol_GetRoleTrainInfo},
        {C2S_TrainRole, &Worldhost::processProtocol_TrainRole},
        {C2S_EquipItem, &Worldhost::processProtocol_EquipItem},
        {C2S_UnequipItem, &Worldhost::processProtocol_UnequipItem},
        {C2S_UseItem, &Worldhost::processProtocol_UseItem},
        {C2S_DropItem, &Worldhost::processProtocol_DropItem},
        {C2S_SellItem, &Worldhost::processProtocol_SellItem},
        {C2S_BuyItem, &Worldhost::processProtocol_BuyItem},
        {C2S_GetBagData, &Worldhost::processProtocol_GetBagData},
        {C2S_UpgradeItem, &Worldhost::processProtocol_UpgradeItem},
        {C2S_AdvanceItem, &Worldhost::processProtocol_AdvanceItem},
        {C2S_AtlasLoot, &Worldhost::processProtocol_AtlasLoot},
        {C2S_CombineItem, &Worldhost::processProtocol_CombineItem},
        {C2S_GetCombineItemInfo, &Worldhost::processProtocol_GetCombineItemInfo},
        {C2S_EquipStone, &Worldhost::processProtocol_EquipStone},
        {C2S_UnequipStone, &Worldhost::processProtocol_UnequipStone},
        {C2S_CombineStone, &Worldhost::processProtocol_CombineStone},
        {C2S_TextProtocol, &Worldhost::processProtocol_TextProtocol},
        {C2S_GetArenaInfo, &Worldhost::processProtocol_GetArenaInfo},
        {C2S_RefreshArena, &Worldhost::processProtocol_RefreshArena},
        {C2S_AttackArenaPlayer, &Worldhost::processProtocol_AttackArenaPlayer},
        {C2S_GetArenaTop, &Worldhost::processProtocol_GetArenaTop},
        {C2S_WalkingSteps, &Worldhost::processProtocol_WalkingSteps},
        {C2S_GetTaskList, &Worldhost::processProtocol_GetTaskList},
        {C2S_CompleteTask, &Worldhost::processProtocol_CompleteTask},
        {C2S_GetAchievementList, &Worldhost::processProtocol_GetAchievementList},
        {C2S_GetAchievementReward, &Worldhost::processProtocol_GetAchievementReward},
        {C2S_ReLogin, &Worldhost::processProtocol_ReLogin},
        {C2S_ShowInitAnimation, &Worldhost::processProtocol_ShowInitAnimation},
        {C2S_IAPGetAllProducts, &Worldhost::processProtocol_IAPGetAllProducts},
        {C2S_IAPPayForProduct, &Worldhost::processProtocol_IAPPayForProduct},
        {C2S_IAPGetOrderSerial, &Worldhost::processProtocol_IAPGetOrderSerial},
        {C2S_HasGift, &Worldhost::processProtocol_HasGift},
        {C2S_GetGift, &Worldhost::processProtocol_GetGift},
        {C2S_GetGiftInfo, &Worldhost::processProtocol_GetGiftInfo},
        {C2S_GetGoldMoneyUsage, &Worldhost::processProtocol_GetGoldMoneyUsage},
        {C2S_UseGoldMoney, &Worldhost::processProtocol_UseGoldMoney},
        {C2S_LotteryBase, &Worldhost::processProtocol_LotteryBase},
        {C2S_Lottery, &Worldhost::processProtocol_Lottery},
        {C2S_InvokePet, &Worldhost::processProtocol_InvokePet},
        {C2S_EquipPet, &Worldhost::processProtocol_EquipPet},
        {C2S_UnequipPet, &Worldhost::processProtocol_UnequipPet},
        {C2S_UpgradePet, &Worldhost::processProtocol_UpgradePet},
        {C2S_AdvancePet, &Worldhost::processProtocol_AdvancePet},
        {C2S_PetTalentActivate, &Worldhost::processProtocol_PetTalentActivate},
        {C2S_PetTalentsReset, &Worldhost::processProtocol_PetTalentsReset},
        {C2S_PetTalentsResetCostReturn, &Worldhost::processProtocol_PetTalentsResetCostReturn},
        {C2S_PetSmeltReturn, &Worldhost::processProtocol_PetSmeltReturn},
        {C2S_PetSmelt, &Worldhost::processProtocol_PetSmelt},
        {C2S_MoveTo, &Worldhost::processProtocol_MoveTo},
        {C2S_GetMapList, &Worldhost::processProtocol_GetMapList},
        {C2S_EnterScene, &Worldhost::processProtocol_EnterScene},
        {C2S_LeaveScene, &Worldhost::processProtocol_LeaveScene},
        {C2S_DoSceneAction, &Worldhost::processProtocol_DoSceneAction},
        {C2S_OpenMenu, &Worldhost::processProtocol_OpenMenu},
        {C2S_ClickMenu, &Worldhost::processProtocol_ClickMenu},
        // Dungeons: chapter lists and rewards, finishing and sweeps.
        {C2S_GetDungeonList, &Worldhost::processProtocol_GetDungeonList},
        {C2S_GetBossDungeonList, &Worldhost::processProtocol_GetBossDungeonList},
        {C2S_GetBattleReward, &Worldhost::processProtocol_GetBattleReward},
        {C2S_FinishScene, &Worldhost::processProtocol_FinishScene},
        {C2S_RaidsScene, &Worldhost::processProtocol_RaidsScene},
        // Social: mail
        {C2S_GetMailList, &Worldhost::processProtocol_GetMailList},
        {C2S_RemoveMail, &Worldhost::processProtocol_RemoveMail},
        {C2S_GetRewardByMail, &Worldhost::processProtocol_GetRewardByMail},
        {C2S_SendMail, &Worldhost::processProtocol_SendMail},
        // Social: friends and chat
        {C2S_GetFriendList, &Worldhost::processProtocol_GetFriendList},
        {C2S_AddFriend, &Worldhost::processProtocol_AddFriend},
        {C2S_AgreeFriend, &Worldhost::processProtocol_AgreeFriend},
        {C2S_RemoveFriend, &Worldhost::processProtocol_RemoveFriend},
        {C2S_Chat, &Worldhost::processProtocol_Chat},
        {C2S_UseActiveKey, &Worldhost::processProtocol_UseActiveKey},
        // Social: activities
        {C2S_GetActivityList, &Worldhost::processProtocol_GetActivityList},
        {C2S_GetActivityInfo, &Worldhost::processProtocol_GetActivityInfo},
        {C2S_DoActivityAction, &Worldhost::processProtocol_DoActivityAction},
        // Battles through the broker: leaving, asking to revive.
        {C2S_QuitBattleGame, &Worldhost::processProtocol_QuitBattleGame},
        {C2S_BattleGameRevive, &Worldhost::processProtocol_BattleGameRevive},
    };
    // Rows are applied from top to bottom. The order matters only for an id that occurs twice,
    // where the lower row decides what the slot ends up with; rows whose id occurs once can move
    // between the groups freely.
    for (const Row& row : rows) {
        // Catches an id that was listed twice, for instance under two feature groups. With two
        // C2S_Chat rows, the first finds nullptr and goes in quietly, while the second finds that
        // handler and is reported, even if both name the same function. The test of the row's own
        // handler keeps the rows without one out of the report, so such a row below a real one
        // empties the slot with no message.
        if (row.mHandler != nullptr && mHandleProtocol[row.mID] != nullptr) {
            // The report does not stop the set-up: the loop goes on, and the assignment below
            // still replaces the earlier handler. The cast gives %d the plain int it expects,
            // whatever type underlies the id.
            mLogger.error("Protocol %d has two handlers.", static_cast<int>(row.mID));
        }
        // Runs for the rows without a handler too, so their slots are set to nullptr here and do
        // not depend on earlier contents. A caller that dispatches through the array has to test
        // the slot before calling, since C2S_Ping and the three login messages end up with no
        // function behind them.
        mHandleProtocol[row.mID] = row.mHandler;
    }
}
