#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Worldhost/Social/GuildRecords.h"
#include "PyProxy.h"

class GuildMember;
class GuildProxy;
class Player;

// A guild in the guild registry. Its twin is an object of class "Guild" of script module
// "guild", made when the registry takes the slot. Main thread only (or under the script
// lock).
class Guild : public Engine::PyBase<Guild, GuildProxy> {
public:
    static const Engine::Int32 kTextSize = 64;

    Guild();
    ~Guild() override;

    // Members by name, owned by the guild.
    typedef std::map<std::string, GuildMember*> MemberMap;

    typedef GuildEvent Event;
    typedef GuildApplication Application;
    typedef std::map<std::string, Application> ApplicationMap;
    typedef std::list<Event> EventList;

    enum EventType : Engine::Int32 {
        ET_Unknown = 0,
        ET_GotDestinyQuality3 = 1,
        ET_ArenaRankUpgrade = 2,
        ET_BossFightLucky = 3,
        ET_BossFightRank = 4,
        ET_PostUpgrade = 5,
        ET_Donate = 6,
        ET_GuildLevelUpgrade = 7,
        ET_JoinGuild = 8,
        ET_QuitGuild = 9,
        ET_DismissFromGuild = 10,
        ET_ModifyAnnouncement = 11,
        ET_ChangeMaster = 12,
        ET_MemberTalk = 13,
        ET_CreateGuild = 14,
    };

    // One row of the level table; row k serves level k + 1.
    struct LevelInfo {
        Engine::Int32 mNowGuildLevel = 0;
        Engine::Int32 mMaxExperience = 0;
        Engine::Int32 mMaxMemberNum = 0;
    };

    // One recent guild build (memory only).
    struct BuildGuildInfo {
        char playername[kTextSize] = {};
        Engine::Int32 buildexp = 0;
        Engine::Int32 buildtime = 0;
    };
    typedef std::list<BuildGuildInfo> BuildGuildList;

    // The guild keeps this many events; older ones are dropped with their rows.
    static constexpr size_t kMaxEvents = 30;
    // ... and this many build records.
    static constexpr size_t kMaxBuildRecords = 11;
    static constexpr Engine::Int32 kAnnouncementSize = 1024;
    static constexpr Engine::Int32 kValueMax = 2000000000;
    // A master whose last logout is older than this hands the post over (seconds).
    static constexpr Engine::Int32 kMasterAbsentTime = 604800;

    // Load the guild level table and the guild build limits; false after "Load %s failed.".
    [[nodiscard]] static bool loadLevelInfo(const char* path);
    [[nodiscard]] static bool loadBuildGuildLimit(const char* path);
    // Whether a path exists.
    static bool isConfigReady(const char* path);
    // Empties the level table.
    static void clearInfo();
    // The level table's row for level (level - 1); -1 below 1 or past the last row.
    static Engine::Int32 getMaxExperience(Engine::Int32 level);
    static Engine::Int32 getMaxMemberNum(Engine::Int32 level);
    // The free (1) or paid (2) build's values; 0 for any other type.
    static Engine::Int32 getMaxBuildTime(Engine::Int32 type);
    static Engine::Int32 getBuildExp(Engine::Int32 type);
    // Gold-money price of a paid build.
    static Engine::Int32 getBuildConsume() { return mGoldBuildConsume; }
    static const std::vector<LevelInfo>& getLevelInfo() { return mLevelInfo; }
    // A new member record for the player (post normal, joined now); null without a player.
    static GuildMember* buildMember(Player* player, const char* guildName);

    // Resets the guild, releases its members and its twin.
    void clear();

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    const char* getName() const { return mName; }
    // Keeps at most 63 bytes, cut at a character boundary.
    void setName(const char* name);
    Engine::Int32 getRank() const { return mRank; }
    void setRank(Engine::Int32 rank) { mRank = rank; }

    Engine::Int32 getLevel() const { return mLevel; }
    void setLevel(Engine::Int32 level) { mLevel = level; }
    // Calendar time (seconds) of the guild's last activity.
    Engine::Int32 getGuildActiveTime() const { return mActiveTime; }
    void setGuildActiveTime(Engine::Int32 time) { mActiveTime = time; }

    // The member of that name, null when he is not one.
    GuildMember* getMember(const char* name);
    const MemberMap& getAllMembers() const { return mMembers; }
    Engine::Int32 getAllMembersNum() const { return static_cast<Engine::Int32>(mMembers.size()); }
    // The post order of the last updatePost: the master first, then by merit.
    const std::vector<GuildMember*>& getAllMembersByRank() const { return mMembersByRank; }
    // The member limit of the guild's level; -1 when the level has no row.
    Engine::Int32 getMaxMembersNum() const { return getMaxMemberNum(mLevel); }

