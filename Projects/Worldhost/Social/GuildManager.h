#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

class Guild;
class Player;

// Guild rules: creating, joining, leaving, posts, builds and build rewards, the daily clean-up,
// and the index of pending applications by player. Each rule answers an Error code. Main
// thread only.
class GuildManager {
public:
    enum BuildGuildType : Engine::Int32 {
        BGT_Unknow = 0,
        BGT_FreeBuild = 1,
        BGT_GoldBuild = 2,
    };

    // One row of the build-reward table.
    struct stBuildGuildReward {
        Engine::Int32 miBuildProgess = 0;
        Engine::Int32 miGuildContribute = 0;
        // "a,b" resource or "a,b,c" item entries.
        std::vector<std::string> mvecRewardInfo;
    };

    GuildManager();
    ~GuildManager();
    GuildManager(const GuildManager&) = delete;
    GuildManager& operator=(const GuildManager&) = delete;

    // The component while it exists, else null.
    static GuildManager* getInstance();

    // Loads "buildguildreward.txt" from dir.
    [[nodiscard]] bool loadConfig(const char* dir);
    void setMoneyLimitation(Engine::Int32 value) { mMoneyLimitation = value; }
    void setGoldMoneyLimitation(Engine::Int32 value) { mGoldMoneyLimitation = value; }
    void setLevelLimitation(Engine::Int32 value) { mLevelLimitation = value; }
    void setApplicationMaxNum(Engine::Int32 value) { mApplicationMaxNum = value; }
    void setGuildApplicationMaxNum(Engine::Int32 value) { mGuildApplicationMaxNum = value; }
    Engine::Int32 getMoneyLimitation() const { return mMoneyLimitation; }
    Engine::Int32 getGoldMoneyLimitation() const { return mGoldMoneyLimitation; }
    Engine::Int32 getLevelLimitation() const { return mLevelLimitation; }
    Engine::Int32 getApplicationMaxNum() const { return mApplicationMaxNum; }
    Engine::Int32 getGuildApplicationMaxNum() const { return mGuildApplicationMaxNum; }
    const stBuildGuildReward* getBuildGuildReward(Engine::Int32 rewardId) const;

    // The rules.
    Engine::Int32 createGuild(Player* player, const char* name, bool useGoldMoney);
    Engine::Int32 applyJoinGuild(Player* player, const char* guildName);
    Engine::Int32 cancelApplyJoinGuild(Player* player, const char* guildName);
    Engine::Int32 approvalGuildApplication(Player* officer, Player* applicant, bool agree);
    // The inviter must be a member with the right to invite; the invitation is recorded for
    // the invited player until it is answered or lapses.
    Engine::Int32 inviteJoinGuild(Player* inviter, Player* invited);
    // Accepts only a pending invitation to that guild (consumed); a refusal answers -1.
    Engine::Int32 replyInviteJoinGuild(Player* player, const char* inviterName,
                                       const char* guildName, bool accept);
    Engine::Int32 modifyAnnouncement(Player* player, const char* text);
    Engine::Int32 quitGuild(Player* player);
    Engine::Int32 dismissGuildMember(Player* officer, Player* target);
    Engine::Int32 changeGuildMaster(Player* master, Player* target);
    Engine::Int32 buildGuild(Player* player, Engine::Int32 type);
    Engine::Int32 getBuildGuildReward(Player* player, Engine::Int32 rewardId);
    // The daily clean-up: -1 without the guild set, else 1.
    Engine::Int32 destroyGuild();
    // 1 when acceptable, 0 when longer than 23 bytes, 15 when refused.
    Engine::Int32 checkGuildName(const char* name);

    // The acting player's own checks on his guild: the guild (null when missing), and 1, or
    // 12 (no guild, not a member) or 22 (the post lacks permission).
    Engine::Int32 checkOfficer(Player* player, Engine::Int32 permission, Guild** guild);

    // The player is an officer of a guild with pending applications.
    bool hasApplication(Player* player);
    // The member still has free guild builds today.
    bool isCanBuidGuild(Player* player);
    // Notes that the player applied to the guild; false when already noted or the player's
    // list has reached the application maximum.
    bool addGuildApplication(const char* playerName, const char* guildName);
    // Withdraws every application of the player (rows too); false without an entry.
    bool clearGuildApplication(const char* playerName);
    // Withdraws the player's application to one guild; false without an entry.
    bool clearGuildApplication(const char* playerName, const char* guildName);
    bool hasAppliedGuild(const char* playerName, const char* guildName) const;
    // Drops the guild from every player's list.
    void clearAllGuildApplication(const char* guildName);
    // The guilds the player applied to, oldest first (empty when none).
    std::vector<std::string> getGuildApplications(const char* playerName) const;
    static constexpr const char* kBuildRewardFile = "buildguildreward.txt";
    // Inactivity after which the daily clean-up dissolves a guild (seconds).
    static constexpr Engine::Int32 kDestroyTime = 864000;

private:
    struct Invitation {
        std::string mGuildName;
        Engine::Int32 mTime = 0;
    };

    // The player's guild when he is a member of it, else null.
    Guild* memberGuild(Player* player);
    // Ends a guild: its row, the ranking, its slot.
    void dissolve(Guild* guild);

    static GuildManager* mInstance;

    Engine::ConsoleLogger mLogger;
    Engine::Int32 mMoneyLimitation = 0;
    Engine::Int32 mGoldMoneyLimitation = 0;
    Engine::Int32 mLevelLimitation = 0;
    Engine::Int32 mApplicationMaxNum = 0;
    Engine::Int32 mGuildApplicationMaxNum = 0;
    // player name -> guilds applied to
    std::map<std::string, std::vector<std::string>> mApplications;
    std::map<Engine::Int32, std::unique_ptr<stBuildGuildReward>> mBuildGuildReward;
    // invited player name -> the pending invitation
    std::map<std::string, Invitation> mInvitations;
};
