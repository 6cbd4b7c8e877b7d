#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/SharedRecords.h"

// Records of map lines, dungeons, raids, battles, the arena, matchmaking and rooms.
// Packed, little-endian, each starting with its one-byte id; variable parts follow a record's
// fixed fields in the order its length fields give. The sizes are part of the wire format.

#pragma pack(push, 1)

// ---- Scenes: entry, leaving, walking on a map line ----

struct C2SEnterScene {
    Engine::UInt8 mProtocol;  // C2S_EnterScene
    Engine::Int32 mSceneID;
};
static_assert(sizeof(C2SEnterScene) == 5, "C2SEnterScene is 5 bytes");

// With the map snapshot, mPlayerNum MapPlayerInfo records follow.
struct S2CEnterScene {
    Engine::UInt8 mProtocol;  // S2C_EnterScene
    Engine::Int8 mResult;
    Engine::Int32 mSceneID;
    Engine::Int32 mSceneIndex;  // -1 in the initial scene and on refusal
    Engine::Int16 mPlayerNum;
};
static_assert(sizeof(S2CEnterScene) == 12, "S2CEnterScene is a 12-byte header");

struct C2SLeaveScene {
    Engine::UInt8 mProtocol;  // C2S_LeaveScene
};
static_assert(sizeof(C2SLeaveScene) == 1, "C2SLeaveScene is 1 byte");

struct S2CLeaveScene {
    Engine::UInt8 mProtocol;  // S2C_LeaveScene
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CLeaveScene) == 2, "S2CLeaveScene is 2 bytes");

struct C2SMoveTo {
    Engine::UInt8 mProtocol;  // C2S_MoveTo
    Engine::Int32 mMapX;      // the client's own position, not used
    Engine::Int32 mMapY;
    Engine::Int32 mTargetX;
    Engine::Int32 mTargetY;
};
static_assert(sizeof(C2SMoveTo) == 17, "C2SMoveTo is 17 bytes");

struct S2CMoveTo {
    Engine::UInt8 mProtocol;  // S2C_MoveTo
    Engine::Int8 mOk;         // 1 accepted, 0 refused
};
static_assert(sizeof(S2CMoveTo) == 2, "S2CMoveTo is 2 bytes");

struct S2CPlayerMoveOut {
    Engine::UInt8 mProtocol;  // S2C_PlayerMoveOut
    Engine::Int32 mIndex;     // pool index of the player who left
};
static_assert(sizeof(S2CPlayerMoveOut) == 5, "S2CPlayerMoveOut is 5 bytes");

struct S2CPlayerMoveTo {
    Engine::UInt8 mProtocol;  // S2C_PlayerMoveTo
    Engine::Int32 mIndex;
    Engine::Int32 mMapX;
    Engine::Int32 mMapY;
};
static_assert(sizeof(S2CPlayerMoveTo) == 13, "S2CPlayerMoveTo is 13 bytes");

struct S2CNotifyScene {
    Engine::UInt8 mProtocol;  // S2C_NotifyScene
    Engine::Int8 mType;
    Engine::Int32 mDungeonID;
    Engine::Int32 mBattleID;
};
static_assert(sizeof(S2CNotifyScene) == 10, "S2CNotifyScene is 10 bytes");

// ---- Dungeon lists, chapter rewards, finishing, raids and battle resume ----

struct C2SGetDungeonList {
    Engine::UInt8 mProtocol;  // C2S_GetDungeonList
    Engine::Int32 mBattleID;
};
static_assert(sizeof(C2SGetDungeonList) == 5, "C2SGetDungeonList is 5 bytes");

// mDungeonNum parts (a DungeonInfo and its mLootNum Int32 loot ids), then mBattleRewardNum
// taken rewards of three Int32 each.
struct S2CGetDungeonList {
    Engine::UInt8 mProtocol;  // S2C_GetDungeonList
    Engine::Int32 mBattleID;
    Engine::Int32 mRaidCost;
    Engine::Int16 mDungeonNum;
    Engine::Int16 mBattleRewardNum;
};
static_assert(sizeof(S2CGetDungeonList) == 13, "S2CGetDungeonList is a 13-byte header");

