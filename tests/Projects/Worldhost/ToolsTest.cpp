#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "Projects/Worldhost/Tools.h"

namespace {

typedef std::map<Engine::Int32, Engine::Int32> FlatMap;
typedef std::map<Engine::Int32, FlatMap> NestedMap;

TEST(Str2Map, ReadsPairsAndStopsAtTheFirstBadPiece) {
    struct Case {
        const char* mText;
        bool mOk;
        FlatMap mExpected;
    };
    const Case cases[] = {
        {"1,2;3,4;", true, {{1, 2}, {3, 4}}},
        {"1,2;3,4", true, {{1, 2}, {3, 4}}},
        {"", true, {}},
        {";;5,6;;", true, {{5, 6}}},
        {"-1,-2;", true, {{-1, -2}}},
        {"1,2;1,7;", true, {{1, 7}}},
        {"1,2;3;", false, {{1, 2}}},
        {"1,2,3;4,5;", false, {}},
        {"1,2;3,4,5;6,7;", false, {{1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        FlatMap map;
        EXPECT_EQ(c.mOk, str2map(c.mText, map));
        EXPECT_EQ(c.mExpected, map);
    }
}

TEST(Str2Map, KeepsWhatTheMapHeld) {
    FlatMap map{{9, 9}};
    ASSERT_TRUE(str2map("1,2;", map));
    EXPECT_EQ((FlatMap{{1, 2}, {9, 9}}), map);
}

TEST(Str2Map, NestedFormNeedsThreeFields) {
    NestedMap map;
    EXPECT_TRUE(str2map("1,2,3;1,4,5;2,1,1;", map));
    EXPECT_EQ((NestedMap{{1, {{2, 3}, {4, 5}}}, {2, {{1, 1}}}}), map);

    NestedMap partial;
    EXPECT_FALSE(str2map("1,2,3;4,5;6,7,8;", partial));
    EXPECT_EQ((NestedMap{{1, {{2, 3}}}}), partial);
}

TEST(Map2Str, WritesEntriesInKeyOrder) {
    EXPECT_EQ("1,2;3,4;", map2str(FlatMap{{3, 4}, {1, 2}}));
    EXPECT_EQ("", map2str(FlatMap{}));
    EXPECT_EQ("-5,0;", map2str(FlatMap{{-5, 0}}));
    EXPECT_EQ("1,2,3;1,4,5;2,1,1;", map2str(NestedMap{{2, {{1, 1}}}, {1, {{4, 5}, {2, 3}}}}));
    EXPECT_EQ("", map2str(NestedMap{}));
}

TEST(Map2Str, RoundTripsThroughStr2Map) {
    const NestedMap original{{7, {{1, 100}, {2, -3}}}, {8, {{0, 0}}}};
    NestedMap read;
    ASSERT_TRUE(str2map(map2str(original), read));
    EXPECT_EQ(original, read);
}

class CreateDirsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/gs_createdirs_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        mRoot = dir;
        ASSERT_EQ(0, getcwd(mOldCwd, sizeof(mOldCwd)) == nullptr ? -1 : 0);
        ASSERT_EQ(0, chdir(mRoot.c_str()));
    }
    void TearDown() override {
        ASSERT_EQ(0, chdir(mOldCwd));
        const std::string command = "rm -rf '" + mRoot + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }
    static bool isDir(const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    std::string mRoot;
    char mOldCwd[4096] = {};
};

TEST_F(CreateDirsTest, MakesEveryLevelWithEitherSeparator) {
    createDirs("a/b");
    EXPECT_TRUE(isDir("a"));
    EXPECT_TRUE(isDir("a/b"));

    createDirs("c\\d\\");
    EXPECT_TRUE(isDir("c"));
    EXPECT_TRUE(isDir("c/d"));

    createDirs((mRoot + "/e/f/g/").c_str());
    EXPECT_TRUE(isDir(mRoot + "/e/f/g"));

    // Existing levels are left alone.
    createDirs("a/b/h");
    EXPECT_TRUE(isDir("a/b/h"));
}

// A path of depth 11: ten 99-character levels and a last one that brings it to length.
std::string deepPath(const char* top, size_t length) {
    std::string path = top;
    while (path.size() + 100 < length) path += "/" + std::string(99, 'x');
    path += "/" + std::string(length - path.size() - 1, 'z');
    return path;
}

TEST_F(CreateDirsTest, MakesNothingForAnEmptyOrTooLongPath) {
    createDirs("");
    createDirs(nullptr);

    const std::string tooLong = deepPath("long", kMaxDirsPath);
    ASSERT_EQ(kMaxDirsPath, tooLong.size());
    createDirs(tooLong.c_str());
    EXPECT_FALSE(isDir("long"));

    const std::string longest = deepPath("fits", kMaxDirsPath - 1);
    ASSERT_EQ(kMaxDirsPath - 1, longest.size());
    createDirs(longest.c_str());
    EXPECT_TRUE(isDir(longest));
}

}  // namespace
