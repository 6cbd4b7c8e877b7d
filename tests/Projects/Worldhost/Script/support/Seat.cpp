/*
 * Puts one player into play without a login: a blank player goes into the PlayerSet, a socket
 * client connects and reads its greeting, and a free slot is tied to the player from both sides.
 */
#include "support/Seat.h"

#include <gtest/gtest.h>

#include <string>

#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/ProtocolData.h"

void seatPlayer(Seat& seat, const char* name, WorldhostProbe& probe, Engine::UInt16 port,
                Engine::Int32 poolSize) {
    PlayerSet* players = PlayerSet::getInstance();
    seat.mPlayer = players->getPlayer(
        players->addBlankPlayer(1, (std::string("uuid-") + name).c_str(),
                                (std::string("account-") + name).c_str(), name));
    // A failed ASSERT only returns from this helper, so the caller has to check for a fatal
    // failure before using the seat.
    ASSERT_NE(nullptr, seat.mPlayer);
    seat.mEnd = std::make_unique<ClientEnd>();
    ASSERT_TRUE(seat.mEnd->connect(port));
    // The greeting: the ping with the protocol version.
    const S2CPing greeting{S2C_Ping, kProtocolVersion};
    ASSERT_EQ(seat.mEnd->receiveRunning([&] { probe.drainClients(); }),
              std::string(reinterpret_cast<const char*>(&greeting), sizeof(greeting)));
    // Stops at the first free slot. mSlot must come in null, or the scan is skipped.
    for (Engine::Int32 index = 0; index < poolSize && seat.mSlot == nullptr; ++index) {
        GameClient* slot = probe.clients().getClient(index);
        if (slot != nullptr && slot->getClientID() >= 0 && slot->getPlayerIndex() < 0 &&
            slot->getStatus() != GameClient::S_Playing)
            seat.mSlot = slot;
    }
    ASSERT_NE(nullptr, seat.mSlot);
    seat.mSlot->setPlayerIndex(seat.mPlayer->getIndex());
    seat.mSlot->setPlayerUUID(seat.mPlayer->getUUID());
    seat.mSlot->setStatus(GameClient::S_Playing);
    seat.mPlayer->setClientID(seat.mSlot->getClientID());
}
