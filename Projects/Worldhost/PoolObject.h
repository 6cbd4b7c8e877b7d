#pragma once

#include "Engine/Types.h"
#include "PyProxy.h"

// The part every pooled world object with a script twin shares (roles, pets, items): its
// pool slot, template id, UUID and owner, and the save and load steps of its twin state.
// T names its script module in T::kScriptModule (also the label of its save errors).
// The members that touch the twin are instantiated in PoolObject.cpp, once per pooled type,
// so that users of T need not see TProxy. Main thread only (or under the script lock).
template <typename T, typename TProxy>
class PoolObject : public Engine::PyBase<T, TProxy> {
public:
    static const Engine::Int32 kUUIDSize = 64;

    PoolObject();
    ~PoolObject() override;

    // Resets every field and releases the twin (the pool slot is then free).
    void clear();

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    const char* getUUID() const { return mUUID; }
    void setUUID(const char* uuid);
    // "" while the object is loose.
    const char* getPlayerUUID() const { return mPlayerUUID; }
    void setPlayerUUID(const char* uuid);

    // Appends the pickled twin state at buffer + length (capacity = the buffer's size) and
    // advances length; false, with nothing written, on a script error or when it does not
    // fit.
    [[nodiscard]] bool savePythonData(char* buffer, Engine::Int32& length, Engine::Int32 capacity);
    // Hands stored state to the twin; false on a script error (the twin keeps its
    // constructor state).
    [[nodiscard]] bool loadPythonData(const char* data, Engine::Int32 length);

private:
    Engine::Int32 mIndex;
    Engine::Int32 mID;
    char mUUID[kUUIDSize];
    char mPlayerUUID[kUUIDSize];
};
