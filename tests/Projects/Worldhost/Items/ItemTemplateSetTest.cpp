/*
 * Writes item tables into a scratch folder, loads them with ItemTemplateSet and checks the
 * templates, suits, specials and console texts that come out. Helpers build the tab-separated
 * rows, and write() puts down a full set of files, because a load fails when one is missing. A
 * load installs the suits as it goes but merges the item templates only once all tables have been
 * read, so a refused row leaves no new templates. The later tests cover a missing file, a second
 * load over live templates and the sample settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/WorldRandom.h"
#include "support/ScratchDir.h"

namespace {

// The seven item tables; write() adds the suit and special tables to make nine.
const char* const kItemFiles[] = {"itemweapon.txt",     "itemarmor.txt",    "itembox.txt",
                                  "itemconsumable.txt", "itemmaterial.txt", "itemtalent.txt",
                                  "itemstone.txt"};

// One item row: id, type, sub type, name, then the given cells from column 4 on (spar,
// quality, level, job, stack, price, delay, four attribute groups, suit, special); missing
// attribute groups are "-1 0 0 0".
std::string itemRow(Engine::Int32 id, Engine::Int32 type, const std::string& rest = "") {
    // itemRow(10000000, 1) starts as 10000000, 1, 0, name10000000.
    std::string row =
        std::to_string(id) + "\t" + std::to_string(type) + "\t0\tname" + std::to_string(id);
    // Without further cells the row ends after the name, with no trailing tab, and the loader has
    // to fill in the missing columns.
    if (!rest.empty()) row += "\t" + rest;
    return row;
}

// The cells of column 4 on with a stack size and attribute groups.
std::string cells(Engine::Int32 maxNum, const std::string& attributes = "-1\t0\t0\t0",
                  const std::string& tail = "0\t0") {
    // Four zeros fill columns 4 to 7, the stack size is column 8, and price and delay follow, so
    // the attribute groups start at column 11.
    std::string row = "0\t0\t0\t0\t" + std::to_string(maxNum) + "\t0\t0\t" + attributes;
    // A group has four cells, so n groups hold 4n - 1 tabs: 3 / 4 + 1 = 1 for one group and 15 / 4
    // + 1 = 4 for four.
    const size_t groups = 1 + std::count(attributes.begin(), attributes.end(), '\t') / 4;
    // Padding to four groups keeps the tail in columns 27 and 28, suit and special.
    for (size_t g = groups; g < 4; ++g) row += "\t-1\t0\t0\t0";
    return row + "\t" + tail;
}

// A settings folder of the nine tables: each file a header and the rows given for it.
class Catalogue : public testing::Test {
protected:
    typedef std::map<std::string, std::vector<std::string>> Files;

    // Writes the folder (every file, empty unless listed) and loads it; the console output
    // is kept in mOutput.
    bool load(const Files& files) {
        write(files);
        // The loader reports refused rows on the console, so the output is caught for the tests to
        // search.
        testing::internal::CaptureStdout();
        const bool loaded = mCatalogue.loadTemplates(folder().c_str());
        mOutput = testing::internal::GetCapturedStdout();
        return loaded;
    }

    // Each call rewrites all nine files, so rows of an earlier call do not linger. A key in files
    // that is not one of the nine names is ignored.
    void write(const Files& files) {
        std::vector<std::string> names = {"itemsuit.txt", "itemspecial.txt"};
        for (const char* name : kItemFiles) names.push_back(name);
        for (const std::string& name : names) {
            // The header is not counted in the loader's messages: the first data row is row 0.
            std::string text = "header\n";
            const auto rows = files.find(name);
            if (rows != files.end()) {
                for (const std::string& row : rows->second) text += row + "\n";
            }
            mDir.write("Item/" + name, text);
        }
    }

    // The slash at the end is needed, since file names are appended directly to this text.
    std::string folder() const { return mDir.path() + "/Item/"; }

    ScratchDir mDir;
    ItemTemplateSet mCatalogue;
    std::string mOutput;
};

TEST_F(Catalogue, TableOfFiles) {
    struct Case {
        const char* mName;
        Files mFiles;
        bool mLoads;
        std::vector<std::string> mLogged;  // texts the console output holds
        // May be null when a case has nothing to look up after the load.
        std::function<void(ItemTemplateSet&)> mCheck;
    };
    const Case cases[] = {
        {"lowest and highest ids",
         {{"itemweapon.txt", {itemRow(10000000, 1), itemRow(99999999, 1)}}},
         true,
         {},
         [](ItemTemplateSet& c) {
             // Both limits are valid themselves, so an id has exactly eight digits.
             EXPECT_NE(nullptr, c.getTemplate(Item::IMT_Weapon, 10000000));
             EXPECT_NE(nullptr, c.getTemplate(Item::IMT_Weapon, 99999999));
             EXPECT_EQ(2u, c.getTemplates(Item::IMT_Weapon).size());
         }},
        {"id below the range",
         {{"itemweapon.txt", {itemRow(10000001, 1), itemRow(9999999, 1)}}},
         false,
         {"ItemID error at file ", "itemweapon.txt at line 1 ..ItemID 9999999 is invalid.",
          "Refused row 1 column 0 of "},
         [](ItemTemplateSet& c) { EXPECT_EQ(nullptr, c.getTemplate(Item::IMT_Weapon, 10000001)); }},
        {"id above the range",
         {{"itemstone.txt", {itemRow(100000000, 7)}}},
         false,
         {"itemstone.txt at line 0 ..ItemID 100000000 is invalid."},
         nullptr},
        {"attribute ids outside 0..6 are dropped, -1 is none",
         {{"itemweapon.txt",
           {itemRow(11000001, 1, cells(1, "7\t5\t5\t1\t-2\t6\t6\t1\t0\t10\t20\t1\t6\t60\t70\t2"))}},
          {"itemarmor.txt", {itemRow(22000001, 2, cells(1))}}},
         true,
         {},
         [](ItemTemplateSet& c) {
             // The row lists attributes 7, -2, 0 and 6. The first two are skipped with all four of
             // their cells, so the groups behind them still line up.
             const Item::AttributeTable kept =
                 c.getTemplate(Item::IMT_Weapon, 11000001)->getItemAttribute();
             ASSERT_EQ(2u, kept.size());
             // The cells of a group are attribute, base, add and weight: 0, 10, 20, 1 here.
             EXPECT_EQ(10, kept.at(0).mBase);
             EXPECT_EQ(20, kept.at(0).mAdd);
             EXPECT_EQ(1, kept.at(0).mWeight);
             EXPECT_EQ(70, kept.at(6).mAdd);
             EXPECT_EQ(2, kept.at(6).mWeight);
             EXPECT_TRUE(c.getTemplate(Item::IMT_Armor, 22000001)->getItemAttribute().empty());
         }},
        {"one id under two types is two kinds",
         {{"itemweapon.txt", {itemRow(12345678, 1), itemRow(12345678, 2)}}},
         true,
         {},
         [](ItemTemplateSet& c) {
             // Templates are keyed by type and id together, so the second row does not clash with
             // the first.
             EXPECT_EQ(Item::IMT_Weapon, c.getTemplate(Item::IMT_Weapon, 12345678)->getItemType());
             EXPECT_EQ(Item::IMT_Armor, c.getTemplate(Item::IMT_Armor, 12345678)->getItemType());
         }},
        {"the same kind twice, across files",
         {{"itemweapon.txt", {itemRow(12345678, 1)}},
          {"itembox.txt", {itemRow(33000001, 3), itemRow(12345678, 1)}}},
         false,
         {"Item 1:12345678 is already exists.", "Refused row 1 column 0 of ", "itembox.txt"},
         [](ItemTemplateSet& c) { EXPECT_EQ(nullptr, c.getTemplate(Item::IMT_Weapon, 12345678)); }},
        {"the type column decides, not the file",
         {{"itemarmor.txt", {itemRow(11000002, 1)}}},
         true,
         {},
         [](ItemTemplateSet& c) {
             EXPECT_NE(nullptr, c.getTemplate(Item::IMT_Weapon, 11000002));
             EXPECT_EQ(nullptr, c.getTemplate(Item::IMT_Armor, 11000002));
         }},
        {"a repeated suit row keeps the last; defaults",
         {{"itemsuit.txt", {"5\t2\t10\t1\t3", "5\t2\t20\t2\t4", "5\t4\t30", "6\t1\t7"}}},
         true,
         {},
         [](ItemTemplateSet& c) {
             // A suit row starts with suit, piece count, power and attribute type. The second row
             // for 5 and 2 replaces the first, which leaves entries for 2 and 4 pieces.
             ASSERT_EQ(2u, c.getItemSuitInfo(5).size());
             EXPECT_EQ(20, c.getItemSuitInfo(5).at(2).mPower);
             EXPECT_EQ(2, c.getItemSuitInfo(5).at(2).mAttrType);
             // The row for 4 pieces ends after the power, and the missing attribute type reads as
             // -1.
             EXPECT_EQ(-1, c.getItemSuitInfo(5).at(4).mAttrType);
             EXPECT_EQ(30, c.getItemSuitPower(5, 4));
             // The piece count must match exactly: 3 pieces do not fall back to the power for 2.
             EXPECT_EQ(0, c.getItemSuitPower(5, 3));
             EXPECT_TRUE(c.getItemSuitInfo(9).empty());
         }},
        {"a repeated special id",
         {{"itemspecial.txt", {"1\t1001\t30", "2\t1001\t40"}}},
         false,
         {"ItemSpecialID 1001 is already exists.", "Refused row 1 column 1 of ", "itemspecial.txt"},
         [](ItemTemplateSet& c) { EXPECT_EQ(0, c.createItemSpecialID(1)); }},
        {"special lists and powers",
         {{"itemspecial.txt", {"1\t1001\t30", "2\t2001\t50", "2\t2002\t60"}}},
         true,
         {},
         [](ItemTemplateSet& c) {
             // A special row is type, special id and power. A type without ids gives 0, and so
             // does the power of an unknown id.
             EXPECT_EQ(1001, c.createItemSpecialID(1));
             EXPECT_EQ(0, c.createItemSpecialID(3));
             EXPECT_EQ(60, c.getItemSpePower(2002));
             EXPECT_EQ(0, c.getItemSpePower(3001));
             // This fixed draw replaces the random source. It checks that the range for two ids is
             // 0 to 1, both included, and picks index 1, which is 2002.
             WorldRandom::setSource([](Engine::Int32 low, Engine::Int32 high) {
                 EXPECT_EQ(0, low);
                 EXPECT_EQ(1, high);
                 return 1;
             });
             EXPECT_EQ(2002, c.createItemSpecialID(2));
             // Takes the fixed draw away again, or its range checks would run in later tests.
             WorldRandom::setSource(nullptr);
         }},
        {"narrow fields keep their low 16 bits",
         {{"itemmaterial.txt", {itemRow(55000001, 5, "0\t0\t65537\t65539\t65635")}}},
         true,
         {},
         [](ItemTemplateSet& c) {
             const ItemTemplate* t = c.getTemplate(Item::IMT_Material, 55000001);
             // 65537 - 65536 = 1, and in the same way 65539 becomes 3 and 65635 becomes 99.
             EXPECT_EQ(1, t->getLevelLimitation());
             EXPECT_EQ(3, t->getJobLimitation());
             EXPECT_EQ(99, t->getMaxNum());
         }},
        {"a stack size of 0 reads as 1",
         {{"itemconsumable.txt", {itemRow(44000001, 4, cells(99)), itemRow(44000002, 4)}}},
         true,
         {"Stack size 0 of item 4:44000002 at row 1 column 8 of ", "itemconsumable.txt"},
         [](ItemTemplateSet& c) {
             EXPECT_EQ(99, c.getTemplate(Item::IMT_Consumable, 44000001)->getMaxNum());
             // The row ends after its name, so the stack cell is missing, reads as 0 and is raised
             // to 1. The load still succeeds and only prints a message.
             EXPECT_EQ(1, c.getTemplate(Item::IMT_Consumable, 44000002)->getMaxNum());
         }},
        {"every column of an item row",
         {{"itemtalent.txt",
           {"66000001\t6\t601\tTalent Book of a name longer than sixty-three characters, "
            "cut short\t7\t3\t12\t2\t50\t80\t3600\t1\t40\t5\t2\t-1\t0\t0\t0\t-1\t0\t0\t0\t-1\t0\t0"
            "\t0\t9\t4"}}},
         true,
         {},
         [](ItemTemplateSet& c) {
             const ItemTemplate* t = c.getTemplate(Item::IMT_Talent, 66000001);
             ASSERT_NE(nullptr, t);
             EXPECT_EQ(Item::IST_Book, t->getItemSubType());
             // The name in the row is longer; the rest is cut off without refusing the row.
             EXPECT_EQ(63u, std::string(t->getName()).size());
             EXPECT_EQ(7, t->getSpar());
             EXPECT_EQ(3, t->getQuality());
             EXPECT_EQ(12, t->getLevelLimitation());
             EXPECT_EQ(2, t->getJobLimitation());
             EXPECT_EQ(50, t->getMaxNum());
             EXPECT_EQ(80, t->getSellPrice());
             EXPECT_EQ(3600, t->getAvailableTime());
             EXPECT_EQ(40, t->getItemAttributeByAttr(1).mBase);
             // An attribute the item does not have reads as zeros instead of failing.
             EXPECT_EQ(0, t->getItemAttributeByAttr(2).mBase);
             EXPECT_EQ(9, t->getSuitID());
             EXPECT_EQ(4, t->getSpecialType());
             EXPECT_EQ(-1, t->getIndex());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ItemTemplateSet catalogue;  // the fixture's catalogue is not the instance meanwhile
        testing::internal::CaptureStdout();
        // Replaces the files of the previous case before this one loads.
        write(c.mFiles);
        const bool loaded = catalogue.loadTemplates(folder().c_str());
        // Ends the capture before the checks, so that their failure reports reach the console, and
        // before the next case starts another, since GoogleTest allows one at a time.
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.mLoads, loaded) << output;
        for (const std::string& text : c.mLogged) {
            EXPECT_NE(std::string::npos, output.find(text)) << text << "\n" << output;
        }
        // An ASSERT that fails inside the check leaves only that function, and the loop goes on
        // with the next case.
        if (c.mCheck) c.mCheck(catalogue);
    }
}

TEST_F(Catalogue, AMissingFileStopsTheLoadAfterTheTablesBeforeIt) {
    write({{"itemsuit.txt", {"5\t1\t10"}}, {"itemweapon.txt", {itemRow(11000001, 1)}}});
    // write() has just created all nine files, so this is the one file missing.
    ASSERT_TRUE(std::filesystem::remove(folder() + "itemstone.txt"));
    EXPECT_FALSE(mCatalogue.isConfigReady(folder().c_str()));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mCatalogue.loadTemplates(folder().c_str()));
    const std::string output = testing::internal::GetCapturedStdout();
    // The message holds the full path, the folder and the name joined.
    EXPECT_NE(std::string::npos, output.find("Load " + folder() + "itemstone.txt failed."));
    EXPECT_EQ(10, mCatalogue.getItemSuitPower(5, 1)) << "the suits were installed";
    EXPECT_EQ(nullptr, mCatalogue.getTemplate(Item::IMT_Weapon, 11000001))
        << "templates of a failed load are never merged";

    // Puts the missing file back, and with it the folder counts as ready, although the tables hold
    // nothing but headers.
    write({});
    EXPECT_TRUE(mCatalogue.isConfigReady(folder().c_str()));
}

TEST_F(Catalogue, ASecondLoadMergesIntoTheLiveTemplates) {
    ASSERT_TRUE(load({{"itemweapon.txt", {itemRow(11000001, 1, cells(5)), itemRow(11000002, 1)}},
                      {"itemsuit.txt", {"5\t1\t10"}}}));
    // Kept across the second load to show that pointers held elsewhere stay good when the tables
    // are read again.
    ItemTemplate* live = mCatalogue.getTemplate(Item::IMT_Weapon, 11000001);
    ASSERT_NE(nullptr, live);

    // This set leaves out weapon 11000002 and gives no suit rows, which shows the two rules apart:
    // templates are merged, suits are replaced.
    ASSERT_TRUE(load({{"itemweapon.txt", {itemRow(11000001, 1, cells(20, "2\t30\t4\t1"))}},
                      {"itemarmor.txt", {itemRow(22000001, 2)}}}));
    EXPECT_EQ(live, mCatalogue.getTemplate(Item::IMT_Weapon, 11000001)) << "same address";
    // The values behind the old pointer change in place, here the stack size from 5 to 20.
    EXPECT_EQ(20, live->getMaxNum());
    EXPECT_EQ(30, live->getItemAttributeByAttr(2).mBase);
    EXPECT_NE(nullptr, mCatalogue.getTemplate(Item::IMT_Weapon, 11000002)) << "unlisted stays";
    EXPECT_NE(nullptr, mCatalogue.getTemplate(Item::IMT_Armor, 22000001));
    EXPECT_TRUE(mCatalogue.getItemSuitInfo(5).empty()) << "the suit table is replaced whole";

    // Clearing is what removes templates that a new load would keep; live is not used from here
    // on.
    mCatalogue.clearAllTemplates();
    EXPECT_EQ(nullptr, mCatalogue.getTemplate(Item::IMT_Weapon, 11000001));
    EXPECT_TRUE(mCatalogue.getTemplates(Item::IMT_Weapon).empty());
}

// The sample tables load, with the starting items of every job as weapons and armour.
TEST(SampleCatalogue, LoadsWithTheStartingItems) {
    const char* source = std::getenv("GS_SOURCE_DIR");
    // The variable has to name the source folder; without it the test fails rather than being
    // skipped.
    ASSERT_NE(nullptr, source);
    ItemTemplateSet catalogue;
    ASSERT_TRUE(catalogue.loadTemplates(
        (std::string(source) + "/sample/Worldhost/settings/Item/").c_str()));
    for (Engine::Int32 id : {11011011, 11012011, 11013011}) {
        EXPECT_NE(nullptr, catalogue.getTemplate(Item::IMT_Weapon, id)) << id;
    }
    for (Engine::Int32 id : {22013011, 22023011, 22033011, 22043011, 22053011, 22063011}) {
        EXPECT_NE(nullptr, catalogue.getTemplate(Item::IMT_Armor, id)) << id;
    }
    // This table is loaded through a static function of Item, not into the catalogue, so it
    // outlives the local object.
    EXPECT_TRUE(Item::loadAttrPercentInfo(
        (std::string(source) + "/sample/Worldhost/settings/Item/itempercent.txt").c_str()));
    // Empties that shared table, so that tests run later in the same process do not see the sample
    // percentages.
    Item::clearAttrPercentInfo();
}

}  // namespace
