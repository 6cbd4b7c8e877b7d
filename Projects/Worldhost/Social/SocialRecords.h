#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/SharedRecords.h"

// Records of guilds, mail, chat, friends, gift codes and activities.
// Packed, little-endian, each starting with its one-byte id; variable parts follow a record's
// fixed fields in the order its length fields give. The sizes are part of the wire format.

#pragma pack(push, 1)

// ---- Guilds ----

// Requests of the id byte alone: guild info (84), construct info (86), activity list (87),
// leaving (96).
struct C2SGuildOnly {
    Engine::UInt8 mProtocol;
};
static_assert(sizeof(C2SGuildOnly) == 1, "C2SGuildOnly is 1 byte");

// Paged lists (83, 85, 91); a negative begin counts as 0.
struct C2SGuildPage {
    Engine::UInt8 mProtocol;
    Engine::Int32 mBeginIndex;
};
static_assert(sizeof(C2SGuildPage) == 5, "C2SGuildPage is 5 bytes");

// Requests of one number: reward id (95), build type (99), activity id (88).
struct C2SGuildNumber {
    Engine::UInt8 mProtocol;
    Engine::Int32 mValue;
};
static_assert(sizeof(C2SGuildNumber) == 5, "C2SGuildNumber is 5 bytes");

// Requests of one name: apply (93), withdraw (90), dismiss (97), hand over (98), invite
// (101), find (146).
struct C2SGuildName {
    Engine::UInt8 mProtocol;
    char mName[64];
};
static_assert(sizeof(C2SGuildName) == 65, "C2SGuildName is 65 bytes");

struct C2SCreateGuild {
    Engine::UInt8 mProtocol;  // C2S_CreateGuild
    char mGuildName[64];
    Engine::Int8 mUseGoldMoney;
};
static_assert(sizeof(C2SCreateGuild) == 66, "C2SCreateGuild is 66 bytes");

// Followed by mAnnouncementLength bytes of text.
struct C2SModifyGuildAnnouncement {
    Engine::UInt8 mProtocol;  // C2S_ModifyGuildAnnouncement
    Engine::Int32 mAnnouncementLength;
};
static_assert(sizeof(C2SModifyGuildAnnouncement) == 5, "C2SModifyGuildAnnouncement is 5 bytes");

struct C2SApprovalGuildApplication {
    Engine::UInt8 mProtocol;  // C2S_ApprovalGuildApplication
    char mPlayerName[64];     // empty: every application
    Engine::Int8 mResult;
};
static_assert(sizeof(C2SApprovalGuildApplication) == 66, "C2SApprovalGuildApplication is 66 bytes");

struct C2SReplyInviteJoinGuild {
    Engine::UInt8 mProtocol;  // C2S_ReplyInviteJoinGuild
    Engine::Int8 mResult;
    char mInvitorName[64];
    char mGuildName[64];
};
static_assert(sizeof(C2SReplyInviteJoinGuild) == 130, "C2SReplyInviteJoinGuild is 130 bytes");

// Followed by mActDataLength bytes of action data.
struct C2SDoGuildActivityAction {
    Engine::UInt8 mProtocol;  // C2S_DoGuildActivityAction
    Engine::Int32 mActID;
    Engine::Int32 mActDataLength;
};
static_assert(sizeof(C2SDoGuildActivityAction) == 9, "C2SDoGuildActivityAction is 9 bytes");

// The two-byte answers of the guild requests.
struct S2CGuildResult {
    Engine::UInt8 mProtocol;
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CGuildResult) == 2, "S2CGuildResult is 2 bytes");

// Followed by mNum GuildBriefInfo.
struct S2CGetGuildList {
    Engine::UInt8 mProtocol;  // S2C_GetGuildList
    Engine::Int32 mCreateMoney;
    Engine::Int32 mCreateGoldMoney;
    Engine::Int16 mCreateLevelLimitation;
    Engine::Int32 mBeginIndex;
    Engine::Int32 mMaxNum;
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CGetGuildList) == 23, "S2CGetGuildList is 23 bytes");

