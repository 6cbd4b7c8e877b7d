#include "Projects/Worldhost/Scenes/Dungeon.h"

#include "Engine/ConsoleLogger.h"
#include "Projects/Worldhost/Script/DungeonProxy.h"

Dungeon::Dungeon(Engine::Int32 id) : mID(id) {
    if (Py_IsInitialized() && !tryCreatePyObject("dungeon", "Dungeon")) {
        Engine::ConsoleLogger("Dungeon").error("Creating the script object of dungeon %d failed.",
                                               id);
    }
}

Dungeon::~Dungeon() { destroyPyObject(); }
