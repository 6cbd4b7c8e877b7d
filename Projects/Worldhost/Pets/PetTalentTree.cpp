#include "Projects/Worldhost/Pets/PetTalentTree.h"

#include <cstdio>

std::string PetTalentTree::serialize() const {
    std::string text;
    char entry[32];
    for (const auto& talent : mTalents) {
        std::snprintf(entry, sizeof(entry), "%d,%d;", talent.first, talent.second);
        text += entry;
    }
    return text;
}
