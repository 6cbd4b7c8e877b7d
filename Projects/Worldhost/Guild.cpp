/*
 * Resets a guild, stores its name and hands the saving and loading of its twin's state to
 * savePyState and loadPyState.
 */
#include "Projects/Worldhost/Guild.h"

#include <string>

#include "Projects/Worldhost/GuildProxy.h"
#include "Projects/Worldhost/PyText.h"

Guild::Guild() : mIndex(-1), mName() {}

Guild::~Guild() { destroyPyObject(); }

void Guild::clear() {
    // Released first, while index and name are still set, since script code may run here.
    destroyPyObject();
    mIndex = -1;
    mName[0] = '\0';
}

void Guild::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }

bool Guild::save(char* buffer, Engine::Int32& length, Engine::Int32 capacity) {
    return savePyState(buffer, length, capacity, (std::string("guild ") + mName).c_str());
}

bool Guild::load(const char* data, Engine::Int32 length) { return loadPyState(data, length); }