struct DungeonInfo {
    Engine::Int32 mDungeonID;
    Engine::Int8 mLocked;
    Engine::Int8 mStar;
    Engine::Int8 mCount;  // runs left today; -1: no daily limit
    Engine::Int32 mLootNum;
};
static_assert(sizeof(DungeonInfo) == 11, "DungeonInfo is 11 bytes");

struct C2SGetBossDungeonList {
    Engine::UInt8 mProtocol;  // C2S_GetBossDungeonList
};
static_assert(sizeof(C2SGetBossDungeonList) == 1, "C2SGetBossDungeonList is 1 byte");

// mDungeonNum parts of two Int32 follow.
struct S2CGetBossDungeonList {
    Engine::UInt8 mProtocol;  // S2C_GetBossDungeonList
    Engine::Int32 mCount;     // single-boss points
    Engine::Int16 mDungeonNum;
};
static_assert(sizeof(S2CGetBossDungeonList) == 7, "S2CGetBossDungeonList is a 7-byte header");

struct C2SGetBattleReward {
    Engine::UInt8 mProtocol;  // C2S_GetBattleReward
    Engine::Int32 mBattleID;
    Engine::Int32 mDegree;
    Engine::Int32 mStage;
};
static_assert(sizeof(C2SGetBattleReward) == 13, "C2SGetBattleReward is 13 bytes");

// Only the first 2 bytes are sent unless mResult is Err_Ok.
struct S2CGetBattleReward {
    Engine::UInt8 mProtocol;  // S2C_GetBattleReward
    Engine::Int8 mResult;
    Engine::Int32 mBattleID;
    Engine::Int32 mDegree;
    Engine::Int32 mStage;
};
static_assert(sizeof(S2CGetBattleReward) == 14, "S2CGetBattleReward is 14 bytes");

// mSignLength sign bytes follow: lowercase hexadecimal, no NUL.
struct C2SFinishScene {
    Engine::UInt8 mProtocol;  // C2S_FinishScene
    Engine::Int32 mSceneID;
    Engine::Int32 mSceneIndex;
    Engine::Int32 mCostTime;
    Engine::Int8 mStar;
    Engine::Int32 mSignLength;
};
static_assert(sizeof(C2SFinishScene) == 18, "C2SFinishScene is an 18-byte header");

// The loot of one finish or sweep: mResNum ResBase, then mItemNum ItemBase follow it.
struct LootInfo {
    Engine::Int32 mExp;
    Engine::Int32 mMoney;
    Engine::Int32 mResNum;
    Engine::Int32 mItemNum;
};
static_assert(sizeof(LootInfo) == 16, "LootInfo is 16 bytes");

struct S2CFinishScene {
    Engine::UInt8 mProtocol;  // S2C_FinishScene
    LootInfo mLoot;
    Engine::Int32 mCardID;  // the dungeon's reward id at 3 stars, else 0
};
static_assert(sizeof(S2CFinishScene) == 21, "S2CFinishScene is a 21-byte header");

struct C2SRaidsScene {
    Engine::UInt8 mProtocol;  // C2S_RaidsScene
    Engine::Int32 mSceneID;
    Engine::Int16 mRaidsNum;
};
static_assert(sizeof(C2SRaidsScene) == 7, "C2SRaidsScene is 7 bytes");

// mRaidsNum sweep blocks (LootInfo with its records) follow on success.
struct S2CRaidsScene {
    Engine::UInt8 mProtocol;  // S2C_RaidsScene
    Engine::Int8 mResult;
    Engine::Int16 mRaidsNum;
};
static_assert(sizeof(S2CRaidsScene) == 4, "S2CRaidsScene is a 4-byte header");

// mHostnameLength host bytes follow, without NUL.
struct S2CBattleGameStart {
    Engine::UInt8 mProtocol;  // S2C_BattleGameStart
    Engine::Int32 mCampID;    // -1: no camp for the player
    Engine::Int8 mHostnameLength;
    Engine::Int32 mHostport;
};
static_assert(sizeof(S2CBattleGameStart) == 10, "S2CBattleGameStart is a 10-byte header");

