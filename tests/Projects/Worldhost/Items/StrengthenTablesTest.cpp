/*
 * Checks how ItemStrengthen loads its upgrade, advance and task tables and what it reports when
 * they are faulty. The fixture writes all three files to a scratch folder, runs loadConfig with
 * standard output captured, and keeps the text in mOutput, since error details are only visible
 * there. Bad materials are skipped while the load succeeds; a repeated key or a missing file fails
 * it. A last test runs the loader on the sample settings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Projects/Worldhost/Items/ItemStrengthen.h"
#include "support/ScratchDir.h"

namespace {

const char kUpgradeHeader[] = "Level\tExp\tPerExp\tMoney";
const char kAdvanceHeader[] = "SrcID\tDstID\tQualityExp";
const char kTaskHeader[] = "Key\tM1\tM2\tM3\tM4\tM5\tM6\tM7\tM8";

// The three tables in a scratch folder, loaded with what the loader printed.
class StrengthenTables : public testing::Test {
protected:
    // Data rows for each table, without the header line. An empty list gives a file with a header
    // only, which loads successfully.
    struct Files {
        std::vector<std::string> mUpgrade;
        std::vector<std::string> mAdvance;
        std::vector<std::string> mTask;
    };

    void write(const char* name, const char* header, const std::vector<std::string>& rows) {
        std::string text = std::string(header) + "\n";
        for (const std::string& row : rows) text += row + "\n";
        mDir.write(name, text);
    }

    // Rewrites all three files on each call, so rows of an earlier load in the same test cannot
    // linger on disk. Capturing ends before the result is returned, so a later failure message is
    // printed normally.
    bool load(const Files& files) {
        write("itemupgrade.txt", kUpgradeHeader, files.mUpgrade);
        write("itemadvance.txt", kAdvanceHeader, files.mAdvance);
        write("itemtask.txt", kTaskHeader, files.mTask);
        testing::internal::CaptureStdout();
        const bool loaded = mTables.loadConfig((mDir.path() + "/").c_str());
        mOutput = testing::internal::GetCapturedStdout();
        return loaded;
    }

    bool printed(const std::string& text) const { return mOutput.find(text) != std::string::npos; }

    // The materials of a task key as "type,id,count" joined by " ".
    std::string materialsOf(Engine::Int32 key) const {
        auto found = mTables.getItemTaskInfo().find(key);
        if (found == mTables.getItemTaskInfo().end()) return "<none>";
        std::string text;
        for (const auto& entry : found->second) {
            const ItemStrengthen::Material& m = entry.second;
            text += (text.empty() ? "" : " ") + std::to_string(m.mType) + "," +
                    std::to_string(m.mID) + "," + std::to_string(m.mNum);
        }
        return text;
    }

    ScratchDir mDir;
    ItemStrengthen mTables;
    std::string mOutput;
};

TEST_F(StrengthenTables, LoadsTheThreeTablesByKey) {
    // The row "3" has only its key, to show that absent cells do not fail the load. Task 7 leaves
    // its second material cell empty and puts two materials into the third; they come out as one
    // list in cell order.
    ASSERT_TRUE(load({{"1\t100\t10\t500", "2\t250\t12\t1200", "3"},
                      {"10000001\t10000002\t200"},
                      {"7\t5,50000001,10\t\t5,50000002,5;4,40000001,1"}}))
        << mOutput;
    ASSERT_EQ(3u, mTables.getUpgradeInfo().size());
    const ItemStrengthen::UpgradeInfo& second = mTables.getUpgradeInfo().at(2);
    EXPECT_EQ(2, second.mLevel);
    EXPECT_EQ(250, second.mExp);
    EXPECT_EQ(12, second.mPerExp);
    EXPECT_EQ(1200, second.mMoney);
    EXPECT_EQ(0, mTables.getUpgradeInfo().at(3).mMoney) << "empty cells read 0";
    ASSERT_EQ(1u, mTables.getAdvanceInfo().count(10000001));
    EXPECT_EQ(10000002, mTables.getAdvanceInfo().at(10000001).mDstID);
    EXPECT_EQ(200, mTables.getAdvanceInfo().at(10000001).mQualityExp);
    EXPECT_EQ("5,50000001,10 5,50000002,5 4,40000001,1", materialsOf(7));
}

TEST_F(StrengthenTables, ABadMaterialIsLoggedWithRowAndColumnAndSkipped) {
    // The faults are a missing count, a fourth part and an ID that is no number. Reported rows
    // count from 0 after the header and columns from 0 at the key, so task 2 is row 1 and its
    // first material cell is column 1. The good material in the third cell survives its faulty
    // neighbours.
    ASSERT_TRUE(load({{}, {}, {"1\t5,50000001,10", "2\t5,50000001\t4,40000001,2,9;4,x,1\t5,2,3"}}));
    EXPECT_TRUE(printed("material 5,50000001 parse failed.")) << mOutput;
    EXPECT_TRUE(printed("itemtask.txt row 1 column 1")) << mOutput;
    EXPECT_TRUE(printed("material 4,40000001,2,9 parse failed.")) << mOutput;
    EXPECT_TRUE(printed("material 4,x,1 parse failed.")) << mOutput;
    EXPECT_TRUE(printed("itemtask.txt row 1 column 2")) << mOutput;
    EXPECT_EQ("5,2,3", materialsOf(2));
    EXPECT_EQ("5,50000001,10", materialsOf(1));
}

TEST_F(StrengthenTables, RepeatedKeysFailTheLoadWithRowAndColumn) {
    struct Case {
        const char* mName;
        Files mFiles;
        std::vector<std::string> mPrinted;
    };
    // The reported row is that of the repeat and not of the first use: the third upgrade row is
    // row 2, the second advance row is row 1. The other tables are left empty so that only the
    // repeated key can fail the load.
    const Case cases[] = {
        {"upgrade level",
         {{"1\t100", "2\t200", "2\t300"}, {}, {}},
         {"Load item upgrade info failed because of key [2] repeated.",
          "itemupgrade.txt row 2 column 0"}},
        {"advance source",
         {{}, {"10000001\t10000002", "10000001\t10000003"}, {}},
         {"Load item advance info failed because of key [10000001] repeated.",
          "itemadvance.txt row 1 column 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_FALSE(load(c.mFiles));
        for (const std::string& line : c.mPrinted) EXPECT_TRUE(printed(line)) << mOutput;
    }
}

TEST_F(StrengthenTables, AMissingFileFailsTheLoad) {
    // Puts all three files in place first, so that the later failure comes from the removed one
    // alone. The folder is passed here without the trailing slash that load adds; both forms work.
    ASSERT_TRUE(load({{"1\t100"}, {}, {}}));
    EXPECT_TRUE(mTables.isConfigReady(mDir.path().c_str()));

    std::remove(mDir.file("itemtask.txt").c_str());
    // One capture covers both calls, so the checks below show that the messages appeared but not
    // which call printed them.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mTables.isConfigReady(mDir.path().c_str()));
    EXPECT_FALSE(mTables.loadConfig(mDir.path().c_str()));
    mOutput = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(printed("can not find config " + mDir.file("itemtask.txt"))) << mOutput;
    EXPECT_TRUE(printed("Load " + mDir.file("itemtask.txt") + " failed.")) << mOutput;
}

TEST(StrengthenSample, TheSampleTablesLoad) {
    // The test needs this environment variable to find the sample folder. The ASSERT stops it
    // before a std::string is built from a null pointer.
    const char* source = std::getenv("GS_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    ItemStrengthen tables;
    const std::string folder = std::string(source) + "/sample/Worldhost/settings/Item/";
    ASSERT_TRUE(tables.isConfigReady(folder.c_str()));
    testing::internal::CaptureStdout();
    const bool loaded = tables.loadConfig(folder.c_str());
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded) << output;
    // A bad material does not make loadConfig return false, so the output has to be searched for
    // it as well.
    EXPECT_EQ(std::string::npos, output.find("parse failed")) << output;
    EXPECT_FALSE(tables.getUpgradeInfo().empty());
    EXPECT_FALSE(tables.getAdvanceInfo().empty());
    EXPECT_FALSE(tables.getItemTaskInfo().empty());
}

}  // namespace
