#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ZeroedBuffer.h"

namespace {

bool allZero(const char* bytes, size_t size) {
    return std::all_of(bytes, bytes + size, [](char c) { return c == 0; });
}

TEST(ZeroedBuffer, EveryTakeIsAllZeroWhateverThePreviousUseWrote) {
    constexpr size_t kSize = 4096;
    Engine::ZeroedBuffer buffer(kSize);
    // A long reply, then a short one: the short one must not carry the long one's tail.
    char* bytes = buffer.take();
    std::memset(bytes, 0x5A, 3000);
    buffer.release(3000);
    bytes = buffer.take();
    EXPECT_TRUE(allZero(bytes, kSize));
    std::memset(bytes, 0x5A, 10);
    buffer.release(10);
    EXPECT_TRUE(allZero(buffer.take(), kSize));

    // A use that never said how far it wrote is cleared whole.
    std::memset(buffer.take(), 0x5A, kSize);
    EXPECT_TRUE(allZero(buffer.take(), kSize));
    // A release past the end clears no more than the buffer.
    std::memset(buffer.take(), 0x5A, kSize);
    buffer.release(kSize * 2);
    EXPECT_TRUE(allZero(buffer.take(), kSize));
}

}  // namespace
