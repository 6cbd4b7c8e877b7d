#pragma once

#include "Engine/Types.h"
#include "PyProxy.h"

class GuildMemberProxy;

// One member of a guild. The constructor makes its twin (class "GuildMember" of script module
// "guildmember"), the destructor releases it. Main thread only (or under the script lock).
class GuildMember : public Engine::PyBase<GuildMember, GuildMemberProxy> {
public:
    static const Engine::Int32 kTextSize = 64;

    // A twin that cannot be made is logged; the member then has none (None to scripts).
    GuildMember();
    ~GuildMember() override;

    const char* getName() const { return mName; }
    void setName(const char* name);
    const char* getGuildName() const { return mGuildName; }
    void setGuildName(const char* name);

    // The save and load steps of the twin state (see Role).
    [[nodiscard]] bool save(char* buffer, Engine::Int32& length, Engine::Int32 capacity);
    [[nodiscard]] bool load(const char* data, Engine::Int32 length);

private:
    char mName[kTextSize];
    char mGuildName[kTextSize];
};
