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

    // Takes a slot for a player with that UUID, account and name and gives it its twin; -1
    // when the UUID or the name is already in memory, the pool is full or the twin cannot
    // be made (the script error is printed and the slot given back). Without a running
    // interpreter it has no twin.
    Engine::Int32 addBlankPlayer(Engine::Int32 serverID, const char* uuid, const char* account,
                                 const char* name);
    // Releases the player with the roles, pets and items it owns, frees the slot and
    // releases its twin; a free or unknown slot is ignored.
    void removePlayer(Engine::Int32 index);

    Player* getPlayer(Engine::Int32 index) const;
    Player* getPlayerByUUID(const char* uuid) const;
    Engine::Int32 getUsed() const { return static_cast<Engine::Int32>(mByUUID.size()); }
    Engine::Int32 getTotal() const { return static_cast<Engine::Int32>(mPlayers.size()); }

    // Values a new character starts with ([Game] of the configuration, set at start-up).
    void setInitBagSize(Engine::Int32 value) { mInitBagSize = value; }
    void setInitVitality(Engine::Int32 value) { mInitVitality = value; }
    void setInitVigor(Engine::Int32 value) { mInitVigor = value; }
    void setInitEnergy(Engine::Int32 value) { mInitEnergy = value; }
    Engine::Int32 getInitBagSize() const { return mInitBagSize; }
    Engine::Int32 getInitVitality() const { return mInitVitality; }
    Engine::Int32 getInitVigor() const { return mInitVigor; }
    Engine::Int32 getInitEnergy() const { return mInitEnergy; }

private:
    Engine::ConsoleLogger mLogger;
    std::vector<std::unique_ptr<Player>> mPlayers;
    std::vector<bool> mUsed;
    std::vector<Engine::Int32> mFree;  // free slots, the next one last
    std::map<std::string, Engine::Int32> mByUUID;
    std::map<std::string, Engine::Int32> mByName;
    Engine::Int32 mInitBagSize = 0;
    Engine::Int32 mInitVitality = 0;
    Engine::Int32 mInitVigor = 0;
    Engine::Int32 mInitEnergy = 0;
};
