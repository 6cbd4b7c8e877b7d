#pragma once

#include <cstddef>

#include "Engine/Types.h"

namespace Engine {

// x rotated left by n bits (0 < n < 32).
inline UInt32 left_rotate(UInt32 x, size_t n) { return (x << n) ^ (x >> (32 - n)); }

// SHA-1 message digest (FIPS 180-1), fed byte by byte. get_digest consumes the state:
// reset() before hashing another message. One thread at a time.
class Sha1 {
public:
    static constexpr size_t kDigestWords = 5;
    typedef UInt32 DigestType[kDigestWords];

    Sha1();

    void reset();
    void processByte(UInt8 byte);
    void processBlock(const void* bytesBegin, const void* bytesEnd);
    void processBytes(const void* buffer, size_t byte_count);
    void get_digest(DigestType& digest);

    static constexpr size_t kBlockSize = 64;

private:
    // Adds a byte to the block without counting it (padding).
    void processByteImpl(UInt8 byte);
    void processCurrentBlock();

    UInt32 mH[kDigestWords];
    UInt8 mBlock[kBlockSize];
    size_t mBlockByteIndex;
    // Message length in bits; the high half stops at its maximum.
    UInt32 mBitCountLow;
    UInt32 mBitCountHigh;
};

}  // namespace Engine