struct S2CBattleGameOver {
    Engine::UInt8 mProtocol;  // S2C_BattleGameOver
    Engine::Int32 mCampID;
    Engine::Int32 mResult;  // as the broker reported it
};
static_assert(sizeof(S2CBattleGameOver) == 9, "S2CBattleGameOver is 9 bytes");

struct S2CQuitBattleGame {
    Engine::UInt8 mProtocol;  // S2C_QuitBattleGame
    Engine::Int8 mResult;     // 1 left, 0 not
};
static_assert(sizeof(S2CQuitBattleGame) == 2, "S2CQuitBattleGame is 2 bytes");

// The killer's name (mNameLength bytes), then his guild's name (mGuildNameLength bytes).
struct S2CShowBattleGameRevive {
    Engine::UInt8 mProtocol;  // S2C_ShowBattleGameRevive
    Engine::Int32 mPrice;     // gold money asked for the revive
    Engine::Int32 mTimeLeft;  // seconds
    Engine::Int32 mNameLength;
    Engine::Int32 mGuildNameLength;
};
static_assert(sizeof(S2CShowBattleGameRevive) == 17, "S2CShowBattleGameRevive is a 17-byte header");

struct S2CBattleGameRevive {
    Engine::UInt8 mProtocol;  // S2C_BattleGameRevive
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CBattleGameRevive) == 2, "S2CBattleGameRevive is 2 bytes");

// ---- Arena (ids 73 to 76) ----

// Followed by the target name (mTargetNameLength bytes, no terminator) and the sign
// (mSignLength bytes).
struct C2SAttackArenaPlayer {
    Engine::UInt8 mProtocol;  // C2S_AttackArenaPlayer
    Engine::Int8 mType;       // 0 start a challenge, 1 report a win, 2 report a loss
    Engine::Int16 mTargetNameLength;
    Engine::Int32 mSignLength;
};
static_assert(sizeof(C2SAttackArenaPlayer) == 8, "C2SAttackArenaPlayer is an 8-byte header");

struct ArenaRewardInfo {
    Engine::Int32 mRank;
    Engine::Int32 mRewardMoney;
    Engine::Int32 mRewardGoldMoney;
    Engine::Int32 mRewardItemType;
    Engine::Int32 mRewardItemID;
    Engine::Int32 mRewardItemNum;
};
static_assert(sizeof(ArenaRewardInfo) == 24, "ArenaRewardInfo is 24 bytes");

struct ArenaPlayerInfo {
    char mName[64];
    Engine::Int8 mRobot;
    Engine::Int16 mLevel;
    Engine::Int16 mRank;
    Engine::Int32 mBattlePoint;
    Engine::Int8 mVip;
    Engine::Int8 mIcon;
};
static_assert(sizeof(ArenaPlayerInfo) == 75, "ArenaPlayerInfo is 75 bytes");

struct ArenaRecordInfo {
    char mTargetName[64];
    Engine::Int32 mRecordTime;
    Engine::Int8 mFightStatus;
    Engine::Int32 mUpRank;
};
static_assert(sizeof(ArenaRecordInfo) == 73, "ArenaRecordInfo is 73 bytes");

// Followed by mArenaPlayerNum and mTopArenaPlayerNum ArenaPlayerInfo, then mArenaRecordNum
// ArenaRecordInfo.
struct S2CGetArenaInfo {
    Engine::UInt8 mProtocol;  // S2C_GetArenaInfo
    Engine::Int16 mRank;      // rank + 1; MaxRank + 1 without a place
    Engine::Int16 mHistoryMaxRank;
    Engine::Int8 mArenaPoint;
    Engine::Int8 mCanBuyArenaPoint;
    Engine::Int8 mArenaPlayerNum;
    Engine::Int8 mTopArenaPlayerNum;
    Engine::Int8 mArenaRecordNum;
    Engine::Int32 mGetRewardTime;
    ArenaRewardInfo mArenaReward;
};
static_assert(sizeof(S2CGetArenaInfo) == 38, "S2CGetArenaInfo is a 38-byte header");

// Followed by mNum ArenaPlayerInfo.
struct S2CRefreshArena {
    Engine::UInt8 mProtocol;  // S2C_RefreshArena
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CRefreshArena) == 5, "S2CRefreshArena is a 5-byte header");

