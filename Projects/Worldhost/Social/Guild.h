#pragma once

#include <map>
#include <string>

#include "Engine/Types.h"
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

    // Writes the guild row; queues the save of the guild and everything it holds. The
    // statements come with the persistence feature.
    void saveToDB();
    void saveAllToDB();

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
};
