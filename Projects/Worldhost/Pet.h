#pragma once

#include "Engine/Types.h"
#include "PyProxy.h"

class PetProxy;

// One pet in the pet pool, owned by a player or loose (held by the scripts alone). Its twin
// is an object of class "Pet" of script module "pet". Main thread only (or under the script
// lock).
class Pet : public Engine::PyBase<Pet, PetProxy> {
public:
    static const Engine::Int32 kUUIDSize = 64;

    Pet();
    ~Pet() override;

    // Resets every field and releases the twin (the pool slot is then free).
    void clear();

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    // The template id (job * 1000 + level).
    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    const char* getUUID() const { return mUUID; }
    void setUUID(const char* uuid);
    const char* getPlayerUUID() const { return mPlayerUUID; }
    void setPlayerUUID(const char* uuid);

    // The save and load steps of the twin state (see Role).
    [[nodiscard]] bool savePythonData(char* buffer, Engine::Int32& length, Engine::Int32 capacity);
    [[nodiscard]] bool loadPythonData(const char* data, Engine::Int32 length);

private:
    Engine::Int32 mIndex;
    Engine::Int32 mID;
    char mUUID[kUUIDSize];
    char mPlayerUUID[kUUIDSize];
};