struct ArenaTop {
    Engine::Int8 mRank;
    Engine::Int8 mJob;
    char mName[64];
};
static_assert(sizeof(ArenaTop) == 66, "ArenaTop is 66 bytes");

// Followed by mNum ArenaTop.
struct S2CGetArenaTop {
    Engine::UInt8 mProtocol;  // S2C_GetArenaTop
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CGetArenaTop) == 5, "S2CGetArenaTop is a 5-byte header");

// Followed by the branch's payload: a started challenge's PlayerBaseInfo with its role and
// pet blocks, or a won report's ArenaPlayerInfo of the challenger.
struct S2CAttackArenaPlayer {
    Engine::UInt8 mProtocol;  // S2C_AttackArenaPlayer
    Engine::Int8 mType;
    Engine::Int8 mResult;
    Engine::Int8 mIsRobot;
    Engine::Int32 mEnergy;
};
static_assert(sizeof(S2CAttackArenaPlayer) == 8, "S2CAttackArenaPlayer is an 8-byte header");

// Client message 148.
struct C2SWalkingSteps {
    Engine::UInt8 mProtocol;  // C2S_WalkingSteps
    Engine::Int32 mSteps;
};
static_assert(sizeof(C2SWalkingSteps) == 5, "C2SWalkingSteps is 5 bytes");

// ---- Scenes: matchmaking, match rooms and two-seat rooms ----

// mType: 0 PvP, 1 PvE.
struct C2SJoinSearch {
    Engine::UInt8 mProtocol;  // C2S_JoinSearch
    Engine::Int32 mType;
};
static_assert(sizeof(C2SJoinSearch) == 5, "C2SJoinSearch is 5 bytes");

struct C2SCancelSearch {
    Engine::UInt8 mProtocol;  // C2S_CancelSearch
    Engine::Int32 mType;
};
static_assert(sizeof(C2SCancelSearch) == 5, "C2SCancelSearch is 5 bytes");

// Followed by mPlayerNum player parts: a PlayerBaseInfo and its mRoleNum role records.
struct S2CJoinSearch {
    Engine::UInt8 mProtocol;  // S2C_JoinSearch
    Engine::Int8 mResult;     // 0 searching, 1 matched, 2 timed out, Err_NotOpen
    Engine::Int32 mType;
    Engine::Int32 mTime;
    Engine::Int32 mRoomIndex;
    Engine::Int32 mHostIndex;
    Engine::Int32 mPlayerNum;
};
static_assert(sizeof(S2CJoinSearch) == 22, "S2CJoinSearch is a 22-byte header");

struct S2CCancelSearch {
    Engine::UInt8 mProtocol;  // S2C_CancelSearch
    Engine::Int8 mResult;
    Engine::Int32 mType;
};
static_assert(sizeof(S2CCancelSearch) == 6, "S2CCancelSearch is 6 bytes");

struct S2CNotifyRoom {
    Engine::UInt8 mProtocol;  // S2C_NotifyRoom
    Engine::Int8 mResult;     // 0 left, 1 joined, 2 dissolved, 3 new host
    Engine::Int32 mType;
    Engine::Int32 mTime;
    Engine::Int32 mIndex;
    char mName[64];  // at most 63 bytes, the last always 0
};
static_assert(sizeof(S2CNotifyRoom) == 78, "S2CNotifyRoom is 78 bytes");

// Followed by mLength payload bytes.
struct C2SSynchronize {
    Engine::UInt8 mProtocol;  // C2S_Synchronize
    Engine::Int32 mType;
    Engine::Int32 mRoomIndex;
    Engine::Int32 mLength;
};
static_assert(sizeof(C2SSynchronize) == 13, "C2SSynchronize is a 13-byte header");

// Followed by mLength payload bytes.
struct S2CSynchronize {
    Engine::UInt8 mProtocol;  // S2C_Synchronize
    Engine::Int32 mType;
    Engine::Int32 mRoomIndex;
    Engine::Int32 mHostIndex;
    Engine::Int32 mLength;
};
static_assert(sizeof(S2CSynchronize) == 17, "S2CSynchronize is a 17-byte header");

