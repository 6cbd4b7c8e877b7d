#include "Engine/CompressImpl.h"

#include <algorithm>
#include <cstring>

#include "Prefetch.h"

namespace Engine {

namespace {

// Bits of the accumulator above the code being written or read.
constexpr Int32 kAccumulatorBits = 32;
constexpr Int32 kByteBits = 8;
constexpr UInt32 kNoCopy = 0xFFFFFFFF;
// While chains run downwards, a string has one byte per code on its chain and one more, so no
// string is longer than this and the decode stack's limit is never reached.
constexpr Int32 kLongestDownwardString = CompressImpl::kEndCode - CompressImpl::kFirstCode + 1;
static_assert(kLongestDownwardString < CompressImpl::kDecodeStackSize,
              "the copying decoder does not check string lengths against the decode stack");

// Copies a string of length bytes to a target with room bytes of space. A short string moves
// as one block of kCopyBlock bytes when the target has room for it; the bytes past the string
// are scratch until the following strings are written over them. The source is readable that
// far: the window has kCopyBlock bytes of slack, and a source in the output lies before the
// target.
inline void copyString(UInt8* to, const UInt8* from, Int32 length, Int32 room) {
    constexpr Int32 kBlock = CompressImpl::kCopyBlock;
    if (length <= kBlock && room >= kBlock) {
        UInt8 block[kBlock];
        std::memcpy(block, from, kBlock);
        std::memcpy(to, block, kBlock);
    } else {
        std::memcpy(to, from, static_cast<size_t>(length));
    }
}

// Frames from this long on look the encoder's tables up often enough that reading them in
// first pays (bytes).
constexpr Int32 kWarmTablesFrom = 128;

}  // namespace

CompressImpl::CompressImpl() {
    for (Int32 i = 0; i < kTableSize; ++i) mMap[i] = static_cast<UInt16>(i);
    std::memset(mPrefixCode, 0xFF, sizeof(mPrefixCode));
    std::memset(mAppendChar, 0xFF, sizeof(mAppendChar));
    std::memset(mDecodeStack, 0, sizeof(mDecodeStack));
    std::memset(mKept, 0, sizeof(mKept));
    init();
}

CompressImpl::~CompressImpl() = default;

void CompressImpl::init() {
    mBitCount = 0;
    mBitBuffer = 0;
    mNextCode = kFirstCode;
    mHashedTo = kFirstCode;
    mRebuiltTo = kFirstCode;
    mHashStale = false;
    std::memset(mCodeValue, 0xFF, sizeof(mCodeValue));
    std::memset(mFreq, 0, sizeof(mFreq));
}

Int32 CompressImpl::findHashIndex(UInt16 prefix, UInt8 byte) const {
    Int32 index = (static_cast<Int32>(byte) << 4) ^ prefix;
    const Int32 step = index == 0 ? 1 : kTableSize - index;
    // The step is below the prime table size, so the probe visits every slot; the table
    // never holds more than 3,838 codes, so an empty slot is always found.
    for (;;) {
        const UInt16 code = mCodeValue[index];
        if (code == kEmpty) return index;
        if (mPrefixCode[code] == prefix && mAppendChar[code] == byte) return index;
        index -= step;
        if (index < 0) index += kTableSize;
    }
}

bool CompressImpl::outputCode(UInt16 code, Sink& out) {
    mBitBuffer |= static_cast<UInt32>(code) << (kAccumulatorBits - kCodeBits - mBitCount);
    mBitCount = static_cast<UInt8>(mBitCount + kCodeBits);
    while (mBitCount >= kByteBits) {
        if (out.used >= out.capacity) return false;
        out.data[out.used++] = static_cast<UInt8>(mBitBuffer >> (kAccumulatorBits - kByteBits));
        mBitBuffer <<= kByteBits;
        mBitCount = static_cast<UInt8>(mBitCount - kByteBits);
    }
    return true;
}

bool CompressImpl::inputCode(UInt16& code, Source& in) {
    while (mBitCount < kCodeBits) {
        if (in.used >= in.length) return false;
        mBitBuffer |= static_cast<UInt32>(in.data[in.used++])
                      << (kAccumulatorBits - kByteBits - mBitCount);
        mBitCount = static_cast<UInt8>(mBitCount + kByteBits);
    }
    code = static_cast<UInt16>(mBitBuffer >> (kAccumulatorBits - kCodeBits));
    mBitBuffer <<= kCodeBits;
    mBitCount = static_cast<UInt8>(mBitCount - kCodeBits);
    return true;
}

Int32 CompressImpl::compress(const void* src, Int32 srcLength, void* dst, Int32 dstLength) {
    if (!src || !dst || srcLength < 1 || dstLength < 0) return -1;
    // A coder that has decoded before: the encoder counts along the chains and looks strings
    // up in the hash table.
    if (mCopying) stopCopying();
    syncHash();
    Sink out{static_cast<UInt8*>(dst), dstLength, 0};
    const Int32 written = compressBuffer(static_cast<const UInt8*>(src), srcLength, out);
    mHashedTo = mNextCode;
    return written;
}

Int32 CompressImpl::compressBuffer(const UInt8* in, Int32 inLength, Sink& out) {
    mBitCount = 0;
    mBitBuffer = 0;
    // A server holds a coder per connection, and the caches seldom keep the tables of the one
    // whose turn it is; each lookup of a longer frame would otherwise wait for its own line.
    if (inLength >= kWarmTablesFrom) {
        prefetchRange(mCodeValue, sizeof(mCodeValue));
        prefetchRange(mPrefixCode, sizeof(mPrefixCode));
        prefetchRange(mAppendChar, sizeof(mAppendChar));
        prefetchRange(mFreq, sizeof(mFreq));
    }

    UInt16 current = in[0];
    for (Int32 i = 1; i < inLength; ++i) {
        const UInt8 byte = in[i];
        const Int32 slot = findHashIndex(current, byte);
        if (mCodeValue[slot] != kEmpty) {
            current = mCodeValue[slot];
            ++mFreq[current];
            continue;
        }
        if (!outputCode(current, out)) return -1;
        if (mNextCode < kEndCode) {
            mCodeValue[slot] = mNextCode;
            mPrefixCode[mNextCode] = current;
            mAppendChar[mNextCode] = byte;
            ++mNextCode;
        } else {
            rebuildDictTable(HashUpkeep::kNow);
        }
        current = byte;
    }
    // The trailing 0 pushes the last bits of the end code out; what is left is dropped.
    if (!outputCode(current, out) || !outputCode(kEndCode, out) || !outputCode(0, out)) return -1;
    if (mNextCode >= kEndCode) rebuildDictTable(HashUpkeep::kNow);
    return out.used;
}

Int32 CompressImpl::decompress(const void* src, Int32 srcLength, void* dst, Int32 dstLength) {
    if (!src || !dst || srcLength < 1 || dstLength < 0) return -1;
    if (!mCopying && mDownwardChains) startCopying();
    if (mCopying) {
        return decompressByCopies(static_cast<const UInt8*>(src), srcLength,
                                  static_cast<UInt8*>(dst), dstLength);
    }
    Source in{static_cast<const UInt8*>(src), srcLength, 0};
    Sink out{static_cast<UInt8*>(dst), dstLength, 0};
    mBitCount = 0;
    mBitBuffer = 0;
    return decompressByChains(in, out);
}

Int32 CompressImpl::decompressByCopies(const UInt8* in, Int32 inLength, UInt8* out,
                                       Int32 outLength) {
    // Codes of this buffer are addressed as if it already followed the window.
    Copies& copies = *mCopies;
    const UInt32 base = copies.windowUsed;
    const UInt8* window = copies.window;
    Int32 inUsed = 0;
    bool midByte = false;
    Int32 used = 0;
    UInt16 previous = kEmpty;
    Int32 previousAt = 0;
    // mNextCode, kept here while the loop runs: stores to the output may alias any member, so
    // the compiler would read the member again after each of them.
    UInt16 next = mNextCode;
    // Leaves with the buffer's bytes kept in the window, on success and on failure alike.
    auto finish = [&](Int32 result) {
        mNextCode = next;
        keepDecoded(out, used);
        return result;
    };
    for (;;) {
        // Code n sits at bit 12n: two whole bytes carry every code, starting at a byte for
        // even n and in the middle of one for odd n.
        if (inUsed + 1 >= inLength) return finish(-1);
        UInt16 code;
        if (!midByte) {
            code = static_cast<UInt16>((in[inUsed] << 4) | (in[inUsed + 1] >> 4));
            inUsed += 1;
        } else {
            code = static_cast<UInt16>(((in[inUsed] & 0x0F) << 8) | in[inUsed + 1]);
            inUsed += 2;
        }
        midByte = !midByte;
        if (code == kEndCode) break;

        Int32 length;
        UInt8 firstByte;
        if (code < next) {
            length = copies.length[code];
            // Single bytes are counted too, without a test; the counts of single bytes are
            // cleared when the counts are summed.
            ++mFreq[code];
            if (outLength - used < length) return finish(-1);
            firstByte = copies.first[code];
            const UInt32 at = copies.at[code];
            if (at == kNoCopy) {
                writeByChain(code, out + used, base + static_cast<UInt32>(used));
            } else {
                // Chosen without a branch: which side a string lies on follows no pattern.
                const bool inOutput = at >= base;
                const UInt8* from = inOutput ? out : window;
                const UInt32 offset = inOutput ? at - base : at;
                copyString(out + used, from + offset, length, outLength - used);
            }
        } else {
            // Only the code the encoder has just defined can arrive ahead of its definition:
            // the previous string followed by its own first byte. Anything larger would read
            // entries that were never written.
            if (code != next || previous == kEmpty) return finish(-1);
            length = copies.length[previous] + 1;
            // Its use also counts for the previous string's chain once it is defined below.
            ++mFreq[code];
            if (outLength - used < length) return finish(-1);
            // The previous string ends where this one starts.
            firstByte = copies.first[previous];
            std::memcpy(out + used, out + previousAt, static_cast<size_t>(length - 1));
            out[used + length - 1] = firstByte;
        }

        if (previous != kEmpty) {
            mPrefixCode[next] = previous;
            mAppendChar[next] = firstByte;
            copies.first[next] = copies.first[previous];
            copies.length[next] = static_cast<UInt16>(copies.length[previous] + 1);
            copies.at[next] = base + static_cast<UInt32>(previousAt);
            ++next;
        }
        previousAt = used;
        used += length;
        // A full dictionary is rebuilt here, at the code where the encoder rebuilds. Testing
        // after every code, not only after an addition, keeps both ends in step also when a
        // rebuild keeps every string and leaves the dictionary full: the encoder then
        // rebuilds again at its next new string, which is this code.
        if (next >= kEndCode) {
            previous = kEmpty;
            mNextCode = next;
            rebuildDictTable(HashUpkeep::kDeferred);
            next = mNextCode;
            // A rebuild that leaves chains running upwards ends the copying mode.
            if (!mCopying) {
                // Hand the rest over with the bits of a half-read byte in the accumulator.
                Source rest{in, inLength, midByte ? inUsed + 1 : inUsed};
                Sink restOut{out, outLength, used};
                mBitCount = midByte ? kByteBits - kCodeBits % kByteBits : 0;
                mBitBuffer = midByte ? static_cast<UInt32>(in[inUsed] & 0x0F)
                                           << (kAccumulatorBits - mBitCount)
                                     : 0;
                return decompressByChains(rest, restOut);
            }
        } else {
            previous = code;
        }
    }
    mNextCode = next;
    if (mNextCode >= kEndCode) rebuildDictTable(HashUpkeep::kDeferred);
    if (mCopying) keepDecoded(out, used);
    return used;
}

Int32 CompressImpl::decompressByChains(Source& in, Sink& out) {
    UInt16 previous = kEmpty;
    UInt8 firstByte = 0;
    for (;;) {
        UInt16 code = 0;
        if (!inputCode(code, in)) return -1;
        if (code == kEndCode) break;

        Int32 stackTop = 0;
        if (code >= mNextCode) {
            if (code != mNextCode || previous == kEmpty) return -1;
            ++mFreq[code];
            mDecodeStack[stackTop++] = firstByte;
            if (!expandCode(previous, stackTop)) return -1;
        } else if (!expandCode(code, stackTop)) {
            return -1;
        }

        firstByte = mDecodeStack[stackTop - 1];
        if (out.capacity - out.used < stackTop) return -1;
        while (stackTop > 0) out.data[out.used++] = mDecodeStack[--stackTop];

        if (previous != kEmpty) {
            mPrefixCode[mNextCode] = previous;
            mAppendChar[mNextCode] = firstByte;
            ++mNextCode;
        }
        if (mNextCode >= kEndCode) {
            previous = kEmpty;
            rebuildDictTable(HashUpkeep::kDeferred);
        } else {
            previous = code;
        }
    }
    if (mNextCode >= kEndCode) rebuildDictTable(HashUpkeep::kDeferred);
    return out.used;
}

bool CompressImpl::expandCode(UInt16 code, Int32& stackTop) {
    while (code >= kFirstCode) {
        if (code >= kTableSize || stackTop >= kDecodeStackSize) return false;
        mDecodeStack[stackTop++] = mAppendChar[code];
        ++mFreq[code];
        code = mPrefixCode[code];
    }
    if (stackTop >= kDecodeStackSize) return false;
    mDecodeStack[stackTop++] = static_cast<UInt8>(code);
    return true;
}

void CompressImpl::writeByChain(UInt16 code, UInt8* out, UInt32 at) {
    Copies& copies = *mCopies;
    UInt8* cursor = out + copies.length[code];
    UInt16 link = code;
    // Every string on the chain is a prefix of this one, so its bytes start here too.
    for (; link >= kFirstCode; link = mPrefixCode[link]) {
        *--cursor = mAppendChar[link];
        if (copies.at[link] == kNoCopy) copies.at[link] = at;
    }
    *--cursor = static_cast<UInt8>(link);
}

void CompressImpl::keepDecoded(const UInt8* out, Int32 length) {
    Copies& copies = *mCopies;
    UInt8* window = copies.window;
    const UInt32 total = copies.windowUsed + static_cast<UInt32>(length);
    if (total <= kWindowSize) {
        std::memcpy(window + copies.windowUsed, out, static_cast<size_t>(length));
        copies.windowUsed = total;
        return;
    }
    // Keep the newest half of the sliding part, out of (window, buffer), behind the single
    // bytes; copies that start before it are lost and are written from their chains when next
    // used.
    const UInt32 keep = (kWindowSize - kFirstCode) / 2;
    const UInt32 cut = total - keep;
    UInt8* slide = window + kFirstCode;
    if (cut < copies.windowUsed) {
        std::memmove(slide, window + cut, copies.windowUsed - cut);
        std::memcpy(slide + (copies.windowUsed - cut), out, static_cast<size_t>(length));
    } else {
        std::memcpy(slide, out + (cut - copies.windowUsed), keep);
    }
    for (UInt16 code = kFirstCode; code < mNextCode; ++code) {
        const UInt32 at = copies.at[code];
        if (at != kNoCopy) copies.at[code] = at >= cut ? at - cut + kFirstCode : kNoCopy;
    }
    copies.windowUsed = kFirstCode + keep;
}

void CompressImpl::startCopying() {
    // Left uninitialised: nothing is read before it is written.
    if (!mCopies) mCopies.reset(new Copies);
    Copies& copies = *mCopies;
    // A code's direct uses are its uses less those of the strings that extend it. Codes are
    // visited upwards, so a code's own count is still whole when it is taken from its prefix.
    for (UInt16 code = kFirstCode; code < mNextCode; ++code) {
        const UInt16 prefix = mPrefixCode[code];
        if (prefix >= kFirstCode) mFreq[prefix] = static_cast<UInt16>(mFreq[prefix] - mFreq[code]);
    }
    // The window starts with every single byte (256 stands for 0), so that single bytes are
    // copied like any other string.
    std::fill(copies.at, copies.at + kTableSize, kNoCopy);
    for (UInt16 code = 0; code < kFirstCode; ++code) {
        copies.length[code] = 1;
        copies.first[code] = static_cast<UInt8>(code);
        copies.window[code] = static_cast<UInt8>(code);
        copies.at[code] = code;
    }
    copies.windowUsed = kFirstCode;
    measureStrings();
    mCopying = true;
}

void CompressImpl::measureStrings() {
    Copies& copies = *mCopies;
    // Upwards, so a code's prefix is measured before the code.
    for (UInt16 code = kFirstCode; code < mNextCode; ++code) {
        const UInt16 prefix = mPrefixCode[code];
        copies.length[code] = static_cast<UInt16>(copies.length[prefix] + 1);
        copies.first[code] = copies.first[prefix];
    }
}

void CompressImpl::sumUsesAlongChains() {
    // Downwards, so a code's count is complete before it is added to its prefix.
    // Shares added to single bytes are cleared afterwards, which keeps the loop free of
    // branches; a single byte has no count.
    for (Int32 code = mNextCode - 1; code >= kFirstCode; --code) {
        const UInt16 prefix = mPrefixCode[code];
        mFreq[prefix] = static_cast<UInt16>(mFreq[prefix] + mFreq[code]);
    }
    std::memset(mFreq, 0, kFirstCode * sizeof(mFreq[0]));
}

void CompressImpl::stopCopying() {
    sumUsesAlongChains();
    mCopying = false;
}

void CompressImpl::syncHash() {
    // The order of insertion decides the slots, so the hash is built as the encoder would
    // have built it: the last rebuild's placements, then the codes added since, in order.
    if (mHashStale) {
        std::memset(mCodeValue, 0xFF, sizeof(mCodeValue));
        for (UInt16 code = kFirstCode; code < mRebuiltTo; ++code) placeRebuilt(code);
        mHashedTo = mRebuiltTo;
        mHashStale = false;
    }
    for (UInt16 code = mHashedTo; code < mNextCode; ++code) {
        const Int32 slot = findHashIndex(mPrefixCode[code], mAppendChar[code]);
        if (mCodeValue[slot] == kEmpty) mCodeValue[slot] = code;
    }
    mHashedTo = mNextCode;
}

void CompressImpl::placeRebuilt(UInt16 code) {
    // Placement probes by doubling modulo the table size. That sequence runs through a
    // cycle of 1,004 slots only, so it is bounded: a string that finds no free slot in its
    // cycle keeps its code but is left out of the hash. The encoder then never finds it
    // (it codes that string in two pieces), which the decoder does not need to know.
    Int32 index = (static_cast<Int32>(mAppendChar[code]) << 4) ^ mPrefixCode[code];
    for (Int32 probes = 0; probes < kTableSize; ++probes) {
        if (mCodeValue[index] == kEmpty) {
            mCodeValue[index] = code;
            return;
        }
        if (index == 0) {
            index = kTableSize - 1;
        } else {
            index = 2 * index - kTableSize;
            if (index < 0) index += kTableSize;
        }
    }
}

void CompressImpl::rebuildDictTable(HashUpkeep hash) {
    // The kept codes, in increasing order, are mKept[keptBegin, keptEnd). The dictionary is
    // full here: mNextCode is kEndCode.
    Int32 keptBegin = 0;
    Int32 keptEnd = 0;
    if (mCopying) {
        // Direct uses are summed along the chains downwards, and a code's sum is complete once
        // it is reached, so the kept list is gathered in the same pass, from its end.
        keptBegin = keptEnd = kTableSize;
        for (Int32 code = mNextCode - 1; code >= kFirstCode; --code) {
            const UInt16 prefix = mPrefixCode[code];
            mFreq[prefix] = static_cast<UInt16>(mFreq[prefix] + mFreq[code]);
            mKept[keptBegin - 1] = static_cast<UInt16>(code);
            keptBegin -= mFreq[code] != 0 ? 1 : 0;
        }
        std::memset(mFreq, 0, kFirstCode * sizeof(mFreq[0]));
    } else {
        for (Int32 old = 0; old < kEndCode; ++old) {
            mKept[keptEnd] = static_cast<UInt16>(old);
            keptEnd += mFreq[old] != 0 ? 1 : 0;
        }
    }

    // Renumbered in place: a code's new number never exceeds its old one, so every old entry
    // is read before it is replaced. The decoder's copies move with their codes.
    UInt32* copyAt = mCopying ? mCopies->at : nullptr;
    UInt16* length = mCopying ? mCopies->length : nullptr;
    UInt8* first = mCopying ? mCopies->first : nullptr;
    // Whether every kept string kept its prefix too, so that it still stands for the same
    // bytes and its copy stays good.
    bool samePrefixes = true;
    // A prefix that was dropped leaves its extensions with a stale renumbering, which can
    // point anywhere; such a dictionary is decoded by walking its chains.
    bool downward = true;
    UInt16 next = kFirstCode;
    for (Int32 i = keptBegin; i < keptEnd; ++i, ++next) {
        const UInt16 old = mKept[i];
        const UInt16 oldPrefix = mPrefixCode[old];
        const UInt16 prefix = oldPrefix < kTableSize ? mMap[oldPrefix] : oldPrefix;
        samePrefixes =
            samePrefixes && (oldPrefix < kFirstCode || (oldPrefix < old && mFreq[oldPrefix] != 0));
        downward = downward && prefix < next;
        mPrefixCode[next] = prefix;
        mAppendChar[next] = mAppendChar[old];
        mMap[old] = next;
        if (copyAt) {
            copyAt[next] = copyAt[old];
            length[next] = length[old];
            first[next] = first[old];
        }
    }
    mNextCode = next;
    // Each placement depends only on the strings placed before it, so placing them after the
    // renumbering, or later still when the encoder first needs them, gives the same slots.
    mRebuiltTo = mNextCode;
    mHashStale = true;
    if (hash == HashUpkeep::kNow) syncHash();
    std::memset(mFreq, 0, sizeof(mFreq));

    mDownwardChains = downward;
    if (!mCopying) return;
    if (!mDownwardChains) {
        mCopying = false;
        return;
    }
    // Kept strings whose prefixes were kept stand for the same bytes as before.
    if (samePrefixes) return;
    measureStrings();
    std::fill(mCopies->at + kFirstCode, mCopies->at + mNextCode, kNoCopy);
}

}  // namespace Engine
