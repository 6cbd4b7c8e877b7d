/*
 * Bounds-checked access to the fixed-size name and number arrays of the two pet table rows: an
 * index out of range reads as 0 and is ignored on writing.
 */
#include "Projects/Worldhost/Pets/PetTemplate.h"

#include <cstring>

void PetTemplate::setName(const char* name) {
    std::strncpy(mName, name != nullptr ? name : "", sizeof(mName) - 1);
    // strncpy() adds no terminator when it fills the whole length, so the last byte is set here.
    mName[sizeof(mName) - 1] = '\0';
}

Engine::Int32 PetTemplate::getAttribute(Engine::Int32 attribute) const {
    return attribute >= 0 && attribute < kAttributeCount ? mAttributes[attribute] : 0;
}

void PetTemplate::setAttribute(Engine::Int32 attribute, Engine::Int32 value) {
    if (attribute >= 0 && attribute < kAttributeCount) mAttributes[attribute] = value;
}

Engine::Int32 PetStageTemplate::getPercent(Engine::Int32 attribute) const {
    return attribute >= 0 && attribute < kPercentCount ? mPercents[attribute] : 0;
}

void PetStageTemplate::setPercent(Engine::Int32 attribute, Engine::Int32 percent) {
    if (attribute >= 0 && attribute < kPercentCount) mPercents[attribute] = percent;
}
