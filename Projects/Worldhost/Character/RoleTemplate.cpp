/*
 * Zeroes the values on construction and keeps indexed access inside the array: index 10 is the
 * last valid one, while reading 11 gives 0 and writing it does nothing.
 */
#include "Projects/Worldhost/Character/RoleTemplate.h"

#include "Projects/Worldhost/Script/PyText.h"

RoleTemplate::RoleTemplate() : mID(-1), mName(), mJob(0), mLevel(0), mValues() {}

void RoleTemplate::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }

Engine::Int32 RoleTemplate::getAttribute(Engine::Int32 index) const {
    return index >= 0 && index < kAttributeCount ? mValues[index] : 0;
}

void RoleTemplate::setAttribute(Engine::Int32 index, Engine::Int32 value) {
    if (index >= 0 && index < kAttributeCount) mValues[index] = value;
}
