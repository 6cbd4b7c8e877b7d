#pragma once

#include <vector>

#include "Engine/Types.h"

// The world as the shutdown saves it: the loaded players, the guilds and the arena ranks,
// and the game database that takes the saves. Worldhost uses its own live view of its
// components; tests give a fake. Main thread only, with no frame lock held.
class ShutdownWorld {
public:
    virtual ~ShutdownWorld() = default;

    // Pool indices of every loaded player, account by account and, within an account,
    // server id by server id.
    virtual std::vector<Engine::Int32> getPlayerIndices() = 0;
    // False when no player is in that slot.
    virtual bool hasPlayer(Engine::Int32 index) = 0;
    // The player's connection id, -1 when off line.
    virtual Engine::Int32 getPlayerClientID(Engine::Int32 index) = 0;
    // Sends the one-byte shutdown notice to the connection; a failed send is ignored.
    virtual void sendShutdownNotice(Engine::Int32 clientID) = 0;
    // Takes an on-line player off line.
    virtual void takePlayerOffline(Engine::Int32 index) = 0;
    // Queues the save of the player and all it owns.
    virtual void savePlayer(Engine::Int32 index) = 0;

    // Guild slots of every guild, in registry order.
    virtual std::vector<Engine::Int32> getGuildSlots() = 0;
    // Members of the guild in that slot; -1 when the slot holds no guild.
    virtual Engine::Int32 getGuildMemberCount(Engine::Int32 slot) = 0;
    // Queues the save of the guild and everything it holds.
    virtual void saveGuild(Engine::Int32 slot) = 0;

    virtual Engine::Int32 getArenaMaxRank() = 0;
    // Queues the save of the rank's entry when it exists.
    virtual void saveArenaRank(Engine::Int32 rank) = 0;

    // Sleeps 1 ms and hands the game database's finished results back.
    virtual void drainGameDB() = 0;
};
