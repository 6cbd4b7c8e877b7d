/*
 * Checks the loaders of the pet tables: templates and stages, growth costs, and talents. Each test
 * writes small tab-separated tables into a temporary directory, loads them and reads the entries
 * back by key; the last one uses the sample settings instead. The loaders differ in strictness,
 * and that is what the tests fix: a missing template table is skipped while a missing growth or
 * talent table fails the load, and a repeated key replaces the earlier row in some tables but is
 * an error in others.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/PetWorld.h"

namespace {

class PetTables : public PetWorld {};

TEST_F(PetTables, TemplateRowsGiveTheirSkillMaps) {
    // The last three arguments of petRow are one skill at level 1, a list at level 1 and a list at
    // level 0. The hand-written row for 2001 ends after its attributes, to show what absent skill
    // cells become.
    ASSERT_TRUE(loadTemplates(
        {petRow(1001, {400, 60}, 5001, "5002;5003", "5004"), petRow(1002, {}, 0, "", ""),
         petRow(1003, {}, 7, ";;5008;;5009;", "5009;"),
         // A name of 70 characters keeps 63.
         "2001\t" + std::string(70, 'n') + "\t2\t3\t1\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11"},
        {}));
    const PetTemplate* first = mPetTemplates.getTemplate(1001);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ((PetTemplate::SkillMap{{5001, 1}, {5002, 1}, {5003, 1}, {5004, 0}}),
              first->getSkills());
    EXPECT_EQ(400, first->getLife());
    EXPECT_EQ(1, first->getJob());
    EXPECT_EQ(1, first->getLevel());
    // A skill cell of 0 is not filtered out: it becomes an entry for id 0 at level 1, so readers
    // of the map can meet that id.
    EXPECT_EQ((PetTemplate::SkillMap{{0, 1}}), mPetTemplates.getTemplate(1002)->getSkills());
    // Empty pieces are skipped; the listed column is applied last.
    EXPECT_EQ((PetTemplate::SkillMap{{7, 1}, {5008, 1}, {5009, 0}}),
              mPetTemplates.getTemplate(1003)->getSkills());
    const PetTemplate* other = mPetTemplates.getTemplate(2001);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(std::string(63, 'n'), other->getName());
    EXPECT_EQ(3, other->getQuality());
    for (Engine::Int32 attribute = 0; attribute < 11; ++attribute)
        EXPECT_EQ(attribute + 1, other->getAttribute(attribute));
    EXPECT_EQ((PetTemplate::SkillMap{{0, 1}}), other->getSkills()) << "skill cells default to 0";
    EXPECT_EQ(nullptr, mPetTemplates.getTemplate(1004));
}

TEST_F(PetTables, StageRowsAreKeyedByJobAndStageTheLaterWinning) {
    // The first two rows share job 1 and stage 2. The row for job 2 stops after Life, and its
    // absent cells read as 0.
    ASSERT_TRUE(loadTemplates(
        {}, {"1\t2\t10\t11\t12\t13\t14\t15\t16", "1\t2\t20\t21\t22\t23\t24\t25\t26", "2\t1\t5"}));
    const PetStageTemplate* stage = mPetTemplates.getStageTemplate(1, 2);
    ASSERT_NE(nullptr, stage);
    EXPECT_EQ(20, stage->getLife());
    EXPECT_EQ(26, stage->getDodge());
    EXPECT_EQ(0, mPetTemplates.getStageTemplate(2, 1)->getAttack());
    // Both parts of the key must match: job 1 exists without stage 3, and stage 1 exists without
    // job 3.
    EXPECT_EQ(nullptr, mPetTemplates.getStageTemplate(1, 3));
    EXPECT_EQ(nullptr, mPetTemplates.getStageTemplate(3, 1));
}

TEST_F(PetTables, MissingTemplateTablesAreSkippedARepeatedIdFails) {
    // No files at all: both tables are skipped and the load succeeds.
    EXPECT_TRUE(mPetTemplates.loadTemplates((mDir.path() + "/nothing/").c_str()));
    // Since the load succeeds without files, isConfigReady is the call that reveals they are
    // absent.
    EXPECT_FALSE(mPetTemplates.isConfigReady((mDir.path() + "/nothing/").c_str()));
    writeTable("pet.txt", kPetHeader, {petRow(1001, {1}), petRow(1001, {2})});
    // A repeated pet id fails the load, unlike a repeated stage. Rows read before the failure are
    // not rolled back.
    EXPECT_FALSE(mPetTemplates.loadTemplates((mDir.path() + "/").c_str()));
    EXPECT_EQ(1, mPetTemplates.getTemplate(1001)->getLife()) << "the first row stays";
}

TEST_F(PetTables, GrowthTablesKeepTheLastValidMaterialAndTheLaterRow) {
    // The four lists are the invoke, upgrade, advance and skill tables. A material is written as
    // type, id and count, with semicolons between several; where one is stored, the last
    // well-formed one is kept.
    ASSERT_TRUE(loadStrengthen({"1\t5,501,2;;5,502,3", "2\t5,600", "3\t"},
                               {"1\t100\t5,501,5", "1\t150\t5,501,6", "2\t0\t"},
                               {"1\t1\t5,501,10", "1\t2\tbroken", "1\t3\t"},
                               {"1\t2\t5111", "1\t3\t5111;;5112;"}));
    const PetStrengthen::Material* invoke = mPetStrengthen.getInvokeCost(1);
    ASSERT_NE(nullptr, invoke);
    EXPECT_EQ(502, invoke->mID);
    EXPECT_EQ(3, invoke->mNum);
    // A row without a valid item leaves no invoke entry.
    EXPECT_EQ(nullptr, mPetStrengthen.getInvokeCost(2));
    EXPECT_EQ(nullptr, mPetStrengthen.getInvokeCost(3));
    ASSERT_NE(nullptr, mPetStrengthen.getUpgradeCost(1));
    EXPECT_EQ(150, mPetStrengthen.getUpgradeCost(1)->mMoney);
    EXPECT_EQ(6, mPetStrengthen.getUpgradeCost(1)->mMaterial.mNum);
    // An upgrade row without a material keeps its entry with type 0, whereas an invoke row in the
    // same state leaves none. Callers must therefore test for null in one case and for type 0 in
    // the other.
    EXPECT_EQ(0, mPetStrengthen.getUpgradeCost(2)->mMaterial.mType);
    // An advance row without a valid material costs nothing.
    for (Engine::Int32 stage : {2, 3}) {
        const PetStrengthen::Material* advance = mPetStrengthen.getAdvanceCost(1, stage);
        // The entry has to exist even when its cell is "broken" or empty: null would mean that
        // there is no such stage, zeros mean that the stage is free of materials.
        ASSERT_NE(nullptr, advance);
        EXPECT_EQ(0, advance->mType);
        EXPECT_EQ(0, advance->mNum);
    }
    EXPECT_EQ(nullptr, mPetStrengthen.getAdvanceSkills(1, 1));
    // The empty pieces in "5111;;5112;" add no skill, and the order of the cell is kept.
    EXPECT_EQ((std::vector<Engine::Int32>{5111, 5112}), *mPetStrengthen.getAdvanceSkills(1, 3));
}

TEST_F(PetTables, GrowthTablesRefuseAMissingFileAndBadSkillRows) {
    const struct {
        const char* mName;
        std::vector<std::string> mSkills;
    } refused[] = {
        {"stage 0", {"1\t0\t5111"}},
        {"job 0", {"0\t1\t5111"}},
        {"a skill that is not a number", {"1\t1\t5111;abc"}},
        {"a skill with trailing text", {"1\t1\t51x"}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.mName);
        PetStrengthen tables;
        // The first three tables hold just a header, which loads without error, so the refusal can
        // come from the skill rows alone.
        writeTable("petInvoke.txt", "Job\tMaterial", {});
        writeTable("petUpgrade.txt", "Level\tMoney\tMaterial", {});
        writeTable("petAdvance.txt", "Job\tStage\tMaterial", {});
        writeTable("petAdvanceSkills.txt", "Job\tStage\tSkills", c.mSkills);
        EXPECT_FALSE(tables.loadConfig((mDir.path() + "/").c_str()));
    }
    PetStrengthen tables;
    EXPECT_FALSE(tables.loadConfig((mDir.path() + "/missing/").c_str()));
    EXPECT_FALSE(tables.isConfigReady((mDir.path() + "/missing/").c_str()));
}

TEST_F(PetTables, TalentRowsAreCheckedColumnByColumn) {
    // The base row is valid and is loaded as such further down. Each refused case changes one cell
    // of a copy, so the refusal can be put down to that cell.
    TalentRow base;
    base.mAttrib = 1;
    base.mAddition = 5;
    auto with = [&base](auto change) {
        TalentRow row = base;
        change(row);
        return talentRow(row);
    };
    const struct {
        const char* mName;
        std::string mRow;
    } refused[] = {
        {"job 0", with([](TalentRow& r) { r.mJob = 0; })},
        {"talent id 0", with([](TalentRow& r) { r.mId = 0; })},
        {"attrib 7", with([](TalentRow& r) { r.mAttrib = 7; })},
        {"attrib -2", with([](TalentRow& r) { r.mAttrib = -2; })},
        {"attrib without addition", with([](TalentRow& r) { r.mAddition = 0; })},
        {"skill without levels", with([](TalentRow& r) { r.mSkillID = 5; })},
        {"unknown prerequisite", with([](TalentRow& r) { r.mPrerequisites = "9"; })},
        {"prerequisite not a number", with([](TalentRow& r) { r.mPrerequisites = "x"; })},
        {"max activate 0", with([](TalentRow& r) { r.mMaxActivate = 0; })},
        {"negative battle point", with([](TalentRow& r) { r.mBattlePoint = -1; })},
        {"point cost 0", with([](TalentRow& r) { r.mPointCost = 0; })},
        {"no materials", with([](TalentRow& r) { r.mMaterials = ""; })},
        {"material of two parts", with([](TalentRow& r) { r.mMaterials = "5,5001"; })},
        {"material type 8", with([](TalentRow& r) { r.mMaterials = "8,5001,1"; })},
        {"material count -1", with([](TalentRow& r) { r.mMaterials = "5,5001,-1"; })},
        {"material not a number", with([](TalentRow& r) { r.mMaterials = "5,50a1,1"; })},
        {"negative money", with([](TalentRow& r) { r.mMoney = -1; })},
    };
    // A new PetTalentTemplate per case keeps rows of an earlier case from causing the refusal, for
    // instance as a repeated id.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.mName);
        PetTalentTemplate talents;
        writeTable("petTalent.txt", kTalentHeader, {c.mRow});
        EXPECT_FALSE(talents.loadConfig((mDir.path() + "/").c_str()));
    }

    // Accepted: a prerequisite of an earlier row or of the row itself, several materials, a
    // percent-only bonus, a repeated id only in another job.
    TalentRow second = base;
    second.mId = 2;
    second.mAttrib = 0;
    second.mAddition = 0;
    second.mPercent = 10;
    // The empty piece is skipped, which leaves 1 and 2; 2 is the row's own id.
    second.mPrerequisites = "1,,2";
    // A count of 0 is accepted here, while -1 is refused above.
    second.mMaterials = "5,5001,1;;6,6001,0";
    second.mSkillID = 5102;
    second.mSkillAddition = 2;
    TalentRow otherJob = base;
    // The copy keeps talent id 1, which is allowed because ids are unique per job.
    otherJob.mJob = 2;
    ASSERT_TRUE(loadTalents({talentRow(base), talentRow(second), talentRow(otherJob)}));
    const PetTalent* talent = mPetTalents.getTalent(1, 2);
    ASSERT_NE(nullptr, talent);
    EXPECT_EQ((std::vector<Engine::Int32>{1, 2}), talent->mPrerequisites);
    // The piece between the two semicolons is skipped, and the material with count 0 is stored
    // like the other.
    ASSERT_EQ(2u, talent->mMaterialsCost.size());
    EXPECT_EQ(6001, talent->mMaterialsCost[1].mID);
    ASSERT_EQ(1u, talent->mAttribAdditions.size());
    EXPECT_EQ(10, talent->mAttribAdditions[0].mAdditionPercent);
    ASSERT_EQ(1u, talent->mSkillAdditions.size());
    EXPECT_EQ(2, talent->mSkillAdditions[0].mAddition);
    EXPECT_NE(nullptr, mPetTalents.getTalent(2, 1));
    EXPECT_EQ(nullptr, mPetTalents.getTalents(3));
    // A repeated id within one job fails.
    PetTalentTemplate repeated;
    writeTable("petTalent.txt", kTalentHeader, {talentRow(base), talentRow(base)});
    EXPECT_FALSE(repeated.loadConfig((mDir.path() + "/").c_str()));
    EXPECT_FALSE(repeated.loadConfig((mDir.path() + "/missing/").c_str()));
}

// The sample tables load, and the invoke material of pet job 1 is a catalogue item.
TEST_F(PetTables, SampleTablesLoad) {
    // Without GS_SOURCE_DIR the path is relative, so the test must then run from the root of the
    // source tree.
    const char* source = std::getenv("GS_SOURCE_DIR");
    const std::string settings =
        std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings/";
    ASSERT_TRUE(mPetTemplates.loadTemplates(settings.c_str()));
    // The load above also succeeds when the files are absent, so this check is needed to prove
    // that they were found.
    ASSERT_TRUE(mPetTemplates.isConfigReady(settings.c_str()));
    ASSERT_TRUE(mPetStrengthen.loadConfig(settings.c_str()));
    ASSERT_TRUE(mPetStrengthen.isConfigReady(settings.c_str()));
    ASSERT_TRUE(mPetTalents.loadConfig(settings.c_str()));
    ASSERT_TRUE(mCatalogue.loadTemplates((settings + "Item/").c_str()));
    const PetStrengthen::Material* invoke = mPetStrengthen.getInvokeCost(1);
    ASSERT_NE(nullptr, invoke);
    // An invoke cost naming an item the catalogue lacks would still load, because the growth
    // tables are read without the catalogue; this lookup ties the two together.
    EXPECT_NE(nullptr,
              mCatalogue.getTemplate(static_cast<Item::ItemType>(invoke->mType), invoke->mID));
    for (Engine::Int32 job : {1, 2}) {
        SCOPED_TRACE(job);
        // The ids checked are 1001 and 2001, one pet for each job.
        EXPECT_NE(nullptr, mPetTemplates.getTemplate(job * 1000 + 1));
        EXPECT_NE(nullptr, mPetTemplates.getStageTemplate(job, 1));
        EXPECT_NE(nullptr, mPetTalents.getTalents(job));
    }
}

}  // namespace
