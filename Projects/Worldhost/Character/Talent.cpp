/*
 * Sets a talent's starting values and copies its name into the fixed-size buffer.
 */
#include "Projects/Worldhost/Character/Talent.h"

#include "Projects/Worldhost/Script/PyText.h"

Talent::Talent()
    : mID(0), mName(), mPowerCos(0), mType(0), mJobLimit(-1), mLevelLimit(1), mLevel(0) {}

void Talent::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }
