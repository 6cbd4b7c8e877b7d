#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "Engine/FileUtils.h"
#include "support/ScratchDir.h"

namespace {

using Engine::FileUtils;

TEST(FileUtils, FindsFilesAndFolders) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir.path() + "/settings").c_str(), 0700), 0);
    dir.write("settings/roles.txt", "id\n");
    struct Case {
        std::string path;
        bool expected;
    };
    const Case cases[] = {
        {dir.path() + "/settings", true},
        {dir.path() + "/settings/roles.txt", true},
        {dir.path() + "\\settings\\roles.txt", true},
        {dir.path() + "/settings\\roles.txt", true},
        {dir.path() + "/settings/absent.txt", false},
        {dir.path() + "/absent", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileUtils::canAccessPath(c.path.c_str()), c.expected);
    }
    EXPECT_FALSE(FileUtils::canAccessPath(nullptr));
}

TEST(FileUtils, RefusesPathsTooLongForItsBuffer) {
    // A path of slashes names the root at any length, so only the length decides.
    const std::string longest(FileUtils::kMaxPathLength, '/');
    EXPECT_TRUE(FileUtils::canAccessPath(longest.c_str()));
    const std::string tooLong(FileUtils::kMaxPathLength + 1, '/');
    EXPECT_FALSE(FileUtils::canAccessPath(tooLong.c_str()));
    const std::string farTooLong(3 * FileUtils::kPathBufferSize, '/');
    EXPECT_FALSE(FileUtils::canAccessPath(farTooLong.c_str()));
}

}  // namespace