struct GuildBriefInfo {
    Engine::Int32 mRank;
    Engine::Int32 mLevel;
    char mGuildName[64];
    char mMasterName[64];
    Engine::Int32 mMemberNum;
    Engine::Int32 mMemberMaxNum;
    Engine::Int8 mApplied;
};
static_assert(sizeof(GuildBriefInfo) == 145, "GuildBriefInfo is 145 bytes");

// Followed by the announcement, then mGuildEventNum GuildEventInfo each with its text.
struct S2CGetGuildInfo {
    Engine::UInt8 mProtocol;  // S2C_GetGuildInfo
    char mGuildName[64];
    char mMasterName[64];
    Engine::Int32 mLevel;
    Engine::Int32 mExperience;
    Engine::Int32 mMaxExperience;
    Engine::Int32 mMemberNum;
    Engine::Int32 mMemberMaxNum;
    Engine::Int32 mGuildMoney;
    Engine::Int8 mCanGetMoney;
    Engine::Int32 mAnnouncementLength;
    Engine::Int32 mGuildEventNum;
    Engine::Int8 mSelfPost;
};
static_assert(sizeof(S2CGetGuildInfo) == 163, "S2CGetGuildInfo is 163 bytes");

struct GuildEventInfo {
    char mName[64];
    Engine::Int16 mLevel;
    Engine::Int16 mVipLevel;
    Engine::Int8 mJob;
    Engine::Int8 mType;
    Engine::Int32 mParams[3];
    Engine::Int32 mDescriptionLength;
};
static_assert(sizeof(GuildEventInfo) == 86, "GuildEventInfo is 86 bytes");

// Header of the member (85) and application (91) lists.
struct S2CGuildPage {
    Engine::UInt8 mProtocol;
    Engine::Int32 mBeginIndex;
    Engine::Int32 mMaxNum;
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CGuildPage) == 13, "S2CGuildPage is 13 bytes");

struct GuildMemberInfo {
    Engine::Int8 mPost;
    Engine::Int16 mLevel;
    Engine::Int8 mJob;
    Engine::Int32 mMeritorious;
    char mPlayerName[64];
    Engine::Int32 mLastLogoutTime;
};
static_assert(sizeof(GuildMemberInfo) == 76, "GuildMemberInfo is 76 bytes");

struct GuildApplicationInfo {
    char mName[64];
    Engine::Int16 mLevel;
    Engine::Int32 mApplyTime;
};
static_assert(sizeof(GuildApplicationInfo) == 70, "GuildApplicationInfo is 70 bytes");

// Followed by mBuildPlayerInfo stBuildGuildInfo.
struct S2CGetGuildConstructInfo {
    Engine::UInt8 mProtocol;  // S2C_GetGuildConstructInfo
    Engine::Int32 mLevel;
    Engine::Int32 mExperience;
    Engine::Int32 mMaxExperience;
    Engine::Int32 mGuildRewardStatus;
    Engine::Int32 mBuildGuildProgress;
    Engine::Int32 mFreeBuildTime;
    Engine::Int32 mGoldBuildTime;
    Engine::Int32 mFreeBuildExp;
    Engine::Int32 mGoldBuildExp;
    Engine::Int32 mGoldConsume;
    Engine::Int32 mBuildPlayerInfo;
};
static_assert(sizeof(S2CGetGuildConstructInfo) == 45, "S2CGetGuildConstructInfo is 45 bytes");

struct stBuildGuildInfo {
    char mplayerName[64];
    Engine::Int32 mgetExp;
    Engine::Int32 mTime;
};
static_assert(sizeof(stBuildGuildInfo) == 72, "stBuildGuildInfo is 72 bytes");

struct S2CApprovalGuildApplication {
    Engine::UInt8 mProtocol;  // S2C_ApprovalGuildApplication
    Engine::Int8 mResult;
    Engine::Int8 mAgree;
    char mName[64];
};
static_assert(sizeof(S2CApprovalGuildApplication) == 67, "S2CApprovalGuildApplication is 67 bytes");

