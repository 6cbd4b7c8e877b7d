#include "Projects/Skirmhost/Animation/CAnimator.h"

#include <fstream>
#include <iostream>

bool CAnimator::Init(const char* szFilePath) {
    std::ifstream in(szFilePath);
    if (!in.is_open()) {
        std::cerr << "File " << szFilePath << " not found" << std::endl;
        return false;
    }
    std::string title;
    Engine::Int32 entries = 0;
    in >> title >> entries;
    bool failed = false;
    for (Engine::Int32 entry = 0; entry < entries; ++entry) {
        Engine::Int32 animId = 0;
        Engine::Int32 events = 0;
        in >> animId >> events;
        if (in.fail()) {
            break;
        }
        auto inserted = _mMapSkillId2AnimEvtDesc.emplace(animId, std::vector<AnimationEventDesc>());
        if (!inserted.second) {
            std::cerr << "Failed to insert, maybe id dumplicate??" << std::endl;
            failed = true;
            break;
        }
        std::vector<AnimationEventDesc>& list = inserted.first->second;
        for (Engine::Int32 event = 0; event < events; ++event) {
            std::string word;
            in >> word;
            AnimationEventDesc desc;
            desc.type = GetEvtType(word);
            if (desc.type == eAE_Max) {
                std::cerr << " Invalid event type " << std::endl;
                failed = true;
                break;  // the next token starts the next entry
            }
            in >> desc.timePt >> desc.loopState >> desc.timePtInLoop >> desc.stateHash;
            if (in.fail()) {
                break;
            }
            list.push_back(desc);
        }
    }
    if (in.bad() || in.fail()) {
        return false;
    }
    return !failed;
}

eAnimEvtType CAnimator::GetEvtType(const std::string& sz) {
    if (sz == "cs") {
        return eAE_SkillCastStart;
    }
    if (sz == "ce") {
        return eAE_SkillCastEnd;
    }
    if (sz == "te") {
        return eAE_SkillTriggerEnd;
    }
    return eAE_Max;
}

bool CAnimator::GetAllEvents(Engine::Int32 skillid, Engine::Int32 repeatTime,
                             std::vector<AnimationEvent>& evts,
                             Engine::Int32& actualRepeatTime) const {
    actualRepeatTime = repeatTime;
    auto found = _mMapSkillId2AnimEvtDesc.find(skillid);
    if (found == _mMapSkillId2AnimEvtDesc.end() || repeatTime <= 0) {
        return false;
    }
    const std::vector<AnimationEventDesc>& list = found->second;
    if (list.empty()) {
        return true;
    }
    const size_t none = list.size();
    size_t loopStart = none;
    size_t i = 0;
    float offset = 0.0f;
    bool wrapped = false;
    // Cast-end events placed since the looping part last began: a pass of the loop that
    // places none would place none on any later pass either.
    Engine::Int32 castEndsInPass = 0;
    // The part before the looping event always plays whole, so a one-shot animation keeps its
    // events after the last cast end (a trigger end closes the last window); the looping part
    // stops at the cast end that completes the count.
    while (loopStart == none || repeatTime > 0) {
        const AnimationEventDesc* e = nullptr;
        float t = 0.0f;
        if (loopStart == none) {
            if (i >= list.size()) {
                break;
            }
            e = &list[i];
            if (e->loopState > 0) {
                if (repeatTime <= 0) {
                    break;  // the count is complete before the looping part
                }
                loopStart = i;
                castEndsInPass = 0;
            }
            if (i > 0 && list[i - 1].stateHash != e->stateHash) {
                offset += list[i - 1].timePt;  // the previous state's length
            }
            t = e->timePt + offset;
        } else {
            if (i >= list.size()) {
                if (castEndsInPass == 0) {
                    break;
                }
                offset += wrapped ? list.back().timePtInLoop : list.back().timePt;
                i = loopStart;
                wrapped = true;
                castEndsInPass = 0;
            }
            e = &list[i];
            t = (wrapped ? e->timePtInLoop : e->timePt) + offset;
        }
        evts.push_back(AnimationEvent{t, e->type});
        if (e->type == eAE_SkillCastEnd) {
            --repeatTime;
            ++castEndsInPass;
        }
        ++i;
    }
    if (repeatTime > 0) {
        actualRepeatTime -= repeatTime;
    }
    return true;
}
