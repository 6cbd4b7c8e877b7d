#include <ctime>

#include "Projects/Worldhost/Worldhost.h"

// What the world offers the mail feature: new mail, the new-mail tip, and the frame's step of
// the finished mail-list loads.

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

void Worldhost::checkHasNewMail(Player*) {}

void Worldhost::processDB_LoadMailInfo() {}