struct S2CGuildNotice {
    Engine::UInt8 mProtocol;  // S2C_GuildNotice
    Engine::Int8 mGuildNoticeType;
    char mName[64];
    char mTargetName[64];
};
static_assert(sizeof(S2CGuildNotice) == 130, "S2CGuildNotice is 130 bytes");

struct S2CFindSingleGuild {
    Engine::UInt8 mProtocol;  // S2C_FindSingleGuild
    char mGuildName[64];
    char mMasterName[64];
    Engine::Int32 mLevel;
    Engine::Int32 mRank;
    Engine::Int32 mMemberNum;
    Engine::Int32 mMemberMaxNum;
};
static_assert(sizeof(S2CFindSingleGuild) == 145, "S2CFindSingleGuild is 145 bytes");

// Activity list (87): followed by mActNum GuildActivityInfo, each followed by its name.
struct S2CGetGuildActivityList {
    Engine::UInt8 mProtocol;
    Engine::Int32 mActNum;
};
static_assert(sizeof(S2CGetGuildActivityList) == 5, "S2CGetGuildActivityList is 5 bytes");

struct GuildActivityInfo {
    Engine::Int32 mActID;
    Engine::Int32 mNameLength;
};
static_assert(sizeof(GuildActivityInfo) == 8, "GuildActivityInfo is 8 bytes");

// Activity info (88) and action result (89): followed by the text.
struct S2CGuildActivityText {
    Engine::UInt8 mProtocol;
    Engine::Int32 mActID;
    Engine::Int32 mTextLength;
};
static_assert(sizeof(S2CGuildActivityText) == 9, "S2CGuildActivityText is 9 bytes");

enum GuildNoticeType : Engine::Int32 {
    GNT_Unknown = 0,
    GNT_JoinGuild = 1,
    GNT_QuitGuild = 2,
    GNT_DismissGuildMember = 3,
    GNT_ChangeGuildMaster = 4,
    GNT_ApprovalGuildApplication = 5,
    GNT_InviteJoinGuild = 6,
    GNT_EditGuildAnnouncement = 7,
    GNT_GuildBuild = 8,
    GNT_ApplyIntoGuild = 9,
};

// The guild records by message.
typedef C2SGuildOnly C2SGetGuildInfo;
typedef C2SGuildOnly C2SGetGuildConstructInfo;
typedef C2SGuildOnly C2SGetGuildActivityList;
typedef C2SGuildOnly C2SQuitGuild;
typedef C2SGuildPage C2SGetGuildList;
typedef C2SGuildPage C2SGetGuildMemberList;
typedef C2SGuildPage C2SGetGuildApplicationList;
typedef C2SGuildNumber C2SGetGuildActivityInfo;
typedef C2SGuildNumber C2SGetGuildReward;
typedef C2SGuildNumber C2SBuildGuild;
typedef C2SGuildName C2SApplyJoinGuild;
typedef C2SGuildName C2SDismissGuildMember;
typedef C2SGuildName C2SChangeGuildMaster;
typedef C2SGuildName C2SInviteJoinGuild;
typedef C2SGuildName C2SFindSingleGuild;
typedef S2CGuildPage S2CGetGuildMemberList;
typedef S2CGuildPage S2CGetGuildApplicationList;
typedef S2CGuildActivityText S2CGetGuildActivityInfo;
typedef S2CGuildActivityText S2CDoGuildActivityAction;

// ---- Social: mail ----

struct S2CNotifyMail {
    Engine::UInt8 mProtocol;  // S2C_NotifyMail
};
static_assert(sizeof(S2CNotifyMail) == 1, "S2CNotifyMail is 1 byte");

// Followed by mNum mails: each a MailInfo, its title and text bytes, mResNum ResBase and
// mItemNum ItemBase.
struct S2CGetMailList {
    Engine::UInt8 mProtocol;  // S2C_GetMailList
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CGetMailList) == 5, "S2CGetMailList is a 5-byte header");

struct MailInfo {
    char mSenderName[64];  // zero-filled, no terminator at 64 bytes
    Engine::UInt32 mUUID;
    Engine::Int32 mReadFlag;
    Engine::Int32 mCreateTime;
    Engine::Int32 mValidTime;
    Engine::Int32 mHeadLength;
    Engine::Int32 mBodyLength;
    Engine::Int32 mResNum;
    Engine::Int32 mItemNum;
};
static_assert(sizeof(MailInfo) == 96, "MailInfo is 96 bytes");

