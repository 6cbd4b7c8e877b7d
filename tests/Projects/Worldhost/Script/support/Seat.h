#pragma once

#include <memory>

#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"

// A player in memory with a game client of his own, bound to him in the Playing state.
struct Seat {
    Player* mPlayer = nullptr;
    GameClient* mSlot = nullptr;
    std::unique_ptr<ClientEnd> mEnd;
};

// Seats a new blank player (uuid-<name>, account-<name>, server 1): his client connects to
// the world's listener at port, is greeted while the test runs the world's client step, and
// the first client slot of the pool (poolSize slots) not yet bound to a player is bound to him.
void seatPlayer(Seat& seat, const char* name, WorldhostProbe& probe, Engine::UInt16 port,
                Engine::Int32 poolSize);
