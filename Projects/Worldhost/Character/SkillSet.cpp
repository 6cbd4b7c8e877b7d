/*
 * Keeps the skill definitions and refreshes them in place. A load first collects the whole file in
 * a temporary map and merges it into the live one only when no row was refused. Known ids are
 * overwritten inside their existing object and new ids are added, so pointers from getSkill
 * survive a reload and then show the new values.
 */
#include "Projects/Worldhost/Character/SkillSet.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

SkillSet* SkillSet::mInstance = nullptr;

SkillSet::SkillSet() : mLogger("SkillSet") { mInstance = this; }

SkillSet::~SkillSet() {
    clearTemplates();
    if (mInstance == this) mInstance = nullptr;
}

SkillSet* SkillSet::getInstance() { return mInstance; }

bool SkillSet::loadTemplates(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    std::unordered_map<Engine::Int32, std::unique_ptr<Skill>> loaded;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        auto skill = std::make_unique<Skill>();
        skill->setID(table.getInteger(row, 0, 0));
        skill->setName(table.getString(row, 1, ""));
        skill->setPowerCos(table.getInteger(row, 2, 0));
        skill->setType(table.getInteger(row, 3, 0));
        skill->setJobLimit(table.getInteger(row, 4, 0));
        skill->setLevelLimit(table.getInteger(row, 5, 0));
        skill->setQuality(static_cast<Skill::SkillQuality>(table.getInteger(row, 6, 0)));
        // Compares only with rows of this file; an id already in mSkills is an update, not a
        // repeat.
        if (loaded.count(skill->getID()) != 0) {
            mLogger.error("Skill id %d already exists.", skill->getID());
            return false;
        }
        const Engine::Int32 id = skill->getID();
        loaded[id] = std::move(skill);
    }
    // Nothing below can refuse a row, so the merge runs to its end. Skills that are live but
    // absent from the new file are left as they were.
    for (auto& entry : loaded) {
        auto found = mSkills.find(entry.first);
        if (found != mSkills.end()) {
            *found->second = *entry.second;
        } else {
            mSkills[entry.first] = std::move(entry.second);
        }
    }
    return true;
}

// Frees the skill objects, which ends the life of pointers handed out by getSkill.
void SkillSet::clearTemplates() { mSkills.clear(); }

const Skill* SkillSet::getSkill(Engine::Int32 id) const {
    auto found = mSkills.find(id);
    return found != mSkills.end() ? found->second.get() : nullptr;
}