struct C2SRemoveMail {
    Engine::UInt8 mProtocol;  // C2S_RemoveMail
    Engine::UInt32 mMailUUID;
};
static_assert(sizeof(C2SRemoveMail) == 5, "C2SRemoveMail is 5 bytes");

struct S2CRemoveMail {
    Engine::UInt8 mProtocol;  // S2C_RemoveMail
    Engine::Int8 mResult;
    Engine::Int32 mMailUUID;
};
static_assert(sizeof(S2CRemoveMail) == 6, "S2CRemoveMail is 6 bytes");

struct C2SGetRewardByMail {
    Engine::UInt8 mProtocol;  // C2S_GetRewardByMail
    Engine::UInt32 mMailUUID;
};
static_assert(sizeof(C2SGetRewardByMail) == 5, "C2SGetRewardByMail is 5 bytes");

struct S2CGetRewardByMail {
    Engine::UInt8 mProtocol;  // S2C_GetRewardByMail
    Engine::Int8 mResult;
    Engine::Int32 mMailUUID;
};
static_assert(sizeof(S2CGetRewardByMail) == 6, "S2CGetRewardByMail is 6 bytes");

// ---- Social: chat and friends ----

// Followed by mMessageLength text bytes.
struct C2SChat {
    Engine::UInt8 mProtocol;  // C2S_Chat
    Engine::Int8 mChannel;
    Engine::Int16 mMessageLength;
};
static_assert(sizeof(C2SChat) == 4, "C2SChat is a 4-byte header");

// Followed by mMessageLength text bytes.
struct S2CChat {
    Engine::UInt8 mProtocol;  // S2C_Chat
    Engine::Int32 mPlayerIndex;
    Engine::Int32 mPlayerLevel;
    Engine::Int32 mPlayerVipLevel;
    Engine::Int8 mPlayerIcon;
    Engine::Int8 mType;
    Engine::Int8 mChannel;
    char mName[64];  // zero-filled, no terminator at 64 bytes
    Engine::Int8 mGuildRank;
    Engine::Int16 mMessageLength;
};
static_assert(sizeof(S2CChat) == 83, "S2CChat is an 83-byte header");

// Followed by mFriendNum PlayerFriendInfo, mRequestNum FriendRequest and mRecommendNum
// PlayerFriendInfo.
struct S2CGetFriendList {
    Engine::UInt8 mProtocol;  // S2C_GetFriendList
    Engine::Int32 mMaxFriendNum;
    Engine::Int32 mOnlineFriendNum;
    Engine::Int32 mFriendNum;
    Engine::Int32 mRequestNum;
    Engine::Int32 mRecommendNum;
};
static_assert(sizeof(S2CGetFriendList) == 21, "S2CGetFriendList is a 21-byte header");

struct PlayerFriendInfo {
    Engine::Int32 mIndex;
    Engine::Int8 mIsOnline;
    char mUUID[64];
    char mName[64];
    char mGuildName[64];
    Engine::Int8 mIcon;
    Engine::Int16 mLevel;
    Engine::Int16 mVipLevel;
    Engine::Int32 mBattlePoint;
    Engine::Int8 isSendVevilality;
};
static_assert(sizeof(PlayerFriendInfo) == 207, "PlayerFriendInfo is 207 bytes");

struct FriendRequest {
    char mName[64];
    Engine::Int32 mTime;
    Engine::Int16 mLevel;
};
static_assert(sizeof(FriendRequest) == 70, "FriendRequest is 70 bytes");

struct C2SAddFriend {
    Engine::UInt8 mProtocol;  // C2S_AddFriend
    char mName[64];
};
static_assert(sizeof(C2SAddFriend) == 65, "C2SAddFriend is 65 bytes");

struct S2CAddFriend {
    Engine::UInt8 mProtocol;  // S2C_AddFriend
    Engine::Int8 mResult;
    char mName[64];
};
static_assert(sizeof(S2CAddFriend) == 66, "S2CAddFriend is 66 bytes");

