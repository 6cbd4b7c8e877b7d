#include "Projects/Worldhost/Pets/PetTalentTree.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/StringUtils.h"

namespace {

const Engine::Int32 kFieldsPerTalent = 2;

Engine::ConsoleLogger& logger() {
    static Engine::ConsoleLogger sLogger("PetTalentTree");
    return sLogger;
}

}  // namespace

std::string PetTalentTree::serialize() const {
    std::string out;
    char entry[32];
    for (const auto& talent : mTalents) {
        std::snprintf(entry, sizeof(entry), "%d,%d;", talent.first, talent.second);
        out += entry;
    }
    return out;
}

bool PetTalentTree::deserialize(const std::string& text) {
    mTalents.clear();
    std::vector<std::string> entries;
    Engine::StringUtils::splitString(text, ";", entries);
    for (const std::string& entry : entries) {
        if (entry.empty()) continue;
        std::vector<std::string> fields;
        Engine::StringUtils::splitString(entry, ",", fields);
        if (static_cast<Engine::Int32>(fields.size()) != kFieldsPerTalent) {
            logger().error("Invalid pet talent data.");
            mTalents.clear();
            return false;
        }
        const Engine::Int32 talentID = std::atoi(fields[0].c_str());
        if (mTalents.count(talentID) != 0) {
            logger().error("Invalid pet talent data: duplicated talentId.");
            mTalents.clear();
            return false;
        }
        mTalents[talentID] = std::atoi(fields[1].c_str());
    }
    return true;
}

Engine::Int32 PetTalentTree::getActivations(Engine::Int32 talentID) const {
    auto found = mTalents.find(talentID);
    return found != mTalents.end() ? found->second : 0;
}
