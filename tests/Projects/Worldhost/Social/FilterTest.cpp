#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Projects/Worldhost/Social/NameFilter.h"
#include "Projects/Worldhost/Social/NormalTextFilter.h"
#include "support/ScratchDir.h"

namespace {

struct FilterCase {
    const char* mFile;  // the filter file's bytes
    const char* mText;
    bool mHit;
};

// Both filters read the same files the same way; only names refuse control bytes.
TEST(TextFilters, FileLinesRefuseTheTextsTheyMatchWhole) {
    const FilterCase cases[] = {
        {"abc\n", "abc", true},
        {"abc\n", "xabcx", true},
        {"abc\n", "abcd", true},
        {"abc\n", "ABC", false},
        {"abc\n", "ab", false},
        // A top-level bar splits the joined expression: ends in a, or begins with b.
        {"a|b\n", "xxa", true},
        {"a|b\n", "bxx", true},
        {"a|b\n", "xbx", false},
        // An empty line between two words matches everything.
        {"foo\n\nbar\n", "anything", true},
        // CR LF and LF line ends give the same entries; the last LF adds none.
        {"foo\r\nbar\r\n", "xbarx", true},
        {"foo\r\nbar\r\n", "fo", false},
        {"foo\nbar", "bar", true},
        // An empty file refuses nothing.
        {"", "anything", false},
        // Multi-byte words match byte for byte.
        {"\xE5\x9D\x8F\n", "a\xE5\x9D\x8F" "b", true},
        {"\xE5\x9D\x8F\n", "ab", false},
    };
    ScratchDir dir;
    int number = 0;
    for (const FilterCase& entry : cases) {
        const std::string file = dir.write("f" + std::to_string(number++) + ".txt", entry.mFile);
        NameFilter names;
        NormalTextFilter texts;
        ASSERT_TRUE(names.loadConfig(file.c_str())) << entry.mFile;
        ASSERT_TRUE(texts.loadConfig(file.c_str())) << entry.mFile;
        EXPECT_EQ(entry.mHit, names.check(entry.mText)) << entry.mFile << " / " << entry.mText;
        EXPECT_EQ(entry.mHit, texts.check(entry.mText)) << entry.mFile << " / " << entry.mText;
    }
}

TEST(TextFilters, NamesWithAControlByteAreRefusedTextsAreJudgedByTheList) {
    ScratchDir dir;
    const std::string file = dir.write("words.txt", "bad\n");
    NameFilter names;
    NormalTextFilter texts;
    ASSERT_TRUE(names.loadConfig(file.c_str()));
    ASSERT_TRUE(texts.loadConfig(file.c_str()));
    for (const char* name : {"bad\nword", "ok\rname", "tab\tname", "bell\x07", "del\x7F", ""})
        EXPECT_TRUE(names.check(name)) << name;
    EXPECT_FALSE(names.check("goodname"));
    // The list alone decides for free text, line ends included.
    EXPECT_TRUE(texts.check("so\nbad"));
    EXPECT_FALSE(texts.check("tab\tname"));
    EXPECT_TRUE(texts.check("very bad"));
}

TEST(TextFilters, ALineThatIsNoExpressionFailsTheLoadAndKeepsTheOldList) {
    ScratchDir dir;
    NameFilter names;
    NormalTextFilter texts;
    ASSERT_TRUE(names.loadConfig(dir.write("good.txt", "evil\n").c_str()));
    ASSERT_TRUE(texts.loadConfig(dir.file("good.txt").c_str()));
    const std::string broken = dir.write("broken.txt", "fine\nun(closed\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(names.loadConfig(broken.c_str()));
    EXPECT_FALSE(texts.loadConfig(broken.c_str()));
    EXPECT_FALSE(names.loadConfig(dir.file("missing.txt").c_str()));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("line 2")) << output;
    EXPECT_NE(std::string::npos, output.find("[RoleNameFilter]")) << output;
    EXPECT_NE(std::string::npos, output.find("[NormalTextFilter]")) << output;
    EXPECT_NE(std::string::npos, output.find("Load " + dir.file("missing.txt") + " failed."))
        << output;
    EXPECT_TRUE(names.check("evil"));
    EXPECT_FALSE(names.check("fine"));
    EXPECT_TRUE(texts.check("so evil"));

    // A mask word refuses only the whole text; a reload drops it.
    names.addMaskWord("Smith");
    EXPECT_TRUE(names.check("Smith"));
    EXPECT_FALSE(names.check("Smithy"));
    ASSERT_TRUE(names.loadConfig(dir.file("good.txt").c_str()));
    EXPECT_FALSE(names.check("Smith"));
    names.clearConfig();
    EXPECT_FALSE(names.check("evil"));
    EXPECT_TRUE(names.isConfigReady(dir.file("good.txt").c_str()));
    EXPECT_FALSE(names.isConfigReady(dir.file("missing.txt").c_str()));
}

TEST(TextFilters, SampleListsRefuseStaffNamesAndLinksButNotPlayerNames) {
    const char* source = std::getenv("GS_SOURCE_DIR");
    const std::string settings =
        std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings/";
    NameFilter names;
    NormalTextFilter texts;
    ASSERT_TRUE(names.loadConfig((settings + "namefilter.txt").c_str()));
    ASSERT_TRUE(texts.loadConfig((settings + "textfilter.txt").c_str()));
    for (const char* name : {"GMboss", "gm_helper", "the_admin", "cheater"})
        EXPECT_TRUE(names.check(name)) << name;
    for (const char* name : {"gmr0", "bot0_0", "Alice", "\xE5\x9D\x8F"})
        EXPECT_FALSE(names.check(name)) << name;
    EXPECT_TRUE(texts.check("see https://example.com"));
    EXPECT_FALSE(texts.check("Welcome to the guild"));
}

}  // namespace
