#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Character/Player.h"

// The fixed pool of players, sized once at start-up; slots are reused, never moved.
// Reachable through getInstance() while it exists. Main thread only (or under the script
// lock: taking and freeing slots creates and releases twins).
class PlayerSet {
public:
    PlayerSet();
    ~PlayerSet();
    PlayerSet(const PlayerSet&) = delete;
    PlayerSet& operator=(const PlayerSet&) = delete;

    static PlayerSet* getInstance();

    // Builds maxPlayers free slots.
    [[nodiscard]] bool initPlayers(Engine::Int32 maxPlayers);
    // Releases every player with what it owns.
    void clearPlayers();

    // Takes a slot for a player with that UUID, account and name, gives it its name hash and
    // its twin; -1 when the UUID, the name or the account's player for that creation server
    // is already in memory, the pool is full or the twin cannot be made (the script error is
    // printed and the slot given back). Without a running interpreter it has no twin.
    Engine::Int32 addBlankPlayer(Engine::Int32 serverID, const char* uuid, const char* account,
                                 const char* name);
    // Creates a new character: a fresh UUID, the starting vitality, vigor and energy, the
    // first InitBagSize bag slots unlocked, and its first two roles (jobs 2 then 1, the job-1
    // role current) with their starting equipment. -1 when no slot is free or neither role
    // can be made (the player is released again).
    Engine::Int32 addPlayer(Engine::Int32 serverID, const char* account, const char* name);
    // Takes the player off every map, releases him with the roles, pets and items he owns,
    // frees the slot and releases his twin; a free or unknown slot is ignored. The UUID <->
    // name entries stay.
    void removePlayer(Engine::Int32 index);
    void removePlayerByUUID(const char* uuid);
    void removePlayerByName(const char* name);
    void removePlayerByAccount(const char* account, Engine::Int32 serverID);

    // A role of template job * 1000 + the player's level, attached with its job's starting
    // equipment and saved; -1 on failure (a role that cannot be attached is released).
    Engine::Int32 createRoleToPlayer(Engine::Int32 playerIndex, Engine::Int32 job);
    // A pet of template job * 1000 + 1, attached and saved; -1 on failure (a pet that cannot
    // be attached is released).
    Engine::Int32 createPetToPlayer(Engine::Int32 playerIndex, Engine::Int32 job);

    Player* getPlayer(Engine::Int32 index) const;
    Player* getPlayerByUUID(const char* uuid) const;
    Player* getPlayerByName(const char* name) const;
    Player* getPlayerByAccount(const char* account, Engine::Int32 serverID) const;
    const std::map<std::string, Engine::Int32>& getAllPlayersByUUID() const { return mByUUID; }
    const std::map<std::string, Engine::Int32>& getAllPlayersByName() const { return mByName; }
    const std::map<std::string, std::map<Engine::Int32, Engine::Int32>>& getAllPlayersByAccount()
        const {
        return mByAccount;
    }
    // Every player added since start-up, also those gone off line; null when never seen.
    const char* getNameByUUID(const char* uuid) const;
    const char* getUUIDByName(const char* name) const;

    // Values a new character starts with ([Game] of the configuration, set at start-up).
    void setInitVitality(Engine::Int32 value) { mInitVitality = value; }
    Engine::Int32 getInitVitality() const { return mInitVitality; }
    void setInitVigor(Engine::Int32 value) { mInitVigor = value; }
    Engine::Int32 getInitVigor() const { return mInitVigor; }
    void setInitEnergy(Engine::Int32 value) { mInitEnergy = value; }
    Engine::Int32 getInitEnergy() const { return mInitEnergy; }
    void setInitBagSize(Engine::Int32 value) { mInitBagSize = value; }
    Engine::Int32 getInitBagSize() const { return mInitBagSize; }

    // The name hash: picks the database worker of every statement about the player and what
    // it owns, so that they run in order.
    static Engine::UInt32 hash(const char* name);
    Engine::Int32 getUsed() const { return static_cast<Engine::Int32>(mByUUID.size()); }
    Engine::Int32 getTotal() const { return static_cast<Engine::Int32>(mPlayers.size()); }


private:
    Engine::ConsoleLogger mLogger;
    std::vector<std::unique_ptr<Player>> mPlayers;
    std::vector<bool> mUsed;
    std::vector<Engine::Int32> mFree;  // free slots, the next one last
    std::map<std::string, Engine::Int32> mByUUID;
    std::map<std::string, Engine::Int32> mByName;
    // account -> creation server id -> slot
    std::map<std::string, std::map<Engine::Int32, Engine::Int32>> mByAccount;
    // Never emptied: they also answer for players gone off line.
    std::map<std::string, std::string> mUUIDToName;
    std::map<std::string, std::string> mNameToUUID;
    Engine::Int32 mInitVitality = 0;
    Engine::Int32 mInitVigor = 0;
    Engine::Int32 mInitEnergy = 0;
    Engine::Int32 mInitBagSize = 0;
};
