#include "Projects/Worldhost/Social/Guild.h"

#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Script/GuildProxy.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/SettingsLoader.h"
#include "Projects/Worldhost/Social/GuildMember.h"

Guild::Guild()
    : mIndex(-1),
      mName(),
      mLevel(0),
      mActiveTime(0),
      mMasterName(),
      mAnnouncement(),
      mExperience(0),
      mGuildMoney(0),
      mBattle(0),
      mBattleAuc(0) {}

Guild::~Guild() {
    releaseMembers();
    destroyPyObject();
}

// The table rows come with the guild feature.
bool Guild::loadLevelInfo(const char* path) {
    Engine::ConsoleLogger logger("Guild");
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, logger, path);
}

bool Guild::loadBuildGuildLimit(const char* path) {
    Engine::ConsoleLogger logger("Guild");
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, logger, path);
}

void Guild::clear() {
    releaseMembers();
    destroyPyObject();
    mIndex = -1;
    mName[0] = '\0';
    mLevel = 0;
    mActiveTime = 0;
    mMasterName[0] = '\0';
    mAnnouncement[0] = '\0';
    mExperience = 0;
    mGuildMoney = 0;
    mBattle = 0;
    mBattleAuc = 0;
    mEvents.clear();
    mApplications.clear();
}

void Guild::releaseMembers() {
    for (auto& entry : mMembers) delete entry.second;
    mMembers.clear();
}

GuildMember* Guild::getMember(const char* name) {
    if (name == nullptr) return nullptr;
    auto found = mMembers.find(name);
    return found != mMembers.end() ? found->second : nullptr;
}

bool Guild::addMember(GuildMember* member) {
    if (member == nullptr || mMembers.count(member->getName()) != 0) return false;
    mMembers[member->getName()] = member;
    return true;
}

bool Guild::addEvent(const Event& event, bool needSave) {
    GameDB* db = GameDB::getInstance();
    mEvents.push_back(event);
    if (needSave && db != nullptr) (void)db->saveGuildEventOnly(this, &mEvents.back());
    while (mEvents.size() > kMaxEvents) {
        if (db != nullptr) (void)db->deleteGuildEvent(&mEvents.front(), this);
        mEvents.pop_front();
    }
    return true;
}

bool Guild::addApplication(const Application& application, bool needSave) {
    if (mApplications.count(application.mName) != 0) return false;
    Application& stored = mApplications[application.mName];
    stored = application;
    GameDB* db = GameDB::getInstance();
    if (needSave && db != nullptr) (void)db->saveGuildApplicationOnly(this, &stored);
    return true;
}

bool Guild::removeApplication(const char* name) {
    if (name == nullptr) return false;
    auto found = mApplications.find(name);
    if (found == mApplications.end()) return false;
    if (GameDB* db = GameDB::getInstance()) (void)db->deleteGuildApplication(this, &found->second);
    mApplications.erase(found);
    return true;
}

bool Guild::saveToDB() {
    GameDB* db = GameDB::getInstance();
    return db != nullptr && db->saveGuildOnly(this);
}

bool Guild::saveAllToDB() {
    GameDB* db = GameDB::getInstance();
    return db != nullptr && db->saveGuild(this);
}

bool Guild::deleteFromDB() {
    GameDB* db = GameDB::getInstance();
    return db != nullptr && db->deleteGuild(this);
}

void Guild::setMasterName(const char* name) {
    copyTextField(mMasterName, sizeof(mMasterName), name);
}

void Guild::setAnnouncement(const char* text) {
    copyTextField(mAnnouncement, sizeof(mAnnouncement), text);
}

void Guild::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }

bool Guild::save(char* buffer, Engine::Int32& length, Engine::Int32 capacity) {
    return savePyState(buffer, length, capacity, (std::string("guild ") + mName).c_str());
}

bool Guild::load(const char* data, Engine::Int32 length) { return loadPyState(data, length); }
