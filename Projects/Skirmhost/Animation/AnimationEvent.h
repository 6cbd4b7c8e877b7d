#pragma once

#include "Engine/Types.h"

// Kinds of timed animation events; the words of "settings/Battle/BPlayer_%d.txt" in quotes.
enum eAnimEvtType {
    eAE_SkillCastStart = 0,   // "cs"
    eAE_SkillCastEnd = 1,     // "ce"
    eAE_SkillTriggerEnd = 2,  // "te"
    eAE_Max = 3,              // any other word: not an event
};

// One event line of an animation entry.
struct AnimationEventDesc {
    eAnimEvtType type = eAE_Max;
    float timePt = 0.0f;          // seconds from the start of its animation state
    Engine::Int32 loopState = 0;  // above 0: the first event of the looping part
    float timePtInLoop = 0.0f;    // seconds from the state's start when replayed in the loop
    Engine::Int32 stateHash = 0;  // the animation state the event belongs to
};

// One event of an expanded timeline.
struct AnimationEvent {
    float t = 0.0f;  // seconds since the skill began
    eAnimEvtType evtType = eAE_Max;
};
