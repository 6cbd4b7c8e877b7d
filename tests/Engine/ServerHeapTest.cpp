#include <gtest/gtest.h>

#include "Engine/ServerHeap.h"

namespace {

TEST(ServerHeapTest, AsksForLargePagesUnlessTheSettingsAlreadySayWhether) {
    struct Case {
        const char* mCurrent;
        const char* mExpected;
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        // The operator's own choice stands, whatever it is.
        {"glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mCurrent == nullptr ? "(none)" : c.mCurrent);
        EXPECT_EQ(c.mExpected, Engine::largeHeapPageTunables(c.mCurrent));
    }
}

}  // namespace
