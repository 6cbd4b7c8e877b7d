/*
 * Loads the real sample tables from disk and checks that they agree with one another. Loading runs
 * as one chain with its output captured, and the test stops if a table fails. After that it walks
 * three jobs over sixty levels and creates a starting role for each job, looking up the role's
 * skills and talents in the loaded definitions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Projects/Worldhost/Character/SkillStrengthen.h"
#include "Projects/Worldhost/Character/TalentStrengthen.h"
#include "support/CharacterWorld.h"

namespace {

std::string sampleSettings() {
    // Without the variable the path is relative to the working directory, so the test must then
    // run from the source root. The trailing slash matters, as file names are appended directly.
    const char* source = std::getenv("GS_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings/";
}

// The tables shipped with the sample load as the world server loads them, and fit together.
class SampleSettings : public CharacterWorld {};

TEST_F(SampleSettings, LoadAndCoverEveryJobAndLevel) {
    const std::string dir = sampleSettings();
    RoleTemplateSet templates;
    SkillStrengthen skillStrengthen;
    TalentStrengthen talentStrengthen;
    testing::internal::CaptureStdout();
    // The chain stops at the first failure, so the captured output then ends with the table that
    // failed.
    const bool loaded =
        mPower.loadConfig((dir + "powercos.txt").c_str()) && templates.loadTemplates(dir.c_str()) &&
        mSkills.loadTemplates((dir + "skillinfo.txt").c_str()) &&
        skillStrengthen.loadConfig(dir.c_str()) &&
        mTalents.loadTemplates((dir + "talent.txt").c_str()) &&
        talentStrengthen.loadConfig(dir.c_str()) && mStrengthen.loadConfig(dir.c_str()) &&
        mShared.loadConfig((dir + "sharedattribute.txt").c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded) << out;
    // Nothing in the sample is refused.
    EXPECT_EQ(std::string::npos, out.find("ERROR")) << out;

    const Engine::Int32 kTopLevel = 60;
    for (Engine::Int32 job = 1; job <= 3; ++job) {
        SCOPED_TRACE(job);
        // Template IDs are job times 1000 plus level, from 1001 up to 3060, and a gap anywhere
        // would end the test.
        for (Engine::Int32 level = 1; level <= kTopLevel; ++level)
            ASSERT_NE(nullptr, templates.getTemplate(job * 1000 + level)) << level;
        // The top level is left out because nothing lies above it to train towards. Below it, the
        // general experience lookup and the one per job must give the same positive number.
        for (Engine::Int32 level = 1; level < kTopLevel; ++level) {
            EXPECT_EQ(mStrengthen.getLevelUpExp(level), mStrengthen.getTrainFullExp(job, level));
            EXPECT_GT(mStrengthen.getLevelUpExp(level), 0);
        }
        // A new role of the job has its defaults defined and a battle point.
        Player* player = makePlayer("Sample" + std::to_string(job), kTopLevel);
        Role* role = mRoles.getRole(mRoles.addRole(job * 1000 + 1, nullptr));
        ASSERT_TRUE(player->addRole(role->getIndex()));
        for (const auto& skill : role->getAllSkill())
            EXPECT_NE(nullptr, mSkills.getSkill(skill.first));
        for (const auto& talent : role->getAllTalent())
            EXPECT_NE(nullptr, mTalents.getTalent(talent.first));
        EXPECT_GT(role->getBattlePoint(true), 0);
        // The first quality is the baseline: its weapon coefficient is 100 for every job.
        EXPECT_EQ(100, mStrengthen.getQualityCos(job, Role::EP_Weapon, 1));
    }
}

}  // namespace
