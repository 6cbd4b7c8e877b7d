#pragma once

#include "Engine/Types.h"
#include "PyProxy.h"

class DungeonProxy;

// A dungeon of the world tables. The constructor makes its twin (class "Dungeon" of script module
// "dungeon"), the destructor releases it; it keeps no twin state. Main thread only (or under the
// script lock).
class Dungeon : public Engine::PyBase<Dungeon, DungeonProxy> {
public:
    // A twin that cannot be made is logged; the dungeon then has none (None to scripts).
    explicit Dungeon(Engine::Int32 id);
    ~Dungeon() override;

    Engine::Int32 getID() const { return mID; }

private:
    // Set at construction
    const Engine::Int32 mID;
};
