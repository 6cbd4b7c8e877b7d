/*
 * Plays the timed events of one skill at a time and reports them to a receiver. Registering a
 * skill has CAnimator expand its animation into a list of events; BeginSkill points the play state
 * at that list, and successive Update calls walk it with a running clock. Init must come before
 * any registration, and registration before BeginSkill. A receiver may call back into the
 * controller, so mPlayGeneration is compared afterwards to notice that play has changed.
 */
#include "Projects/Skirmhost/Animation/CAnimatorController.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>

#include "Projects/Skirmhost/Animation/CAnimator.h"
#include "Projects/Skirmhost/Animation/IAnimatorControllerCallback.h"

namespace {

bool earlier(const AnimationEvent& a, const AnimationEvent& b) {
    // By the bits of the time, so that any value read from a file orders strictly.
    Engine::UInt32 ta = 0;
    Engine::UInt32 tb = 0;
    // From zero up the bit patterns rank as the numbers do: 0.5 is 0x3F000000, below 1.0 at
    // 0x3F800000. Compared as floats, a NaN would count as equal to every time and break the set's
    // ordering.
    std::memcpy(&ta, &a.t, sizeof(ta));
    std::memcpy(&tb, &b.t, sizeof(tb));
    return ta != tb ? ta < tb : a.evtType < b.evtType;
}

struct TimelineLess {
    bool operator()(const std::vector<AnimationEvent>& a,
                    const std::vector<AnimationEvent>& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), earlier);
    }
};

// Every hero of a class registers the same timelines, and the heroes of a thousand battles
// would each read their own copy from far apart in memory: the play state reads one copy per
// distinct timeline instead, which stays in the caches. The copies live as long as the
// process; there are as many as the settings hold distinct timelines.
const std::vector<AnimationEvent>* sharedTimeline(const std::vector<AnimationEvent>& evts) {
    static std::mutex mutex;
    static std::set<std::vector<AnimationEvent>, TimelineLess> timelines;
    std::lock_guard<std::mutex> lock(mutex);
    // A set never moves its elements, so the address stays good while others are inserted; for an
    // equal list insert returns the one already there.
    return &*timelines.insert(evts).first;
}

}  // namespace

void CAnimatorController::Init(IAnimatorControllerCallback* pCallback, CAnimator* pAnimator) {
    assert(pAnimator != nullptr);
    _mpCallback = pCallback;
    _mpAnimator = pAnimator;
}

void CAnimatorController::RegisterSkillInfo(int skillId, int skillAnimId, int animRepeatCnt) {
    assert(_mpAnimator != nullptr);
    if (_mpAnimator == nullptr) {
        return;
    }
    ControllerSkillInfo info;
    info.skillId = skillId;
    info.animId = skillAnimId;
    info.animRepeat = animRepeatCnt;
    Engine::Int32 actual = 0;
    std::vector<AnimationEvent> evts;
    (void)_mpAnimator->GetAllEvents(skillAnimId, animRepeatCnt, evts, actual);
    if (actual != animRepeatCnt) {
        std::cerr << "Warning: " << skillId << " don't have enough animation callback "
                  << animRepeatCnt << " auto decreased to " << actual << std::endl;
        info.animRepeat = actual;
    }
    info.evts = sharedTimeline(evts);
    ControllerSkillInfo& stored = _mSkillInfo[skillId];
    stored = std::move(info);
    // mCurrEvts and mCurrEvtCount are copies of what the registration held, so replacing the
    // played skill's entry must refresh them.
    if (_mCurrSkill == skillId) playTimeline(&stored);
}

bool CAnimatorController::BeginSkill(int skillId) {
    auto found = _mSkillInfo.find(skillId);
    if (found == _mSkillInfo.end() || found->second.evts == nullptr ||
        found->second.evts->empty()) {
        return false;
    }
    // Comes after the checks, so a refused skill leaves the current one playing, and before the
    // new state is set, since stopping clears those same fields.
    StopSkill();
    ++mPlayGeneration;
    _mCurrSkill = skillId;
    playTimeline(&found->second);
    _mElapsedSkillTime = 0.0f;
    _mLastEvtIdx = 0;
    // OnSkillBegin is not called here; the next Update makes that call when it finds this false.
    _mSkillStart = false;
    _mCntRemain = found->second.animRepeat;
    return true;
}

void CAnimatorController::StopSkill() {
    // Taken after the increment, so a different value after the callback can only come from the
    // receiver.
    const Engine::UInt32 generation = ++mPlayGeneration;
    if (_mCurrSkill != 0 && _mpCallback != nullptr) {
        _mpCallback->OnSkillCastEnd(this);
        if (generation != mPlayGeneration) {
            return;  // the receiver began another skill meanwhile; keep it
        }
    }
    _mCurrSkill = 0;
    playTimeline(nullptr);
    _mElapsedSkillTime = 0.0f;
    _mLastEvtIdx = 0;
    _mSkillStart = false;
    _mCntRemain = 0;
}

