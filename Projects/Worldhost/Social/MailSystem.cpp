/*
 * Keeps each receiver's mails in memory, by mail id, between the mail database and the message
 * handlers. A load runs in steps: loadMail drops the cached list and asks the database,
 * setCacheMail puts the rows back one by one, setMailInfo queues a copy of the whole list, and
 * hasMailInfo hands the copies out. Reading, deleting and collecting look only at the cache, so
 * they fail for a receiver whose list has not been loaded.
 */
#include "Projects/Worldhost/Social/MailSystem.h"

#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Persistence/MailDB.h"
#include "Projects/Worldhost/WorldOutbox.h"

MailSystem* MailSystem::mInstance = nullptr;

MailSystem::MailSystem() { mInstance = this; }

MailSystem::~MailSystem() {
    // A newer instance may have registered itself meanwhile; its pointer must survive this one's
    // end.
    if (mInstance == this) mInstance = nullptr;
}

MailSystem* MailSystem::getInstance() { return mInstance; }

void MailSystem::addMail(const Mail& mail) {
    MailDB* db = MailDB::getInstance();
    if (!db) return;
    // The receiver's name alone decides here, not mRecverUUID.
    if (!mail.mRecverName.empty()) {
        (void)db->saveMail(mail);
    } else {
        (void)db->saveMailAll(mail);
    }
}

void MailSystem::checkMail(const std::string& recverUUID) {
    if (MailDB* db = MailDB::getInstance()) (void)db->checkMail(recverUUID.c_str());
}

bool MailSystem::loadMail(const std::string& recverUUID) {
    mLoading = true;
    MailDB* db = MailDB::getInstance();
    if (!db || !db->isStarted()) return false;
    // Rows that have gone from the database must not linger. Until the new ones arrive, this
    // receiver's mails cannot be read, deleted or collected.
    mCache.erase(recverUUID);
    // A load that cannot be queued would never be answered: the caller answers at once.
    return db->loadMail(recverUUID.c_str());
}

bool MailSystem::readMail(Engine::UInt32 uuid, const std::string& recverUUID) {
    auto list = mCache.find(recverUUID);
    if (list == mCache.end()) return false;
    auto mail = list->second.find(uuid);
    // Only the change from 1 to 0 passes, so repeated calls write to the database once.
    if (mail == list->second.end() || mail->second.mRead != 1) return false;
    mail->second.mRead = 0;
    if (MailDB* db = MailDB::getInstance()) (void)db->readMail(uuid, recverUUID.c_str());
    return true;
}

bool MailSystem::deleteMail(Engine::UInt32 uuid, const std::string& recverUUID) {
    auto list = mCache.find(recverUUID);
    if (list == mCache.end() || list->second.erase(uuid) == 0) return false;
    if (MailDB* db = MailDB::getInstance()) (void)db->deleteMail(uuid, recverUUID.c_str());
    return true;
}

void MailSystem::clearMail() {
    if (MailDB* db = MailDB::getInstance()) (void)db->clearMail();
}

void MailSystem::setNewMailNum(const std::string& recverUUID, Engine::Int32 count) {
    // Stored before the checks below, so getNewMailNum knows the count even when the receiver is
    // not loaded.
    mNewMailNum[recverUUID] = count;
    if (count <= 0) return;
    PlayerSet* players = PlayerSet::getInstance();
    WorldOutbox* world = WorldOutbox::getInstance();
    if (players == nullptr || world == nullptr) return;
    if (Player* player = players->getPlayerByUUID(recverUUID.c_str()))
        world->handlePlayerNewMailTip(player);
}

bool MailSystem::getMailReward(Engine::UInt32 uuid, const std::string& recverUUID,
                               std::string& resources, std::string& items) const {
    const Mail* mail = getCacheMail(recverUUID, uuid);
    if (mail == nullptr || mail->mRead != 1) return false;
    resources = mail->mResources;
    items = mail->mItems;
    return true;
}

// A row with an id already cached replaces the old one instead of doubling it.
void MailSystem::setCacheMail(const Mail& mail) { mCache[mail.mRecverUUID][mail.mUUID] = mail; }

void MailSystem::setMailInfo(const std::string& playerUUID) {
    MailInfo info;
    info.mIsOk = true;
    info.mPlayerUUID = playerUUID;
    auto list = mCache.find(playerUUID);
    // deleteMail can leave an empty inner map behind, so finding the receiver does not yet mean
    // there are mails.
    if (list != mCache.end() && !list->second.empty()) {
        info.mHasResult = true;
        for (const auto& entry : list->second) info.mMails.push_back(entry.second);
    }
    mMailInfo.push_back(std::move(info));
}

Engine::Int32 MailSystem::getNewMailNum(const std::string& recverUUID) const {
    auto found = mNewMailNum.find(recverUUID);
    return found == mNewMailNum.end() ? 0 : found->second;
}

// The pointer leads into mCache and ends with the entry: do not keep it across deleteMail or
// loadMail for this receiver.
const MailSystem::Mail* MailSystem::getCacheMail(const std::string& recverUUID,
                                                 Engine::UInt32 uuid) const {
    auto list = mCache.find(recverUUID);
    if (list == mCache.end()) return nullptr;
    auto mail = list->second.find(uuid);
    return mail == list->second.end() ? nullptr : &mail->second;
}

bool MailSystem::hasMailInfo(MailInfo& info) {
    if (mMailInfo.empty()) return false;
    info = std::move(mMailInfo.front());
    mMailInfo.pop_front();
    return true;
}
