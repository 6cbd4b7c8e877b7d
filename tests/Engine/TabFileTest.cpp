/*
 * Checks how Engine::TabFile turns tab-separated text into rows and typed cells. Each test writes
 * its text to a scratch file through loadText, loads it into the fixture's table and reads it back
 * with the getters. The first non-empty line sets the column count and is not counted as a row, so
 * row 0 is the first data line. An empty or out-of-range cell gives the caller's default.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/TabFile.h"
#include "support/ScratchDir.h"

namespace {

class TabFileTest : public ::testing::Test {
protected:
    // Loads text as a fresh table.
    void loadText(const std::string& text) {
        mTable.close();
        // The counter gives each load its own file name, starting at table0.txt for every test,
        // since the fixture is built anew.
        std::string path = mDir.write("table" + std::to_string(mFiles++) + ".txt", text);
        ASSERT_TRUE(mTable.load(path.c_str()));
    }
    // The default is a text that no table here contains, so a fallback can't be mistaken for a
    // cell.
    std::string cell(int row, int col) { return mTable.getString(row, col, "<default>"); }

    ScratchDir mDir;
    Engine::TabFile mTable;
    int mFiles = 0;
};

TEST_F(TabFileTest, ShapeTable) {
    struct Case {
        const char* text;
        int colNum;
        int rowNum;
    };
    // Blank lines count nowhere, a last line needs no line break, and extra cells in a row don't
    // widen the table. The header "a\t\t" has two tabs and so three columns, though two names are
    // empty.
    const Case cases[] = {
        {"", 0, 0},
        {"\n\n\r\n", 0, 0},
        {"id\tname\tlevel\n", 3, 0},
        {"id\tname\tlevel", 3, 0},
        {"id\tname\n1\ta\n2\tb\n", 2, 2},
        {"id\tname\r\n1\ta\r\n2\tb\r\n", 2, 2},
        {"\n\nid\tname\n\n1\ta\n\n\n2\tb", 2, 2},
        {"id\n1\t2\t3\t4\n", 1, 1},
        {"a\t\t\n1\n", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        loadText(c.text);
        EXPECT_EQ(mTable.colNum(), c.colNum);
        EXPECT_EQ(mTable.rowNum(), c.rowNum);
    }
}

TEST_F(TabFileTest, CellsKeepTheirRowsOwnCountAndEmptyCellsGiveDefault) {
    // The blank line before "-4" is skipped, which makes "-4" row 2 and leaves row 3 out of range.
    loadText("h1\th2\th3\r\n10\t\t30\r\nx\ty\t\r\n\r\n-4\r\n");
    struct Case {
        int row;
        int col;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, "10"},        {0, 1, "<default>"}, {0, 2, "30"},         {0, 3, "<default>"},
        {1, 0, "x"},         {1, 1, "y"},         {1, 2, "<default>"},  {2, 0, "-4"},
        {2, 1, "<default>"}, {3, 0, "<default>"}, {-1, 0, "<default>"}, {0, -1, "<default>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col);
        EXPECT_EQ(cell(c.row, c.col), c.expected);
    }
    EXPECT_EQ(mTable.rowNum(), 3);
    EXPECT_EQ(mTable.colNum(), 3);
}

TEST_F(TabFileTest, TypedGetters) {
    loadText("i\tf\ts\n42\t1.25\tabc\n\t\t\n");
    EXPECT_EQ(mTable.getInteger(0, 0, -1), 42);
    EXPECT_EQ(mTable.getInteger(0, 1, -1), 1);
    EXPECT_EQ(mTable.getInteger(0, 2, -1), 0);  // present but not a number
    EXPECT_EQ(mTable.getInteger(1, 0, -1), -1);
    EXPECT_EQ(mTable.getInteger(5, 0, -1), -1);
    EXPECT_FLOAT_EQ(mTable.getFloat(0, 1, -1.0f), 1.25f);
    EXPECT_FLOAT_EQ(mTable.getFloat(0, 2, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(mTable.getFloat(1, 1, -1.0f), -1.0f);
    // EXPECT_EQ on two char pointers compares addresses, so the getter must hand back this very
    // pointer, not a copy of its text.
    const char* def = "d";
    EXPECT_EQ(mTable.getString(1, 2, def), def);
}

TEST_F(TabFileTest, UnreadablePathFailsAndKeepsRows) {
    // This first load creates table0.txt, which the path "table0.txt/under" below then uses as if
    // it were a directory.
    loadText("h\n1\n");
    mDir.makeDir("folder.txt");
    // Forms that fail for root too (see ConfigFileTest).
    const std::string paths[] = {mDir.file("absent.txt"), mDir.file("folder.txt"),
                                 mDir.file("table0.txt/under"), "/proc/self/mem"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // The table is not reloaded between passes, so each failed load must leave the row for the
        // next one.
        EXPECT_FALSE(mTable.load(path.c_str()));
        EXPECT_EQ(mTable.rowNum(), 1);
        EXPECT_EQ(mTable.getInteger(0, 0, 0), 1);
    }
}

TEST_F(TabFileTest, CloseDropsRows) {
    loadText("h\n1\n");
    mTable.close();
    EXPECT_EQ(mTable.rowNum(), 0);
    EXPECT_EQ(mTable.getInteger(0, 0, 7), 7);
}

}  // namespace
