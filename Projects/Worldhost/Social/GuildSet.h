#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Social/Guild.h"

// The guild registry: a fixed pool of guilds sized at start-up, and the guilds by name.
// Main thread only (or under the world lock).
class GuildSet {
public:
    GuildSet();
    ~GuildSet();
    GuildSet(const GuildSet&) = delete;
    GuildSet& operator=(const GuildSet&) = delete;

    static GuildSet* getInstance();

    // Makes maxGuild free guild slots; false when maxGuild is below 1.
    [[nodiscard]] bool initData(Engine::Int32 maxGuild);
    // Frees the pool; no guild remains.
    void clearData();
    // Whether every slot holds a guild.
    bool isMaxNum() const;
    // Reads [Game] GuildApplicationExpireTime (seconds).
    void loadConfig(Engine::ConfigFile& cfg);
    Engine::Int32 getApplicationExpireTime() const { return mApplicationExpireTime; }

    // Takes a free slot for a new guild of that name with its twin; -1 for an empty or used
    // name, a full pool or a twin that cannot be made.
    Engine::Int32 addGuild(const char* guildName);
    // Forgets the guild's name, clears it (members and twin released) and frees the slot.
    void removeGuild(Engine::Int32 slot);

    // Null when no guild has that name.
    Guild* getGuildByName(const char* name);
    // Null for a free slot or a slot outside the pool.
    Guild* getGuild(Engine::Int32 slot);
    // Guild name to guild slot.
    const std::map<std::string, Engine::Int32>& getAllGuilds() const { return mGuilds; }
    // The ranking of the last recalRank, first guild first (slots; a slot may have been
    // freed since).
    const std::vector<Engine::Int32>& getAllGuildsOrderByRank() const { return mGuildsByRank; }
    // Appends every live slot.
    void getAllGuildsIndex(std::vector<Engine::Int32>& slots) const;
    // A guild whose master is no member gets the head of its post order as master.
    void checkMasterExists();
    // Rebuilds every guild's member map and the name map from the records' names.
    void recalIndex();

    // Members of the guild in that slot (0 for a free slot).
    Engine::Int32 getMemberCount(Engine::Int32 slot);
    // Queues the save of the guild in that slot with everything it holds.
    void saveGuildAllToDB(Engine::Int32 slot);

    void setLoading(bool loading) { mLoading = loading; }
    bool isLoading() const { return mLoading; }

    // Recompute every guild's posts; rank the guilds by level, then experience.
    void recalPost();
    void recalRank();
    // Drops join applications older than the expiry time (with their rows and index entries).
    void recalApplication();

    static constexpr Engine::Int32 kDefaultApplicationExpireTime = 10800;

private:
    static GuildSet* mInstance;

    std::vector<std::unique_ptr<Guild>> mPool;
    std::map<std::string, Engine::Int32> mGuilds;
    std::vector<Engine::Int32> mGuildsByRank;
    Engine::Int32 mApplicationExpireTime;
    bool mLoading;
};
