#pragma once

#include "Engine/Types.h"
#include "PyProxy.h"

class GuildProxy;

// A guild in the guild registry. Its twin is an object of class "Guild" of script module
// "guild", made when the registry takes the slot. Main thread only (or under the script
// lock).
class Guild : public Engine::PyBase<Guild, GuildProxy> {
public:
    static const Engine::Int32 kTextSize = 64;

    Guild();
    ~Guild() override;

    // Resets the guild and releases its twin.
    void clear();

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    const char* getName() const { return mName; }
    // Keeps at most 63 bytes, cut at a character boundary.
    void setName(const char* name);

    // The save and load steps of the twin state (see Role).
    [[nodiscard]] bool save(char* buffer, Engine::Int32& length, Engine::Int32 capacity);
    [[nodiscard]] bool load(const char* data, Engine::Int32 length);

private:
    Engine::Int32 mIndex;
    char mName[kTextSize];
};
