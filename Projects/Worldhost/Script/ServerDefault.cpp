#include "Projects/Worldhost/Script/ServerDefault.h"

#include <cstdio>

#include "Engine/FileUtils.h"
#include "Projects/Worldhost/Tools.h"

ServerDefault::ServerDefault() {}

ServerDefault::~ServerDefault() = default;

bool ServerDefault::startup(Engine::Int32 serverID, const char* base) {
    char path[kDirsBufferSize];
    const int length = std::snprintf(path, sizeof(path), "%ssvr_%d/", base ? base : "", serverID);
    if (length < 0 || static_cast<unsigned>(length) >= kMaxDirsPath) return false;
    mPath = path;
    createDirs(path);
    return Engine::FileUtils::canAccessPath(path);
}

void ServerDefault::shutdown() {}
