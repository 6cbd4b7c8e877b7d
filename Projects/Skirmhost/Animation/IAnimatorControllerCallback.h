#pragma once

class CAnimatorController;

// Receiver of a skill timeline's points (the casting actor). Main thread only.
class IAnimatorControllerCallback {
public:
    virtual ~IAnimatorControllerCallback() = default;

    virtual void OnSkillBegin(const CAnimatorController* controller) = 0;
    virtual void OnSkillEnd(const CAnimatorController* controller) = 0;
    virtual void OnSkillCastStart(const CAnimatorController* controller) = 0;
    virtual void OnSkillCastEnd(const CAnimatorController* controller) = 0;
    virtual void OnSkillTriggerEnd(const CAnimatorController* controller) = 0;
};