    const char* getMasterName() const { return mMasterName; }
    void setMasterName(const char* name);
    const char* getAnnouncement() const { return mAnnouncement; }
    // Keeps at most 1023 bytes, cut at a character boundary.
    void setAnnouncement(const char* text);
    Engine::Int32 getExperience() const { return mExperience; }
    void setExperience(Engine::Int32 experience);
    // Adds experience, rising levels while the table allows (see the level table).
    void addExperience(Engine::Int32 experience);
    Engine::Int32 getGuildMoney() const { return mGuildMoney; }
    // A negative value stores 0.
    void setGuildMoney(Engine::Int32 money) { mGuildMoney = money < 0 ? 0 : money; }
    // Adds only when the sum stays at least 1; false otherwise (the money unchanged).
    bool addGuildMoney(Engine::Int32 money);
    Engine::Int32 getBattle() const { return mBattle; }
    void setBattle(Engine::Int32 battle);
    void addBattle(Engine::Int32 battle);
    Engine::Int32 getBattleAuc() const { return mBattleAuc; }
    void setBattleAuc(Engine::Int32 battleAuc);
    void addBattleAuc(Engine::Int32 battleAuc);
    Engine::Int32 getBuildGuildProgress() const { return mBuildGuildProgress; }
    void addBuildGuildProgress(Engine::Int32 progress) { mBuildGuildProgress += progress; }
    void resetBuildGuildProgress() { mBuildGuildProgress = 0; }
    // Sum of every member's total merit.
    Engine::Int64 calcTotalMemberMeritorious() const;

    // Takes the member over; false (the caller keeps it) for none or a name already a member.
    bool addMember(GuildMember* member);
    // Deletes the member's row and frees him; false when there is no such member.
    bool removeMember(const char* name);
    // Rebuilds the member map keyed by each record's current name.
    void recalMemberIndex();
    // Recomputes the posts (and hands over the post of an absent master).
    void updatePost();

    // Appends the event (queuing its row with needSave), then drops the oldest events with
    // their rows while more than kMaxEvents are held.
    bool addEvent(const Event& event, bool needSave);
    const EventList& getAllEvents() const { return mEvents; }
    Engine::Int32 getAllEventsNum() const { return static_cast<Engine::Int32>(mEvents.size()); }
    // False when the applicant already applied; otherwise records it (queuing its row with
    // needSave).
    bool addApplication(const Application& application, bool needSave);
    // Removes the applicant's application and its row; false when there is none.
    bool removeApplication(const char* name);
    const ApplicationMap& getAllApplications() const { return mApplications; }
    Engine::Int32 getApplicationsNum() const {
        return static_cast<Engine::Int32>(mApplications.size());
    }
    const Application* getApplication(const char* name) const;

    // Appends a build record (name cut to 63 bytes, now), keeping the newest 11.
    void setBuildGuildInfo(const char* playerName, Engine::Int32 exp);
    const BuildGuildList& getBuildGuildInfo() const { return mBuildGuildRecord; }

    // Queue the guild row, the guild with everything it holds, or the guild's delete; false
    // without the game database or when the request cannot be queued.
    bool saveToDB();
    bool saveAllToDB();
    bool deleteFromDB();

    // The save and load steps of the twin state (see Role).
    [[nodiscard]] bool save(char* buffer, Engine::Int32& length, Engine::Int32 capacity);
    [[nodiscard]] bool load(const char* data, Engine::Int32 length);

private:
    void releaseMembers();
    // Whether the member's player is on line: he counts as present for the hand-over.
    static bool isOnline(const GuildMember* member);
    void handOverAbsentMaster(Engine::Int32 now);

    static std::vector<LevelInfo> mLevelInfo;
    static Engine::Int32 mFreeBuildTime;
    static Engine::Int32 mFreeBuildExp;
    static Engine::Int32 mGoldBuildTime;
    static Engine::Int32 mGoldBuildExp;
    static Engine::Int32 mGoldBuildConsume;

    Engine::Int32 mIndex;
    char mName[kTextSize];
    Engine::Int32 mRank;
    Engine::Int32 mLevel;
    Engine::Int32 mActiveTime;
    MemberMap mMembers;
    std::vector<GuildMember*> mMembersByRank;
    char mMasterName[kTextSize];
    char mAnnouncement[kAnnouncementSize];
    Engine::Int32 mExperience;
    Engine::Int32 mGuildMoney;
    Engine::Int32 mBattle;
    Engine::Int32 mBattleAuc;
    Engine::Int32 mBuildGuildProgress;
    EventList mEvents;
    ApplicationMap mApplications;
    BuildGuildList mBuildGuildRecord;
};
