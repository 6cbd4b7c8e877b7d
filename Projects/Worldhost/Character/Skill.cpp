/*
 * Sets the starting values of a skill, with job limit -1 and level limit 1.
 */
#include "Projects/Worldhost/Character/Skill.h"

#include "Projects/Worldhost/Script/PyText.h"

Skill::Skill()
    : mID(0),
      mName(),
      mPowerCos(0),
      mType(0),
      mJobLimit(-1),
      mLevelLimit(1),
      mQuality(SQ_Unknown) {}

void Skill::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }
