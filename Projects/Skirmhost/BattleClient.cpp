/*
 * Resets a connection slot to unbound and disconnected, and stores a player id cut to fit its
 * buffer.
 */
#include "Projects/Skirmhost/BattleClient.h"

#include <algorithm>
#include <cstring>

void BattleClient::clear() {
    mClientID = -1;
    mIndex = -1;
    mGameIndex = -1;
    mPlayerUUID[0] = '\0';
    mPlayerIndex = -1;
    mStatus = S_Disconnected;
    mConnectedAt = 0;
    mEverBound = false;
    mClosing = false;
}

void BattleClient::setPlayerUUID(const char* uuid, Engine::Int32 length) {
    // A negative length gives an empty id; 70 gives 63 bytes and the terminator.
    const Engine::Int32 n = std::max(0, std::min(length, kUUIDSize - 1));
    if (n > 0) std::memcpy(mPlayerUUID, uuid, static_cast<size_t>(n));
    mPlayerUUID[n] = '\0';
}
