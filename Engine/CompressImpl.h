#pragma once

#include "Engine/Types.h"

namespace Engine {

// The LZW coder behind Engine::Compress. The code stream, the dictionary growth, the rebuild
// and the use counting are shared with the game clients, so every step here is part of the
// wire format. Fixed tables, no allocation per call. One thread at a time.
class CompressImpl {
public:
    // Table size: the hash table and every per-code table (a prime above 4,096).
    static constexpr Int32 kTableSize = 5021;
    static constexpr Int32 kCodeBits = 12;
    // Codes 0-255 are single bytes, 256 is never used, 257-4,094 are dictionary strings.
    static constexpr UInt16 kFirstCode = 257;
    // Ends a stream; also the first code the dictionary can never hold.
    static constexpr UInt16 kEndCode = 4095;
    // Longest string the decoder can expand, in bytes.
    static constexpr Int32 kDecodeStackSize = 4096;
    static constexpr UInt16 kEmpty = 0xFFFF;

    CompressImpl();
    virtual ~CompressImpl() = default;
    CompressImpl(const CompressImpl&) = delete;
    CompressImpl& operator=(const CompressImpl&) = delete;

    Int32 compress(const void* src, Int32 srcLength, void* dst, Int32 dstLength);
    Int32 decompress(const void* src, Int32 srcLength, void* dst, Int32 dstLength);

private:
    // Output and input cursors of one call.
    struct Sink {
        UInt8* data;
        Int32 capacity;
        Int32 used;
    };
    struct Source {
        const UInt8* data;
        Int32 length;
        Int32 used;
    };

    void init();
    // The hash slot that holds (prefix, byte), or the empty slot where it belongs.
    Int32 findHashIndex(UInt16 prefix, UInt8 byte) const;
    [[nodiscard]] bool outputCode(UInt16 code, Sink& out);
    [[nodiscard]] bool inputCode(UInt16& code, Source& in);
    // Pushes the bytes of code on the decode stack, last byte first, counting every
    // dictionary code on the way. False for a broken chain.
    [[nodiscard]] bool expandCode(UInt16 code, Int32& stackTop);
    void rebuildDictTable();

    // Coder state, carried from buffer to buffer
    UInt16 mCodeValue[kTableSize];
    UInt16 mPrefixCode[kTableSize];
    UInt16 mFreq[kTableSize];
    UInt8 mAppendChar[kTableSize];
    UInt16 mMap[kTableSize];
    UInt16 mNextCode = kFirstCode;
    // Bit accumulator, most significant bits first; fresh for every buffer
    UInt8 mBitCount = 0;
    UInt32 mBitBuffer = 0;
    // Work space
    UInt8 mDecodeStack[kDecodeStackSize];
    UInt16 mOldPrefix[kTableSize];
    UInt8 mOldAppend[kTableSize];
};

}  // namespace Engine
