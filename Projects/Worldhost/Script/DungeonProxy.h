#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Scenes/Dungeon.h"
#include "PyProxy.h"

// The server side of the script class "Dungeon" (module "dungeon"); class "DungeonProxy" of the
// built-in module MDungeon. Its destructor frees nothing. Main thread only (or under the
// script lock).
class DungeonProxy : public Engine::PyProxy<Dungeon> {
public:
    DungeonProxy() = default;
    ~DungeonProxy() override = default;

    // The dungeon id; -1 when unbound.
    Engine::Int32 getID() const;
};
