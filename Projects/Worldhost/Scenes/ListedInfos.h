#pragma once

#include <vector>

#include "Engine/Types.h"
#include "Projects/Worldhost/SharedRecords.h"

class Player;

// The map records (`MapPlayerInfo`) of the players that snapshots list, kept for one round of
// login work. A crowd arriving on one line lists the same players to each newcomer, and each
// record costs a script call (the title) and reads spread over the player, his role and three
// items. A round lasts only while nothing but logins is served (the slices of login work
// between two frames, or the frame's own login step), where the players already listed do
// nothing: a record is held from the first snapshot of the round that lists the player until
// the round ends or the player himself arrives again (his own login changes him, so his
// record is built afresh, and again once listed after that). Outside a round nothing is held.
// Main thread only.
class ListedInfos {
public:
    // Opens a round unless one is open; what earlier rounds held is not used again.
    void begin() {
        if (mRound == 0) mRound = ++mLastRound;
    }
    void end() { mRound = 0; }
    bool inRound() const { return mRound != 0; }

    // The record held for the player in this round, or null.
    const MapPlayerInfo* find(const Player* player, Engine::Int32 index) const {
        if (mRound == 0 || index < 0 || static_cast<size_t>(index) >= mHeld.size()) return nullptr;
        const Held& held = mHeld[static_cast<size_t>(index)];
        return held.mRound == mRound && held.mPlayer == player ? &held.mInfo : nullptr;
    }

    // Keeps the record for the rest of the round; outside a round, nothing is kept.
    void hold(const Player* player, Engine::Int32 index, const MapPlayerInfo& info) {
        if (mRound == 0 || index < 0) return;
        if (static_cast<size_t>(index) >= mHeld.size())
            mHeld.resize(static_cast<size_t>(index) + 1);
        Held& held = mHeld[static_cast<size_t>(index)];
        held.mRound = mRound;
        held.mPlayer = player;
        held.mInfo = info;
    }

    // Drops what the round holds for the player.
    void forget(Engine::Int32 index) {
        if (index >= 0 && static_cast<size_t>(index) < mHeld.size())
            mHeld[static_cast<size_t>(index)].mRound = 0;
    }

private:
    struct Held {
        Engine::UInt64 mRound = 0;
        const Player* mPlayer = nullptr;
        MapPlayerInfo mInfo{};
    };
    // By the player's pool index.
    std::vector<Held> mHeld;
    Engine::UInt64 mRound = 0;
    Engine::UInt64 mLastRound = 0;
};
