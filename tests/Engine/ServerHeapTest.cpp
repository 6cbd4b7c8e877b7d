// Pages readied ahead of a writer: faulted in without their bytes being written.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

#include "Engine/ServerHeap.h"

namespace {

// The pages that hold the range, its partial first and last pages included, are faulted in
// and no other; bytes written before stay, the others read zero.
TEST(ServerHeapPagesTest, TheRangesPagesAreFaultedInAndTheirBytesLeftAlone) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t kPages = 64;
    char* area = static_cast<char*>(
        mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    // Residency is then counted page by page.
    (void)madvise(area, kPages * page, MADV_NOHUGEPAGE);
    area[page / 2] = 'x';
    // From the middle of page 0 to the middle of page 9; an empty range at page 20.
    ASSERT_TRUE(Engine::faultPagesIn(area + page / 2, 9 * page));
    ASSERT_TRUE(Engine::faultPagesIn(area + 20 * page, 0));
    std::vector<unsigned char> resident(kPages);
    ASSERT_EQ(0, mincore(area, kPages * page, resident.data()));
    for (size_t i = 0; i < kPages; ++i) EXPECT_EQ(i <= 9, (resident[i] & 1) != 0) << "page " << i;
    EXPECT_EQ('x', area[page / 2]);
    EXPECT_EQ(0, area[9 * page + page - 1]);
    munmap(area, kPages * page);
}

}  // namespace
