#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Item upgrade, advance and task tables. Main thread only.
class ItemStrengthen {
public:
    ItemStrengthen();
    ~ItemStrengthen();
    ItemStrengthen(const ItemStrengthen&) = delete;
    ItemStrengthen& operator=(const ItemStrengthen&) = delete;

    [[nodiscard]] bool loadConfig(const char* dir);

private:
    Engine::ConsoleLogger mLogger;
};
