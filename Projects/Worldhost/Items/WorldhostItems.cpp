#include "Projects/Worldhost/Worldhost.h"

// What the world offers the item features: bag and item notices, gifts and the lottery.

void Worldhost::notifyAddItem(Engine::Int32, Engine::Int32, Item*, Engine::Int32) {}

void Worldhost::notifyPlayerHasGift(Engine::Int32 clientID, bool hasGift) {
    if (!mServer || clientID == -1) return;
    const Engine::UInt8 notice[] = {kPlayerHasGiftId, static_cast<Engine::UInt8>(hasGift ? 1 : 0)};
    (void)mServer->sendDataDirect(clientID, notice, sizeof(notice));
}

void Worldhost::sendPlayerBag(Player*) {}
void Worldhost::checkHasFreeRandom(Player*) {}
