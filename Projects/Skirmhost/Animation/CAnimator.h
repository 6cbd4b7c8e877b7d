#pragma once

#include <map>
#include <string>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Animation/AnimationEvent.h"

// The timed events of one hero class's animations, read from "settings/Battle/BPlayer_%d.txt",
// and their expansion into a skill's absolute timeline. One per actor; main thread only.
class CAnimator {
public:
    // Reads the file: a title word, the entry count, then per entry the animation id, the
    // event count and per event its word, time point, loop state, time point in the loop and
    // state hash. Problems go to standard error; entries read before one stay. False for a
    // missing file, a repeated animation id, an unknown event word or a short file.
    bool Init(const char* szFilePath);
    void Release() { _mMapSkillId2AnimEvtDesc.clear(); }

    // "cs", "ce", "te" (exact); anything else is eAE_Max.
    static eAnimEvtType GetEvtType(const std::string& sz);

    // Appends the timeline of animation `skillid` holding `repeatTime` cast-end events: the
    // part before the first looping event plays once, the looping part repeats until enough
    // cast-end events are placed. `actualRepeatTime` gets how many could be placed: fewer when
    // the animation has no looping part with a cast-end event. False for an unknown animation
    // or a repeat count below 1.
    bool GetAllEvents(Engine::Int32 skillid, Engine::Int32 repeatTime,
                      std::vector<AnimationEvent>& evts, Engine::Int32& actualRepeatTime) const;

    bool hasAnimation(Engine::Int32 animId) const {
        return _mMapSkillId2AnimEvtDesc.count(animId) != 0;
    }

private:
    std::map<Engine::Int32, std::vector<AnimationEventDesc>> _mMapSkillId2AnimEvtDesc;
};
