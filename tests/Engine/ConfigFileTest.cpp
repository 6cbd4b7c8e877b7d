/*
 * Checks how Engine::ConfigFile turns text into sections, keys and values, and what its getters
 * return for missing, odd or oversized entries. The fixture writes each text to a scratch file and
 * loads it into the one mConfig of the test. Loads add up, so a case that must start empty calls
 * close() first. Lookups go by exact section and key name, with a default that shows when nothing
 * was found.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/ConfigFile.h"
#include "support/ScratchDir.h"

namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    // Loads text as a fresh configuration file.
    void loadText(const std::string& text) {
        // The counter gives every load its own file name, starting at test0.config; the unreadable
        // path test builds one of its paths on that first name.
        std::string path = mDir.write("test" + std::to_string(mFiles++) + ".config", text);
        ASSERT_TRUE(mConfig.load(path.c_str()));
    }
    // The marker tells a missing key from an empty value: "Password =" gives "", a key that was
    // never stored gives "<absent>".
    std::string value(const char* section, const char* key) {
        return mConfig.getString(section, key, "<absent>");
    }

    ScratchDir mDir;
    Engine::ConfigFile mConfig;
    int mFiles = 0;
};

struct Lookup {
    const char* text;
    const char* section;
    const char* key;
    const char* expected;  // "<absent>" when the default must come back
};

TEST_F(ConfigFileTest, GrammarTable) {
    // Names in headers lose trailing blanks but keep leading ones, so "[Main ]" is found as "Main"
    // and "[ Main]" only as " Main". A line splits at its first "=", which is why "url = a=b=c"
    // keeps "a=b=c" as its value.
    const Lookup cases[] = {
        {"[Main]\nPort = 8000\n", "Main", "Port", "8000"},
        {"[Main]\r\nPort = 8000\r\nHost = a\r\n", "Main", "Host", "a"},
        {"[Main]\r\nPort = 8000\r\n", "Main", "Port", "8000"},
        {"  [Main]  \n  Port=8000", "Main", "Port", "8000"},
        {"[Main ]\nPort=1\n", "Main", "Port", "1"},
        {"[ Main]\nPort=1\n", "Main", "Port", "<absent>"},
        {"[ Main]\nPort=1\n", " Main", "Port", "1"},
        {"[Main]\nk \t\nv\n", "Main", "k", "<absent>"},
        {"[Main]\nk   =   v   \n", "Main", "k", "v"},
        {"[Main]\nk = v  \t\r\n", "Main", "k", "v"},
        {"[Main]\nmy key = my value\n", "Main", "my key", "my value"},
        {"[Main]\nurl = a=b=c\n", "Main", "url", "a=b=c"},
        {"[Main]\nport = 1\n", "Main", "Port", "<absent>"},
        {"[main]\nPort = 1\n", "Main", "Port", "<absent>"},
        {"[Main]\nPort = 1\n[Other]\nPort = 2\n", "Other", "Port", "2"},
        {"[Main]\nA = 1\n[Other]\nB = 2\n[Main]\nC = 3\n", "Main", "A", "1"},
        {"[Main]\nA = 1\n[Other]\nB = 2\n[Main]\nC = 3\n", "Main", "C", "3"},
        {"[Main]\nA = 1\nA = 2\n", "Main", "A", "2"},
        {"[Main] A = 1\n", "Main", "A", "1"},
        {"[Main]\n# note = x\n", "Main", "# note", "x"},
        // An empty value is an empty text and never takes the next line.
        {"[DB]\nPassword =\nUser = root\n", "DB", "Password", ""},
        {"[DB]\nPassword =\nUser = root\n", "DB", "User", "root"},
        {"[DB]\r\nPassword =   \r\nUser = root\r\n", "DB", "Password", ""},
        {"[DB]\nPassword =", "DB", "Password", ""},
        // A line without "=" is skipped and does not join the next one.
        {"[Main]\nbroken line\nPort = 5\n", "Main", "Port", "5"},
        {"[Main]\nbroken line\nPort = 5\n", "Main", "broken line\nPort", "<absent>"},
        // Text before the first header is skipped; the header after it still works.
        {"stray = 1\n[Main]\nPort = 5\n", "Main", "Port", "5"},
        // A header without "]" is refused together with its keys.
        {"[Main\nPort = 5\n[Next]\nA = 1\n", "Main", "Port", "<absent>"},
        {"[Main\nPort = 5\n[Next]\nA = 1\n", "Next", "A", "1"},
    };
    for (const Lookup& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, Main/Port from an earlier row would still be there and the rows that
        // expect "<absent>" would fail.
        mConfig.close();
        loadText(c.text);
        EXPECT_EQ(value(c.section, c.key), c.expected);
    }
}

TEST_F(ConfigFileTest, EmptyOrBlankFileLoadsWithNoSections) {
    for (const char* text : {"", "  \r\n\t\n  "}) {
        // Prints line ends and tabs as escapes, so the trace of a blank text can be read.
        SCOPED_TRACE(testing::PrintToString(text));
        loadText(text);
        EXPECT_STREQ(mConfig.getString("", "", "def"), "def");
        EXPECT_EQ(mConfig.getInteger("Main", "Port", 7), 7);
    }
}

TEST_F(ConfigFileTest, UnreadablePathFailsAndKeepsWhatWasLoaded) {
    // Must be the first load of the test: it creates the test0.config that a path below treats as
    // a directory.
    loadText("[Main]\nPort = 8000\n");
    mDir.makeDir("folder.config");
    // The tests run as root, which reads past any permission bits: /proc/self/mem opens for
    // its own process but fails with EIO at offset 0, and a path under a file fails to open.
    const std::string paths[] = {mDir.file("absent.config"), mDir.file("folder.config"),
                                 mDir.file("test0.config/under"), "/proc/self/mem"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(mConfig.load(path.c_str()));
        // The default of 0 differs from 8000, so a failed load that cleared the earlier contents
        // would show here.
        EXPECT_EQ(mConfig.getInteger("Main", "Port", 0), 8000);
    }
}

// Loads merge key by key: the second file replaces Port, while Host, which it doesn't mention,
// survives in the same section.
TEST_F(ConfigFileTest, SecondFileAddsAndOverrides) {
    loadText("[Main]\nPort = 1\nHost = a\n");
    loadText("[Main]\nPort = 2\n[Extra]\nOn = 1\n");
    EXPECT_EQ(mConfig.getInteger("Main", "Port", 0), 2);
    EXPECT_EQ(value("Main", "Host"), "a");
    EXPECT_EQ(mConfig.getInteger("Extra", "On", 0), 1);
}

TEST_F(ConfigFileTest, TypedGettersConvertOrGiveDefault) {
    loadText(
        "[N]\nint = 42\nneg = -17abc\nplus = +5\nword = abc\nfloat = 2.5\nbig = 99999999999\n"
        "empty =\n");
    struct IntCase {
        const char* key;
        int expected;
    };
    // Conversion stops at the first character that doesn't fit: "-17abc" gives -17 and "2.5" gives
    // 2. Text without digits gives 0, and 99999999999 is held at the Int32 maximum. The default of
    // -9 comes back only for the key that doesn't exist.
    const IntCase ints[] = {{"int", 42},  {"neg", -17}, {"plus", 5},         {"word", 0},
                            {"float", 2}, {"empty", 0}, {"big", 2147483647}, {"none", -9}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(mConfig.getInteger("N", c.key, -9), c.expected);
    }
    EXPECT_FLOAT_EQ(mConfig.getFloat("N", "float", 9.0f), 2.5f);
    // The key exists, so unreadable text gives 0 and not the default.
    EXPECT_FLOAT_EQ(mConfig.getFloat("N", "word", 9.0f), 0.0f);
    EXPECT_FLOAT_EQ(mConfig.getFloat("N", "none", 9.0f), 9.0f);
    EXPECT_FLOAT_EQ(mConfig.getFloat("Other", "float", 9.0f), 9.0f);

    const char* def = "default";
    // Both sides are char pointers, so this compares addresses: the getter must hand back the
    // caller's own default, not a copy of it.
    EXPECT_EQ(mConfig.getString("N", "none", def), def);
    EXPECT_EQ(mConfig.getString("Other", "int", def), def);
}

TEST_F(ConfigFileTest, CloseDropsEverything) {
    loadText("[Main]\nPort = 8000\n");
    mConfig.close();
    EXPECT_EQ(mConfig.getInteger("Main", "Port", -1), -1);
}

TEST_F(ConfigFileTest, OverlongTextIsRefusedNotCut) {
    // One character over the limit loses the whole entry, exactly the limit is kept, and the lines
    // after the refused one are still read.
    const std::string longValue(Engine::ConfigFile::kMaxTextLength + 1, 'x');
    const std::string fits(Engine::ConfigFile::kMaxTextLength, 'y');
    loadText("[Main]\nLong = " + longValue + "\nFits = " + fits + "\nNext = 1\n");
    EXPECT_EQ(value("Main", "Long"), "<absent>");
    EXPECT_EQ(value("Main", "Fits"), fits);
    EXPECT_EQ(mConfig.getInteger("Main", "Next", 0), 1);
}

}  // namespace
