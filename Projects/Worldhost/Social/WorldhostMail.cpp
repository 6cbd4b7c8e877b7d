#include <ctime>

#include "Projects/Worldhost/Worldhost.h"

// What the world offers the mail feature: new mail, the new-mail tip, and the frame's step of
// the finished mail-list loads.

// Stores the mail; a mail already valid tips its receiver in memory at once, or every player
// in memory when it goes to all.
void Worldhost::addMail(MailSystem::Mail mail) {
    // A mail sent by name is stored on its receiver's own database worker, so a mail check
    // queued after it (his next login) cannot overtake the store.
    if (mail.mRecverUUID.empty() && !mail.mRecverName.empty()) {
        if (const char* uuid = mPlayerSet.getUUIDByName(mail.mRecverName.c_str()))
            mail.mRecverUUID = uuid;
    }
    mMailSystem.addMail(mail);
    if (static_cast<std::time_t>(mail.mCreateTime) > std::time(nullptr)) return;
    if (!mail.mRecverName.empty()) {
        handlePlayerNewMailTip(mPlayerSet.getPlayerByName(mail.mRecverName.c_str()));
        return;
    }
    for (const auto& entry : mPlayerSet.getAllPlayersByName())
        handlePlayerNewMailTip(mPlayerSet.getPlayer(entry.second));
}

// The count arrives through MailSystem::setNewMailNum, which tips the player.
void Worldhost::checkHasNewMail(Player* player) {
    if (player != nullptr) mMailSystem.checkMail(player->getUUID());
}

void Worldhost::processDB_LoadMailInfo() {
    MailSystem::MailInfo info;
    while (mMailSystem.hasMailInfo(info)) {
        Player* player = mPlayerSet.getPlayerByUUID(info.mPlayerUUID.c_str());
        if (player != nullptr && player->getClientID() != -1) handlePlayerGetMail(player, &info);
    }
}