void CAnimatorController::playTimeline(const ControllerSkillInfo* info) {
    mCurrInfo = info;
    const std::vector<AnimationEvent>* evts = info != nullptr ? info->evts : nullptr;
    mCurrEvts = evts != nullptr ? evts->data() : nullptr;
    mCurrEvtCount = evts != nullptr ? static_cast<Engine::UInt32>(evts->size()) : 0;
}

void CAnimatorController::Update(float delta) {
    if (_mCurrSkill == 0) {
        return;
    }
    if (mCurrInfo == nullptr) {
        _mCurrSkill = 0;
        return;
    }
    const Engine::UInt32 generation = mPlayGeneration;
    const float prev = _mElapsedSkillTime;
    const float now = prev + delta;
    if (!_mSkillStart) {
        _mSkillStart = true;
        if (_mpCallback != nullptr) {
            _mpCallback->OnSkillBegin(this);
            if (generation != mPlayGeneration) {
                return;
            }
        }
    }
    const AnimationEvent* const evts = mCurrEvts;
    const Engine::UInt32 count = mCurrEvtCount;
    // Fires the events in the window from `prev`, excluded, to `now`, included. With events at
    // 0.10, 0.25 and 0.40, prev 0.2 and now 0.3, the first is skipped, the second fires and the
    // third ends the scan, which relies on time order. The next frame starts again at the second
    // event and skips it as past.
    for (Engine::UInt32 index = _mLastEvtIdx; index < count; ++index) {
        const AnimationEvent evt = evts[index];
        if (evt.t > now) {
            break;
        }
        if (evt.t <= prev) {
            continue;
        }
        // Set before the callback so that GetTimeToNextEvtType, called from there, searches from
        // this event on.
        _mLastEvtIdx = index;
        if (_mpCallback != nullptr) {
            PerformCallback(evt);
            if (generation != mPlayGeneration) {
                return;  // the receiver stopped or restarted play; `evts` may be gone
            }
        }
    }
    if (count > 0 && _mLastEvtIdx == count - 1) {
        if (_mpCallback != nullptr) {
            _mpCallback->OnSkillEnd(this);
            if (generation != mPlayGeneration) {
                return;  // the receiver began or stopped a skill from the end callback
            }
        }
        _mCurrSkill = 0;
        playTimeline(nullptr);
        ++mPlayGeneration;
    }
    // Reached only when no callback changed play; otherwise this would overwrite the zero that
    // BeginSkill set for the new skill.
    _mElapsedSkillTime = now;
}

void CAnimatorController::Release() {
    // Counted on rather than reset, so an Update whose callback released the controller sees a
    // change and leaves.
    ++mPlayGeneration;
    _mpCallback = nullptr;
    _mpAnimator = nullptr;
    _mSkillInfo.clear();
    _mCurrSkill = 0;
    playTimeline(nullptr);
    _mElapsedSkillTime = 0.0f;
    _mLastEvtIdx = 0;
    _mSkillStart = false;
    _mCntRemain = 0;
}

bool CAnimatorController::GetTimeToNextEvtType(eAnimEvtType type, float& out) const {
    if (_mCurrSkill == 0 || mCurrInfo == nullptr) {
        return false;
    }
    const AnimationEvent* const evts = mCurrEvts;
    for (size_t index = _mLastEvtIdx; index < mCurrEvtCount; ++index) {
        if (evts[index].evtType == type) {
            // While Update makes its callbacks, _mElapsedSkillTime still holds the time at the
            // start of the frame, so the result is measured from there.
            out = evts[index].t - _mElapsedSkillTime;
            return true;
        }
    }
    return false;
}

void CAnimatorController::PerformCallback(const AnimationEvent& evt) {
    if (evt.evtType == eAE_SkillCastEnd) {
        --_mCntRemain;
    }
    if (_mpCallback == nullptr) {
        return;
    }
    switch (evt.evtType) {
        case eAE_SkillCastStart:
            _mpCallback->OnSkillCastStart(this);
            break;
        case eAE_SkillCastEnd:
            _mpCallback->OnSkillCastEnd(this);
            break;
        case eAE_SkillTriggerEnd:
            _mpCallback->OnSkillTriggerEnd(this);
            break;
        case eAE_Max:
            break;
    }
}

const ControllerSkillInfo* CAnimatorController::getSkillInfo(int skillId) const {
    auto found = _mSkillInfo.find(skillId);
    return found != _mSkillInfo.end() ? &found->second : nullptr;
}
