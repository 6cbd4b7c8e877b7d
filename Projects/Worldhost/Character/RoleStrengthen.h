#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Role training and casket upgrade tables. Main thread only.
class RoleStrengthen {
public:
    RoleStrengthen();
    ~RoleStrengthen();
    RoleStrengthen(const RoleStrengthen&) = delete;
    RoleStrengthen& operator=(const RoleStrengthen&) = delete;

    [[nodiscard]] bool loadConfig(const char* dir);

private:
    Engine::ConsoleLogger mLogger;
};
