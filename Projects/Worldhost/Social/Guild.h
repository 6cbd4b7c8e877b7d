#pragma once

#include <list>
#include <map>
#include <string>

#include "Engine/Types.h"
#include "Projects/Worldhost/Social/GuildRecords.h"
#include "PyProxy.h"

class GuildMember;
class GuildProxy;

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
    // The guild keeps this many events; older ones are dropped with their rows.
    static constexpr size_t kMaxEvents = 30;
    static constexpr Engine::Int32 kAnnouncementSize = 512;

    // Load the guild level table and the guild build limits; false after "Load %s failed.".
    [[nodiscard]] static bool loadLevelInfo(const char* path);
    [[nodiscard]] static bool loadBuildGuildLimit(const char* path);

    // Resets the guild, releases its members and its twin.
    void clear();

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    const char* getName() const { return mName; }
    // Keeps at most 63 bytes, cut at a character boundary.
    void setName(const char* name);

    Engine::Int32 getLevel() const { return mLevel; }
    void setLevel(Engine::Int32 level) { mLevel = level; }
    // Calendar time (seconds) of the guild's last activity.
    Engine::Int32 getGuildActiveTime() const { return mActiveTime; }
    void setGuildActiveTime(Engine::Int32 time) { mActiveTime = time; }

    // The member of that name, null when he is not one.
    GuildMember* getMember(const char* name);
    const MemberMap& getAllMembers() const { return mMembers; }
    Engine::Int32 getAllMembersNum() const { return static_cast<Engine::Int32>(mMembers.size()); }

    const char* getMasterName() const { return mMasterName; }
    void setMasterName(const char* name);
    const char* getAnnouncement() const { return mAnnouncement; }
    void setAnnouncement(const char* text);
    Engine::Int32 getExperience() const { return mExperience; }
    void setExperience(Engine::Int32 experience) { mExperience = experience; }
    Engine::Int32 getGuildMoney() const { return mGuildMoney; }
    void setGuildMoney(Engine::Int32 money) { mGuildMoney = money; }
    Engine::Int32 getBattle() const { return mBattle; }
    void setBattle(Engine::Int32 battle) { mBattle = battle; }
    Engine::Int32 getBattleAuc() const { return mBattleAuc; }
    void setBattleAuc(Engine::Int32 battleAuc) { mBattleAuc = battleAuc; }

    // Takes the member over; false (the caller keeps it) for none or a name already a member.
    bool addMember(GuildMember* member);
    // Appends the event (queuing its row with needSave), then drops the oldest events with
    // their rows while more than kMaxEvents are held.
    bool addEvent(const Event& event, bool needSave);
    const EventList& getAllEvents() const { return mEvents; }
    // False when the applicant already applied; otherwise records it (queuing its row with
    // needSave).
    bool addApplication(const Application& application, bool needSave);
    // Removes the applicant's application and its row; false when there is none.
    bool removeApplication(const char* name);
    const ApplicationMap& getAllApplications() const { return mApplications; }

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

    Engine::Int32 mIndex;
    char mName[kTextSize];
    Engine::Int32 mLevel;
    Engine::Int32 mActiveTime;
    MemberMap mMembers;
    char mMasterName[kTextSize];
    char mAnnouncement[kAnnouncementSize];
    Engine::Int32 mExperience;
    Engine::Int32 mGuildMoney;
    Engine::Int32 mBattle;
    Engine::Int32 mBattleAuc;
    EventList mEvents;
    ApplicationMap mApplications;
};
