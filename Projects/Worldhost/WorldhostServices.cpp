/*
 * Records which names an account has on which server, and tells a client whether a gift is
 * waiting. addAccount fills the account and name records that getAccount later reads, so an
 * account is found only once it has been added. The operations with empty bodies return at once
 * and change nothing.
 */
#include "Projects/Worldhost/Worldhost.h"

// What the world core offers the item, scene and social features. Those features give the
// bodies that need their own records; the rest is here.

void Worldhost::notifyAddItem(Engine::Int32, Engine::Int32, Item*, Engine::Int32) {}

void Worldhost::notifyPlayerHasGift(Engine::Int32 clientID, bool hasGift) {
    // A clientID of -1 stands for no connection, and mServer is null until start-up creates it.
    if (!mServer || clientID == -1) return;
    // Two bytes, id first: with hasGift true the client gets kPlayerHasGiftId, 1.
    const Engine::UInt8 notice[] = {kPlayerHasGiftId, static_cast<Engine::UInt8>(hasGift ? 1 : 0)};
    (void)mServer->sendDataDirect(clientID, notice, sizeof(notice));
}

void Worldhost::sendPlayerBag(Player*) {}
void Worldhost::sendPetInfo(GameClient*, Player*, Pet*) {}
void Worldhost::checkHasFreeRandom(Player*) {}

void Worldhost::handlePlayerEnterScene(Player*, Engine::Int32, Engine::Int32) {}
void Worldhost::handlePlayerLeaveScene(Player*, Engine::Int32) {}
void Worldhost::sendPlayerInfoInMap(Player*) {}
void Worldhost::endSyn(Player*) {}
void Worldhost::cancelPvPQueue(Player*) {}
void Worldhost::cancelPvEQueue(Player*) {}
void Worldhost::handlePlayerCheckBattleGame(Player*) {}

void Worldhost::handleDismissGuildMember(Player*, Player*) {}
void Worldhost::handleChangeGuildMaster(Player*, Player*) {}
void Worldhost::handleApprovalGuildApplication(Player*, Player*, bool) {}
void Worldhost::sendGuildNotice(Player*, Engine::Int32, const char*, const char*) {}
void Worldhost::sendChat(Engine::Int32, Engine::Int32, Engine::Int32, Engine::Int32, const char*,
                         const char*) {}
void Worldhost::addMail(MailSystem::Mail) {}

void Worldhost::addAccount(const char* account, const char* name, Engine::Int32 oldServerID) {
    // The first name creates the account's entry; a repeated oldServerID replaces the name stored
    // for it.
    mAllAccounts[account].mNames[oldServerID] = name;
    mAllNames.insert(name);
    addServerID(oldServerID);
}

const Worldhost::AccountInfo* Worldhost::getAccount(const char* account) const {
    // find, unlike [], adds no entry for an unknown account; the caller gets null.
    auto found = mAllAccounts.find(account);
    return found == mAllAccounts.end() ? nullptr : &found->second;
}
void Worldhost::checkHasNewMail(Player*) {}
