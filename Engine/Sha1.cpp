/*
 * Hashes a message fed in one byte at a time. The bulk calls pass each byte to processByte, which
 * stores it in a 64-byte block and counts its bits, and a block is mixed into the five words of mH
 * as soon as it is full. get_digest pads through the uncounted path, so the length it appends is
 * that of the message alone. The padding changes the same block and words, which is why the object
 * needs reset() before it hashes again.
 */
#include "Engine/Sha1.h"

#include <initializer_list>

namespace Engine {

namespace {

// The two 32-bit halves of the bit length take the last 8 bytes of the final block.
constexpr size_t kLengthOffset = 56;
constexpr UInt8 kPadFirstByte = 0x80;
constexpr UInt32 kBitsPerByte = 8;
constexpr UInt32 kMaxCount = 0xFFFFFFFFu;
constexpr size_t kSchedule = 80;

}  // namespace

Sha1::Sha1() { reset(); }

void Sha1::reset() {
    mH[0] = 0x67452301;
    mH[1] = 0xEFCDAB89;
    mH[2] = 0x98BADCFE;
    mH[3] = 0x10325476;
    mH[4] = 0xC3D2E1F0;
    mBlockByteIndex = 0;
    mBitCountLow = 0;
    mBitCountHigh = 0;
}

void Sha1::processByte(UInt8 byte) {
    processByteImpl(byte);
    // The low half is a multiple of 8, so 0xFFFFFFF8 is its last value before a wrap; the next
    // byte then sets it to 0 and carries one into the high half.
    if (mBitCountLow < kMaxCount - (kBitsPerByte - 1)) {
        mBitCountLow += kBitsPerByte;
    } else {
        mBitCountLow = 0;
        if (mBitCountHigh < kMaxCount) ++mBitCountHigh;
    }
}

void Sha1::processByteImpl(UInt8 byte) {
    mBlock[mBlockByteIndex++] = byte;
    if (mBlockByteIndex == kBlockSize) {
        mBlockByteIndex = 0;
        processCurrentBlock();
    }
}

void Sha1::processBlock(const void* bytesBegin, const void* bytesEnd) {
    const UInt8* begin = static_cast<const UInt8*>(bytesBegin);
    const UInt8* end = static_cast<const UInt8*>(bytesEnd);
    for (; begin != end; ++begin) processByte(*begin);
}

void Sha1::processBytes(const void* buffer, size_t byte_count) {
    if (buffer == nullptr) return;
    const UInt8* begin = static_cast<const UInt8*>(buffer);
    processBlock(begin, begin + byte_count);
}

void Sha1::processCurrentBlock() {
    UInt32 w[kSchedule];
    for (size_t i = 0; i < 16; ++i) {
        // Words are read most significant byte first on any processor: the bytes 61 62 63 80
        // become 0x61626380.
        w[i] = (static_cast<UInt32>(mBlock[i * 4]) << 24) |
               (static_cast<UInt32>(mBlock[i * 4 + 1]) << 16) |
               (static_cast<UInt32>(mBlock[i * 4 + 2]) << 8) |
               static_cast<UInt32>(mBlock[i * 4 + 3]);
    }
    for (size_t i = 16; i < kSchedule; ++i) {
        w[i] = left_rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }

    UInt32 a = mH[0], b = mH[1], c = mH[2], d = mH[3], e = mH[4];
    for (size_t i = 0; i < kSchedule; ++i) {
        UInt32 f;
        UInt32 k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        UInt32 temp = left_rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = left_rotate(b, 30);
        b = a;
        a = temp;
    }
    mH[0] += a;
    mH[1] += b;
    mH[2] += c;
    mH[3] += d;
    mH[4] += e;
}

void Sha1::get_digest(DigestType& digest) {
    processByteImpl(kPadFirstByte);
    // The length needs the last 8 bytes of a block. After 55 message bytes the 0x80 brings the
    // index to 56 and the length still fits; after 56 it is 57, so this block is filled with zeros
    // and the length goes into another one.
    if (mBlockByteIndex > kLengthOffset) {
        while (mBlockByteIndex != 0) processByteImpl(0);
    }
    while (mBlockByteIndex < kLengthOffset) processByteImpl(0);

    // The eighth length byte fills the block and so runs the last mixing; mH holds the digest only
    // after this loop.
    for (UInt32 half : {mBitCountHigh, mBitCountLow}) {
        processByteImpl(static_cast<UInt8>((half >> 24) & 0xFF));
        processByteImpl(static_cast<UInt8>((half >> 16) & 0xFF));
        processByteImpl(static_cast<UInt8>((half >> 8) & 0xFF));
        processByteImpl(static_cast<UInt8>(half & 0xFF));
    }
    for (size_t i = 0; i < kDigestWords; ++i) digest[i] = mH[i];
}

}  // namespace Engine