struct C2SSwitchHost {
    Engine::UInt8 mProtocol;  // C2S_SwitchHost
    Engine::Int32 mType;
    Engine::Int32 mRoomIndex;
    Engine::Int32 mPlayerIndex;
};
static_assert(sizeof(C2SSwitchHost) == 13, "C2SSwitchHost is 13 bytes");

struct S2CSwitchHost {
    Engine::UInt8 mProtocol;  // S2C_SwitchHost
    Engine::Int32 mType;
    Engine::Int32 mRoomIndex;
    Engine::Int32 mHostIndex;
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CSwitchHost) == 14, "S2CSwitchHost is 14 bytes");

struct C2SEndSyn {
    Engine::UInt8 mProtocol;  // C2S_EndSyn
    Engine::Int32 mRoomIndex;
    Engine::Int32 mType;
    Engine::Int8 mResult;
};
static_assert(sizeof(C2SEndSyn) == 10, "C2SEndSyn is 10 bytes");

struct S2CEndSyn {
    Engine::UInt8 mProtocol;  // S2C_EndSyn
    Engine::Int32 mType;
    Engine::Int8 mResult;
    Engine::Int8 mIsHost;
    char mName[64];  // at most 63 bytes, the last always 0
};
static_assert(sizeof(S2CEndSyn) == 71, "S2CEndSyn is 71 bytes");

struct C2SCreateRoom {
    Engine::UInt8 mProtocol;  // C2S_CreateRoom
};
static_assert(sizeof(C2SCreateRoom) == 1, "C2SCreateRoom is 1 byte");

struct S2CCreateRoom {
    Engine::UInt8 mProtocol;  // S2C_CreateRoom
    Engine::Int8 mResult;
    Engine::Int32 mRoomIndex;
};
static_assert(sizeof(S2CCreateRoom) == 6, "S2CCreateRoom is 6 bytes");

struct C2SGetRoomList {
    Engine::UInt8 mProtocol;  // C2S_GetRoomList
};
static_assert(sizeof(C2SGetRoomList) == 1, "C2SGetRoomList is 1 byte");

// Followed by mNum RoomInfo records.
struct S2CGetRoomList {
    Engine::UInt8 mProtocol;  // S2C_GetRoomList
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CGetRoomList) == 5, "S2CGetRoomList is a 5-byte header");

struct RoomInfo {
    Engine::Int32 mIndex;
    char mName[64];  // the creator's, at most 63 bytes, the last always 0
    Engine::Int8 mMaxPlayerNum;
    Engine::Int8 mCurPlayerNum;
};
static_assert(sizeof(RoomInfo) == 70, "RoomInfo is 70 bytes");

struct C2SJoinRoom {
    Engine::UInt8 mProtocol;  // C2S_JoinRoom
    Engine::Int32 mRoomIndex;
};
static_assert(sizeof(C2SJoinRoom) == 5, "C2SJoinRoom is 5 bytes");

struct S2CJoinRoom {
    Engine::UInt8 mProtocol;  // S2C_JoinRoom
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CJoinRoom) == 2, "S2CJoinRoom is 2 bytes");

struct C2SLeaveRoom {
    Engine::UInt8 mProtocol;  // C2S_LeaveRoom
    Engine::Int32 mRoomIndex;
};
static_assert(sizeof(C2SLeaveRoom) == 5, "C2SLeaveRoom is 5 bytes");

struct S2CLeaveRoom {
    Engine::UInt8 mProtocol;  // S2C_LeaveRoom
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CLeaveRoom) == 2, "S2CLeaveRoom is 2 bytes");

// Only mRoomIndex is read.
struct C2SStartSyn {
    Engine::UInt8 mProtocol;  // C2S_StartSyn
    Engine::Int32 mRoomIndex;
    Engine::Int32 mType;
    Engine::Int8 mResult;
};
static_assert(sizeof(C2SStartSyn) == 10, "C2SStartSyn is 10 bytes");

// Followed by two player parts when the room started.
struct S2CStartSyn {
    Engine::UInt8 mProtocol;  // S2C_StartSyn
    Engine::Int32 mType;
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CStartSyn) == 6, "S2CStartSyn is a 6-byte header");

#pragma pack(pop)
