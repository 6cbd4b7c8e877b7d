#pragma once

#include <memory>

#include "Engine/Types.h"

namespace Engine {

// The LZW coder behind Engine::Compress. The code stream, the dictionary growth, the rebuild
// and the use counting are shared with the game clients, so every step here is part of the
// wire format. Fixed tables, no allocation per call. One thread at a time.
//
// The decoder copies every string from an earlier copy of its bytes instead of walking the
// prefix chain: each code keeps its length and where its bytes were last written (earlier in
// the current output, or in a window of recent output kept since earlier buffers). Use counts
// are held per code as direct uses while decoding and summed along the prefix chains only
// when a rebuild needs them. A dictionary whose prefix chains do not run strictly downwards
// (possible only after a 16-bit use count wraps to 0 under a string still in use) is decoded
// by walking its chains instead, byte by byte.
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
    // Decoded bytes kept across buffers so that strings from earlier buffers are copied from
    // them; when full, the older half is dropped.
    static constexpr UInt32 kWindowSize = 64 * 1024;
    // Strings up to this long are copied as one block of this many bytes.
    static constexpr Int32 kCopyBlock = 16;

    CompressImpl();
    virtual ~CompressImpl();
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
    Int32 compressBuffer(const UInt8* in, Int32 inLength, Sink& out);
    // The decoder never looks strings up, so it leaves the hash table to be built when the
    // encoder next needs it.
    enum class HashUpkeep { kNow, kDeferred };
    void rebuildDictTable(HashUpkeep hash);
    // Puts a code renumbered by the last rebuild into the hash table, the rebuild's way.
    void placeRebuilt(UInt16 code);

    // The decoder that copies strings, in the copying mode.
    Int32 decompressByCopies(const UInt8* in, Int32 inLength, UInt8* out, Int32 outLength);
    // The decoder that walks prefix chains, for a dictionary whose chains do not run downwards.
    Int32 decompressByChains(Source& in, Sink& out);
    // Pushes the bytes of code on the decode stack, last byte first, counting every
    // dictionary code on the way. False for a broken chain.
    [[nodiscard]] bool expandCode(UInt16 code, Int32& stackTop);
    // Writes the string of a code whose bytes have no copy at out, last byte first, and makes
    // this the copy. The chain runs downwards and holds exactly the code's length in bytes.
    void writeByChain(UInt16 code, UInt8* out, UInt32 at);
    // Keeps the bytes of the buffer just decoded in the window and moves the copies of the
    // codes to where their bytes now lie.
    void keepDecoded(const UInt8* out, Int32 length);

    // Enters the copying mode: direct use counts, lengths, no copies yet.
    void startCopying();
    // Lengths and first bytes of the dictionary strings, from their prefixes.
    void measureStrings();
    // Leaves it: use counts summed along the chains again.
    void stopCopying();
    // Turns direct use counts into counts summed along the chains.
    void sumUsesAlongChains();
    // Brings the hash table up to date with the dictionary, as the encoder needs it.
    void syncHash();

    // Coder state, carried from buffer to buffer
    UInt16 mCodeValue[kTableSize];
    UInt16 mPrefixCode[kTableSize];
    // Uses since the last rebuild: summed along the chains, or direct uses while copying.
    UInt16 mFreq[kTableSize];
    UInt8 mAppendChar[kTableSize];
    UInt16 mMap[kTableSize];
    UInt16 mNextCode = kFirstCode;
    // The hash table lacks the last rebuild's placements (mHashStale, codes below mRebuiltTo)
    // and the codes from mHashedTo to mNextCode, which the decoder added.
    bool mHashStale = false;
    UInt16 mRebuiltTo = kFirstCode;
    UInt16 mHashedTo = kFirstCode;
    // Every dictionary string's prefix has a lower code.
    bool mDownwardChains = true;
    // Bit accumulator, most significant bits first; fresh for every buffer
    UInt8 mBitCount = 0;
    UInt32 mBitBuffer = 0;

    // Copying mode: direct use counts in mFreq, and the copies below are good. The copies are
    // allocated by the first decoded buffer.
    struct Copies {
        // Bytes of each code.
        UInt16 length[kTableSize];
        // Where the bytes of each code start: an offset in window, or windowUsed plus an
        // offset in the buffer being decoded, or none. Single bytes lie at the window's start.
        UInt32 at[kTableSize];
        // First byte of each code.
        UInt8 first[kTableSize];
        UInt32 windowUsed;
        UInt8 window[kWindowSize + kCopyBlock];
    };
    bool mCopying = false;
    std::unique_ptr<Copies> mCopies;

    // Work space
    UInt8 mDecodeStack[kDecodeStackSize];
    // The codes a rebuild keeps, in increasing order.
    UInt16 mKept[kTableSize];
};

}  // namespace Engine
