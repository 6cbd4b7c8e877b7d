#pragma once

#include <map>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Animation/AnimationEvent.h"

class CAnimator;
class IAnimatorControllerCallback;

// A skill registered with a controller: its expanded timeline.
struct ControllerSkillInfo {
    int skillId = 0;
    int animId = 0;
    int animRepeat = 0;                // cast-end events the timeline holds
    // In time order, in one copy shared by every controller that registered the same events.
    const std::vector<AnimationEvent>* evts = nullptr;
};

// Plays one skill's timeline at a time with the frame clock and calls the receiver back at
// each point that falls due. The actor owns one, beside its animator. Main thread only.
class CAnimatorController {
public:
    CAnimatorController() { Release(); }
    CAnimatorController(const CAnimatorController&) = delete;
    CAnimatorController& operator=(const CAnimatorController&) = delete;

    // `pAnimator` is required and borrowed, as is `pCallback` (may be null).
    void Init(IAnimatorControllerCallback* pCallback, CAnimator* pAnimator);
    // Builds and stores the timeline of `skillId` from animation `skillAnimId`, replacing an
    // earlier one; warns on standard error when fewer cast ends than asked could be placed.
    void RegisterSkillInfo(int skillId, int skillAnimId, int animRepeatCnt);
    // Starts playing a registered skill with a non-empty timeline (stopping the one played);
    // false, nothing changed, otherwise.
    bool BeginSkill(int skillId);
    // Stops the skill being played; the receiver gets a cast end for it.
    void StopSkill();
    // Advances the played skill by `delta` seconds and makes the callbacks that fall due, in
    // timeline order. A callback that stops or restarts the skill ends the scan.
    void Update(float delta);
    // Drops receiver, animator, registered skills and play state.
    void Release();

    // Seconds until the next event of `type` from the last one fired; false when there is
    // none or no skill is played.
    bool GetTimeToNextEvtType(eAnimEvtType type, float& out) const;
    // The callback of one event.
    void PerformCallback(const AnimationEvent& evt);

    int getCurrSkill() const { return _mCurrSkill; }
    const ControllerSkillInfo* getSkillInfo(int skillId) const;
    // Asks for the play state, ahead of the frame's update.
    void prefetch() const { __builtin_prefetch(&_mCurrSkill); }

private:
    // Points the play state at a registered skill's timeline, or at none.
    void playTimeline(const ControllerSkillInfo* info);

    // The play state and the receiver first: a frame's update reads only these.
    int _mCurrSkill = 0;              // 0: none
    float _mElapsedSkillTime = 0.0f;  // seconds
    Engine::UInt32 _mLastEvtIdx = 0;
    bool _mSkillStart = false;
    int _mCntRemain = 0;
    // Changes whenever play starts, stops or is released, so that an update notices a
    // callback that did so.
    Engine::UInt32 mPlayGeneration = 0;
    // The played skill's registration, null exactly when no skill is played, and its events
    // (the shared copy) kept beside the play state so that a frame reads them without walking
    // the registered skills.
    const ControllerSkillInfo* mCurrInfo = nullptr;
    const AnimationEvent* mCurrEvts = nullptr;
    Engine::UInt32 mCurrEvtCount = 0;
    IAnimatorControllerCallback* _mpCallback = nullptr;
    CAnimator* _mpAnimator = nullptr;
    std::map<int, ControllerSkillInfo> _mSkillInfo;
};
