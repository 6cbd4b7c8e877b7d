#pragma once

#include "Engine/Types.h"
#include "PyProxy.h"

class GuildMemberProxy;

// One member of a guild. The constructor makes its twin (class "GuildMember" of script module
// "guildmember"), the destructor releases it. Main thread only (or under the script lock).
class GuildMember : public Engine::PyBase<GuildMember, GuildMemberProxy> {
public:
    static const Engine::Int32 kTextSize = 64;

    enum MemberPost : Engine::Int32 {
        MP_Normal = 1,
        MP_SubElder = 2,
        MP_Elder = 3,
        MP_Deputy = 4,
        MP_Master = 5,
    };

    enum Permissions : Engine::Int32 {
        P_DismissGuildMember = 1,
        P_SetAnnouncement = 2,
        P_StockTree = 4,
        P_AttendGuildFight = 8,
        P_ApprovalRequest = 16,
        P_Invite = 32,
        P_TransferMaster = 64,
        P_Quit = 128,
        P_ApplicantsGuildFight = 256,
    };
    // The rights of each post.
    static constexpr Engine::Int32 Permission_Normal = 140;
    static constexpr Engine::Int32 Permission_SubElder = 188;
    static constexpr Engine::Int32 Permission_Elder = 444;
    static constexpr Engine::Int32 Permission_Deputy = 447;
    static constexpr Engine::Int32 Permission_Master = 383;
    static constexpr Engine::Int32 kValueMax = 2000000000;

    // A twin that cannot be made is logged; the member then has none (None to scripts).
    GuildMember();
    ~GuildMember() override;

    const char* getName() const { return mName; }
    void setName(const char* name);
    const char* getGuildName() const { return mGuildName; }
    void setGuildName(const char* name);

    Engine::Int32 getLevel() const { return mLevel; }
    void setLevel(Engine::Int32 level) { mLevel = level; }
    // Calendar time (seconds) of the member's last logout.
    Engine::Int32 getLogoutTime() const { return mLogoutTime; }
    void setLogoutTime(Engine::Int32 time) { mLogoutTime = time; }
    // The whole build-reward bit set.
    Engine::Int32 getGotReward() const { return mGotReward; }
    void setGotReward(Engine::Int32 bits) { mGotReward = bits; }
    // 2 and higher: an officer.
    Engine::Int32 getPost() const { return mPost; }
    void setPost(Engine::Int32 post) { mPost = post; }
    Engine::Int32 getMeritorious() const { return mMeritorious; }
    void setMeritorious(Engine::Int32 meritorious) { mMeritorious = meritorious; }
    Engine::Int32 getVipLevel() const { return mVipLevel; }
    void setVipLevel(Engine::Int32 vipLevel) { mVipLevel = vipLevel; }
    Engine::Int32 getIcon() const { return mIcon; }
    void setIcon(Engine::Int32 icon) { mIcon = icon; }
    Engine::Int32 getTotalMeritorious() const { return mTotalMeritorious; }
    void setTotalMeritorious(Engine::Int32 meritorious) { mTotalMeritorious = meritorious; }
    // Calendar time (seconds) the member joined.
    Engine::Int32 getJoinTime() const { return mJoinTime; }
    void setJoinTime(Engine::Int32 time) { mJoinTime = time; }
    // Calendar time (seconds) of the last build reward.
    Engine::Int32 getGotRewardTime() const { return mGotRewardTime; }
    void setGotRewardTime(Engine::Int32 time) { mGotRewardTime = time; }

    // Adds n to the merit and, for n >= 0, to the total merit; both stay in 0..2,000,000,000.
    void addMeritorious(Engine::Int32 n);
    // True for n outside 1..3 or reward bits of 15 and more; else bit n.
    bool isGotReward(Engine::Int32 n) const;
    // Sets bit n; a result above 13 becomes 14.
    void changeRewardStatus(Engine::Int32 n);
    // Whether the post's rights hold any bit of permission (false for a post outside 0..5).
    bool isHasPermission(Engine::Int32 permission) const;

    // Queue the member row or its delete; false without the game database or when the
    // request cannot be queued.
    bool saveToDB();
    bool deleteFromDB();

    // The save and load steps of the twin state (see Role).
    [[nodiscard]] bool save(char* buffer, Engine::Int32& length, Engine::Int32 capacity);
    [[nodiscard]] bool load(const char* data, Engine::Int32 length);

private:
    char mName[kTextSize];
    char mGuildName[kTextSize];
    Engine::Int32 mLevel = 0;
    Engine::Int32 mLogoutTime = 0;
    Engine::Int32 mGotReward = 0;
    Engine::Int32 mPost = 0;
    Engine::Int32 mMeritorious = 0;
    Engine::Int32 mVipLevel = 0;
    Engine::Int32 mIcon = 0;
    Engine::Int32 mTotalMeritorious = 0;
    Engine::Int32 mJoinTime = 0;
    Engine::Int32 mGotRewardTime = 0;
};
