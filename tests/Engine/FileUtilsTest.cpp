/*
 * Exercises the path check and the whole-file reader of FileUtils against real files in a scratch
 * directory and a few Linux special files. The path tests cover both kinds of separator and the
 * exact length limit. The reading test checks that a refusal returns false and leaves the caller's
 * string alone.
 */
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
    // Backslashes, alone or mixed with slashes, must find the same entries as slashes do. An empty
    // path finds nothing.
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
    // The limit is inclusive: kMaxPathLength characters pass and one more is refused, although
    // both strings name the root.
    const std::string tooLong(FileUtils::kMaxPathLength + 1, '/');
    EXPECT_FALSE(FileUtils::canAccessPath(tooLong.c_str()));
    const std::string farTooLong(3 * FileUtils::kPathBufferSize, '/');
    EXPECT_FALSE(FileUtils::canAccessPath(farTooLong.c_str()));
}

TEST(FileUtils, ReadsWholeFilesAndRefusesWhatCannotBeRead) {
    ScratchDir dir;
    // The explicit length 5 keeps the NUL byte, which would otherwise end the literal after "a".
    // The content is 200005 bytes in all.
    const std::string bytes = std::string("a\0b\r\n", 5) + std::string(200000, 'x');
    const std::string big = dir.write("big.bin", bytes);
    const std::string empty = dir.write("empty.txt", "");
    dir.makeDir("folder");
    std::string text = "kept";
    ASSERT_TRUE(FileUtils::readWholeFile(big.c_str(), text));
    EXPECT_EQ(text, bytes);
    ASSERT_TRUE(FileUtils::readWholeFile(empty.c_str(), text));
    EXPECT_EQ(text, "");
    // A file whose size the file system gives as 0 is read to its end all the same.
    ASSERT_TRUE(FileUtils::readWholeFile("/proc/self/status", text));
    EXPECT_NE(text.find("Pid:"), std::string::npos);

    struct Case {
        std::string path;
        size_t maxBytes;
    };
    // Each entry fails in its own way: no such file, a directory, a path that runs through a
    // regular file, a read error, a limit one byte too small (200004 for 200005 bytes), and
    // endless input cut off at 1000 bytes.
    const Case refused[] = {
        {dir.file("absent"), FileUtils::kMaxWholeFileBytes},
        {dir.file("folder"), FileUtils::kMaxWholeFileBytes},
        {big + "/under", FileUtils::kMaxWholeFileBytes},
        {"/proc/self/mem", FileUtils::kMaxWholeFileBytes},  // EIO even for root
        {big, bytes.size() - 1},
        {"/dev/zero", 1000},  // a stream that never ends
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path);
        // Set again for each case, so that a partial read left in the string by a failed call
        // shows up.
        text = "kept";
        EXPECT_FALSE(FileUtils::readWholeFile(c.path.c_str(), text, c.maxBytes));
        EXPECT_EQ(text, "kept");
    }
    // A file of exactly maxBytes is still accepted.
    EXPECT_TRUE(FileUtils::readWholeFile(big.c_str(), text, bytes.size()));
    EXPECT_FALSE(FileUtils::readWholeFile(nullptr, text));
}

}  // namespace
