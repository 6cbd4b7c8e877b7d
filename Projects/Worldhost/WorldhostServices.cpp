#include <ctime>

#include "Projects/Worldhost/Worldhost.h"

// What the world core offers the item, scene and social features. Those features give the
// bodies that need their own records; the rest is here.

void Worldhost::notifyAddItem(Engine::Int32, Engine::Int32, Item*, Engine::Int32) {}

void Worldhost::notifyPlayerHasGift(Engine::Int32 clientID, bool hasGift) {
    if (!mServer || clientID == -1) return;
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
// Stores the mail; a mail already valid tips its receiver in memory, or every player in
// memory when it goes to all.
void Worldhost::addMail(MailSystem::Mail mail) {
    mMailSystem.addMail(mail);
    if (static_cast<std::time_t>(mail.mCreateTime) > std::time(nullptr)) return;
    if (!mail.mRecverName.empty()) {
        if (Player* player = mPlayerSet.getPlayerByName(mail.mRecverName.c_str()))
            checkHasNewMail(player);
        return;
    }
    for (const auto& entry : mPlayerSet.getAllPlayersByName()) {
        if (Player* player = mPlayerSet.getPlayer(entry.second)) checkHasNewMail(player);
    }
}

void Worldhost::addAccount(const char* account, const char* name, Engine::Int32 oldServerID) {
    mAllAccounts[account].mNames[oldServerID] = name;
    mAllNames.insert(name);
    addServerID(oldServerID);
}

const Worldhost::AccountInfo* Worldhost::getAccount(const char* account) const {
    auto found = mAllAccounts.find(account);
    return found == mAllAccounts.end() ? nullptr : &found->second;
}
void Worldhost::checkHasNewMail(Player*) {}
