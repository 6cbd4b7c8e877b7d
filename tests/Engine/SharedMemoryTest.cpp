/*
 * Starts, reattaches, refuses and removes named shared memory segments, and checks what each step
 * leaves in the file system and in the kernel. A name gives a key file under data/shm, relative to
 * the working directory, and a segment that outlives the objects attached to it. Tests therefore
 * look from two sides: through the object's pointer, size and new-created flag, and through stat,
 * access and the kernel's segment table. Segment names differ from test to test.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "Engine/SharedMemory.h"
#include "support/ShmScratch.h"

namespace {

using Engine::SharedMemory;

class SharedMemoryTest : public ShmScratch {
protected:
    // The mask drops the file type bits of st_mode, so that a folder and a plain file compare
    // alike, and keeps setuid, setgid and sticky, which would make the comparison fail.
    static mode_t modeOf(const char* path) {
        struct stat info;
        EXPECT_EQ(stat(path, &info), 0) << path;
        return info.st_mode & 07777;
    }

    // Permission bits of the segment of size bytes that this process created, from the
    // kernel's table; -1 when there is none.
    static int segmentPermissions(size_t size) {
        std::ifstream table("/proc/sysvipc/shm");
        std::string line;
        std::getline(table, line);  // column names
        while (std::getline(table, line)) {
            std::istringstream row(line);
            long long key = 0, id = 0, size_field = 0, cpid = 0;
            std::string perms;
            row >> key >> id >> perms >> size_field >> cpid;
            // Creator and size together pick the row, so a caller must use a size that no other
            // segment of this process has; 4099 is odd enough for that.
            if (cpid == getpid() && static_cast<size_t>(size_field) == size) {
                // The column holds octal digits, hence the string and the base 8. The mask leaves
                // out the status flags the kernel keeps above the nine permission bits.
                return static_cast<int>(std::stol(perms, nullptr, 8) & 0777);
            }
        }
        return -1;
    }
};

TEST_F(SharedMemoryTest, CreatesOwnerOnlyFoldersKeyFileAndSegment) {
    const mode_t oldMask = umask(0);  // so that the modes seen are the ones asked for
    SharedMemory memory;
    const bool started = memory.startup("owner", 4099);
    // Restored before the first ASSERT, which would leave the function and keep the zero mask for
    // later tests.
    umask(oldMask);
    ASSERT_TRUE(started);
    EXPECT_TRUE(memory.isNewCreated());
    EXPECT_EQ(memory.getMemorySize(), 4099);
    ASSERT_NE(memory.getMemoryPointer(), nullptr);

    EXPECT_EQ(modeOf("data"), 0700u);
    EXPECT_EQ(modeOf("data/shm"), 0700u);
    EXPECT_EQ(modeOf("data/shm/shm_owner"), 0600u);
    EXPECT_EQ(segmentPermissions(4099), 0600);
}

TEST_F(SharedMemoryTest, SecondStartupAttachesToTheSameBytesAfterDetach) {
    SharedMemory first;
    ASSERT_TRUE(first.startup("keep", 1024));
    const char* zeros = static_cast<const char*>(first.getMemoryPointer());
    EXPECT_EQ(zeros[0], 0);
    EXPECT_EQ(zeros[1023], 0);
    std::strcpy(static_cast<char*>(first.getMemoryPointer()), "hello");

    SharedMemory second;
    ASSERT_TRUE(second.startup("keep", 1024));
    EXPECT_FALSE(second.isNewCreated());
    EXPECT_STREQ(static_cast<const char*>(second.getMemoryPointer()), "hello");

    // With both objects detached nothing in this process holds the memory, so the next startup can
    // find "hello" only if the segment itself stayed.
    first.shutdown();
    second.shutdown();
    EXPECT_EQ(second.getMemoryPointer(), nullptr);
    ASSERT_TRUE(second.startup("keep", 1024));  // the segment outlived every attachment
    EXPECT_FALSE(second.isNewCreated());
    EXPECT_STREQ(static_cast<const char*>(second.getMemoryPointer()), "hello");
}

TEST_F(SharedMemoryTest, RefusesSegmentsOfAnotherSizeAndBadNames) {
    SharedMemory memory;
    ASSERT_TRUE(memory.startup("sized", 1024));
    SharedMemory other;
    // One byte less is refused as well as more: shmget alone would accept a smaller size for an
    // existing segment, so the size has to be compared exactly.
    EXPECT_FALSE(other.startup("sized", 1023));
    EXPECT_FALSE(other.startup("sized", 2048));
    EXPECT_EQ(other.getMemoryPointer(), nullptr);

    EXPECT_FALSE(other.startup(nullptr, 16));
    EXPECT_FALSE(other.startup("", 16));
    EXPECT_FALSE(other.startup("../escape", 16));
    EXPECT_FALSE(other.startup("a/b", 16));
    EXPECT_FALSE(other.startup("zero", 0));
    EXPECT_FALSE(other.startup("negative", -5));
    EXPECT_NE(access("escape", F_OK), 0);
}

TEST_F(SharedMemoryTest, RemoveDropsTheSegmentAndItsKeyFile) {
    SharedMemory memory;
    ASSERT_TRUE(memory.startup("gone", 512));
    static_cast<char*>(memory.getMemoryPointer())[0] = 'x';
    memory.shutdown();
    ASSERT_TRUE(SharedMemory::remove("gone"));
    EXPECT_NE(access("data/shm/shm_gone", F_OK), 0);
    EXPECT_TRUE(SharedMemory::remove("gone"));  // nothing left is not a failure

    // The old segment had 512 bytes, and another size is refused while a segment exists; success
    // with 256 and a zero first byte shows that the old one went away.
    ASSERT_TRUE(memory.startup("gone", 256));  // a new segment of another size
    EXPECT_TRUE(memory.isNewCreated());
    EXPECT_EQ(static_cast<char*>(memory.getMemoryPointer())[0], 0);
}

}  // namespace
