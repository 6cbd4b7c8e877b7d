// The character model's settings tables, loaded once at start-up.

#include "Projects/Worldhost/Worldhost.h"

// Runs a fixed list of loaders in array order, each on its own member table, and returns false at
// the first failure, with no undoing of earlier loads and no attempt at later ones.
bool Worldhost::loadCharacterTables() {
    struct Step {
        const char* mLine;
        std::function<bool()> mLoad;
    };
    // Building the array loads nothing, since each lambda runs only when the loop below calls it.
    const Step steps[] = {
        {"Loading PowerCos data...", [this] { return mPower.loadConfig("settings/powercos.txt"); }},
        {"Loading role templates...",
         [this] { return mRoleTemplateSet.loadTemplates("settings/"); }},
        {"Loading skill info...",
         [this] { return mSkillSet.loadTemplates("settings/skillinfo.txt"); }},
        {"Loading skill upgrade info...",
         [this] { return mSkillStrengthen.loadConfig("settings/"); }},
        {"Loading talent info...",
         [this] { return mTalentSet.loadTemplates("settings/talent.txt"); }},
        {"Loading talent upgrade info...",
         [this] { return mTalentStrengthen.loadConfig("settings/"); }},
        {"Loading role strengthen info...",
         [this] { return mRoleStrengthen.loadConfig("settings/"); }},
        {"Loading SharedAttribute info...",
         [this] { return mSharedAttrConfig.loadConfig("settings/sharedattribute.txt"); }},
    };
    for (const Step& step : steps) {
        // Logged before the load because the error text names no table; if the talent step fails,
        // this line is what identifies it.
        mLogger.log("%s", step.mLine);
        if (!step.mLoad()) {
            mLogger.error("failed!");
            return false;
        }
    }
    return true;
}
