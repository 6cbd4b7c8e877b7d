#include "Projects/Worldhost/Social/Guild.h"

#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Script/GuildProxy.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/SettingsLoader.h"
#include "Projects/Worldhost/Social/GuildMember.h"

Guild::Guild() : mIndex(-1), mName(), mLevel(0), mActiveTime(0) {}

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

void Guild::saveToDB() {}

void Guild::saveAllToDB() {}

void Guild::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }

bool Guild::save(char* buffer, Engine::Int32& length, Engine::Int32 capacity) {
    return savePyState(buffer, length, capacity, (std::string("guild ") + mName).c_str());
}

bool Guild::load(const char* data, Engine::Int32 length) { return loadPyState(data, length); }