struct C2SAgreeFriend {
    Engine::UInt8 mProtocol;  // C2S_AgreeFriend
    Engine::Int8 mAgree;
    char mName[64];
};
static_assert(sizeof(C2SAgreeFriend) == 66, "C2SAgreeFriend is 66 bytes");

struct S2CAgreeFriend {
    Engine::UInt8 mProtocol;  // S2C_AgreeFriend
    Engine::Int8 mResult;
    Engine::Int8 mAgree;
    char mName[64];
};
static_assert(sizeof(S2CAgreeFriend) == 67, "S2CAgreeFriend is 67 bytes");

struct C2SRemoveFriend {
    Engine::UInt8 mProtocol;  // C2S_RemoveFriend
    char mName[64];
};
static_assert(sizeof(C2SRemoveFriend) == 65, "C2SRemoveFriend is 65 bytes");

struct S2CRemoveFriend {
    Engine::UInt8 mProtocol;  // S2C_RemoveFriend
    Engine::Int8 mResult;
    char mName[64];
};
static_assert(sizeof(S2CRemoveFriend) == 66, "S2CRemoveFriend is 66 bytes");

// ---- Social: gift codes ----

// Followed by mActiveKeyLength code bytes.
struct C2SUseActiveKey {
    Engine::UInt8 mProtocol;  // C2S_UseActiveKey
    Engine::Int32 mActiveKeyLength;
};
static_assert(sizeof(C2SUseActiveKey) == 5, "C2SUseActiveKey is a 5-byte header");

struct S2CUseActiveKey {
    Engine::UInt8 mProtocol;  // S2C_UseActiveKey
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CUseActiveKey) == 2, "S2CUseActiveKey is 2 bytes");

struct S2CActiveKeyStatus {
    Engine::UInt8 mProtocol;  // S2C_ActiveKeyStatus
    Engine::Int8 mStatus;
};
static_assert(sizeof(S2CActiveKeyStatus) == 2, "S2CActiveKeyStatus is 2 bytes");

// ---- Social: activities ----

// The list (107) is asked for with the id byte alone; the information (108) with the id.
struct C2SGetActivityList {
    Engine::UInt8 mProtocol;  // C2S_GetActivityList
};
static_assert(sizeof(C2SGetActivityList) == 1, "C2SGetActivityList is 1 byte");

struct C2SGetActivityInfo {
    Engine::UInt8 mProtocol;  // C2S_GetActivityInfo
    Engine::Int32 mActID;
};
static_assert(sizeof(C2SGetActivityInfo) == 5, "C2SGetActivityInfo is 5 bytes");

// Followed by mActDataLength bytes of action data.
struct C2SDoActivityAction {
    Engine::UInt8 mProtocol;  // C2S_DoActivityAction
    Engine::Int32 mActID;
    Engine::Int32 mActDataLength;
};
static_assert(sizeof(C2SDoActivityAction) == 9, "C2SDoActivityAction is 9 bytes");

// Followed by mActNum ActivityInfo, each followed by the activity's name.
struct S2CGetActivityList {
    Engine::UInt8 mProtocol;  // S2C_GetActivityList
    Engine::Int32 mActNum;
};
static_assert(sizeof(S2CGetActivityList) == 5, "S2CGetActivityList is 5 bytes");

struct ActivityInfo {
    Engine::Int32 mActID;
    Engine::Int32 mBeginTime;
    Engine::Int32 mEndTime;
    Engine::Int32 mNameLength;
};
static_assert(sizeof(ActivityInfo) == 16, "ActivityInfo is 16 bytes");

// Information (108) and an action's result (109): followed by the text.
struct S2CActivityText {
    Engine::UInt8 mProtocol;
    Engine::Int32 mActID;
    Engine::Int32 mTextLength;
};
static_assert(sizeof(S2CActivityText) == 9, "S2CActivityText is 9 bytes");
typedef S2CActivityText S2CGetActivityInfo;
typedef S2CActivityText S2CDoActivityAction;

#pragma pack(pop)
