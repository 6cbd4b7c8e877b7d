#pragma once

#include "Engine/Types.h"

// The guild's event and application records (Guild::Event, Guild::Application), apart from
// the guild so that the game database gateway can name them without the script headers.

// One entry of a guild's event log; mUUID is the event's own UUID.
struct GuildEvent {
    static constexpr Engine::Int32 kTextSize = 64;
    static constexpr Engine::Int32 kParamCount = 3;
    static constexpr Engine::Int32 kDescriptionSize = 512;
    char mUUID[kTextSize] = {};
    char mAccount[kTextSize] = {};
    char mName[kTextSize] = {};
    Engine::Int16 mLevel = 0;
    Engine::Int16 mVipLevel = 0;
    Engine::Int32 mJob = 0;   // a Role::Job
    Engine::Int32 mType = 0;  // the event type
    Engine::Int32 mParams[kParamCount] = {};
    char mParamDescription[kDescriptionSize] = {};
};

// A pending application to join a guild.
struct GuildApplication {
    static constexpr Engine::Int32 kTextSize = 64;
    char mName[kTextSize] = {};
    Engine::Int16 mLevel = 0;
    Engine::Int32 mApplyTime = 0;
};
