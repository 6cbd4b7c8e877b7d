#include "Projects/Skirmhost/Animation/CAnimatorController.h"

#include <cassert>
#include <iostream>

#include "Projects/Skirmhost/Animation/CAnimator.h"
#include "Projects/Skirmhost/Animation/IAnimatorControllerCallback.h"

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
    (void)_mpAnimator->GetAllEvents(skillAnimId, animRepeatCnt, info.evts, actual);
    if (actual != animRepeatCnt) {
        std::cerr << "Warning: " << skillId << " don't have enough animation callback "
                  << animRepeatCnt << " auto decreased to " << actual << std::endl;
        info.animRepeat = actual;
    }
    _mSkillInfo[skillId] = std::move(info);
}

bool CAnimatorController::BeginSkill(int skillId) {
    auto found = _mSkillInfo.find(skillId);
    if (found == _mSkillInfo.end() || found->second.evts.empty()) {
        return false;
    }
    StopSkill();
    ++mPlayGeneration;
    _mCurrSkill = skillId;
    _mElapsedSkillTime = 0.0f;
    _mLastEvtIdx = 0;
    _mSkillStart = false;
    _mCntRemain = found->second.animRepeat;
    return true;
}

void CAnimatorController::StopSkill() {
    const Engine::UInt32 generation = ++mPlayGeneration;
    if (_mCurrSkill != 0 && _mpCallback != nullptr) {
        _mpCallback->OnSkillCastEnd(this);
        if (generation != mPlayGeneration) {
            return;  // the receiver began another skill meanwhile; keep it
        }
    }
    _mCurrSkill = 0;
    _mElapsedSkillTime = 0.0f;
    _mLastEvtIdx = 0;
    _mSkillStart = false;
    _mCntRemain = 0;
}

void CAnimatorController::Update(float delta) {
    if (_mCurrSkill == 0) {
        return;
    }
    auto found = _mSkillInfo.find(_mCurrSkill);
    if (found == _mSkillInfo.end()) {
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
    const std::vector<AnimationEvent>& evts = found->second.evts;
    for (Engine::UInt32 index = _mLastEvtIdx; index < evts.size(); ++index) {
        const AnimationEvent evt = evts[index];
        if (evt.t > now) {
            break;
        }
        if (evt.t <= prev) {
            continue;
        }
        _mLastEvtIdx = index;
        if (_mpCallback != nullptr) {
            PerformCallback(evt);
            if (generation != mPlayGeneration) {
                return;  // the receiver stopped or restarted play; `evts` may be gone
            }
        }
    }
    if (!evts.empty() && _mLastEvtIdx == evts.size() - 1) {
        if (_mpCallback != nullptr) {
            _mpCallback->OnSkillEnd(this);
            if (generation != mPlayGeneration) {
                return;  // the receiver began or stopped a skill from the end callback
            }
        }
        _mCurrSkill = 0;
        ++mPlayGeneration;
    }
    _mElapsedSkillTime = now;
}

void CAnimatorController::Release() {
    ++mPlayGeneration;
    _mpCallback = nullptr;
    _mpAnimator = nullptr;
    _mSkillInfo.clear();
    _mCurrSkill = 0;
    _mElapsedSkillTime = 0.0f;
    _mLastEvtIdx = 0;
    _mSkillStart = false;
    _mCntRemain = 0;
}

bool CAnimatorController::GetTimeToNextEvtType(eAnimEvtType type, float& out) const {
    if (_mCurrSkill == 0) {
        return false;
    }
    auto found = _mSkillInfo.find(_mCurrSkill);
    if (found == _mSkillInfo.end()) {
        return false;
    }
    const std::vector<AnimationEvent>& evts = found->second.evts;
    for (size_t index = _mLastEvtIdx; index < evts.size(); ++index) {
        if (evts[index].evtType == type) {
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
