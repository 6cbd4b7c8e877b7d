#include "Projects/Worldhost/Social/GuildMember.h"

#include <string>

#include "Engine/ConsoleLogger.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Script/GuildMemberProxy.h"
#include "Projects/Worldhost/Script/PyText.h"

GuildMember::GuildMember() : mName(), mGuildName() {
    if (Py_IsInitialized() && !tryCreatePyObject("guildmember", "GuildMember")) {
        Engine::ConsoleLogger("GuildMember")
            .error("Creating a guild member's script object failed.");
    }
}

GuildMember::~GuildMember() { destroyPyObject(); }

void GuildMember::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }

void GuildMember::setGuildName(const char* name) {
    copyTextField(mGuildName, sizeof(mGuildName), name);
}

bool GuildMember::save(char* buffer, Engine::Int32& length, Engine::Int32 capacity) {
    return savePyState(buffer, length, capacity, (std::string("guild member ") + mName).c_str());
}

bool GuildMember::load(const char* data, Engine::Int32 length) { return loadPyState(data, length); }

bool GuildMember::saveToDB() {
    GameDB* db = GameDB::getInstance();
    return db != nullptr && db->saveGuildMemberOnly(this);
}

bool GuildMember::deleteFromDB() {
    GameDB* db = GameDB::getInstance();
    return db != nullptr && db->deleteGuildMember(this);
}
