#include "Engine/CompressImpl.h"

#include <cstring>

namespace Engine {

namespace {

// Bits of the accumulator above the code being written or read.
constexpr Int32 kAccumulatorBits = 32;
constexpr Int32 kByteBits = 8;

}  // namespace

CompressImpl::CompressImpl() {
    for (Int32 i = 0; i < kTableSize; ++i) mMap[i] = static_cast<UInt16>(i);
    std::memset(mPrefixCode, 0xFF, sizeof(mPrefixCode));
    std::memset(mAppendChar, 0xFF, sizeof(mAppendChar));
    std::memset(mDecodeStack, 0, sizeof(mDecodeStack));
    std::memset(mOldPrefix, 0, sizeof(mOldPrefix));
    std::memset(mOldAppend, 0, sizeof(mOldAppend));
    init();
}

void CompressImpl::init() {
    mBitCount = 0;
    mBitBuffer = 0;
    mNextCode = kFirstCode;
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
    const UInt8* in = static_cast<const UInt8*>(src);
    Sink out{static_cast<UInt8*>(dst), dstLength, 0};
    mBitCount = 0;
    mBitBuffer = 0;

    UInt16 current = in[0];
    for (Int32 i = 1; i < srcLength; ++i) {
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
            rebuildDictTable();
        }
        current = byte;
    }
    // The trailing 0 pushes the last bits of the end code out; what is left is dropped.
    if (!outputCode(current, out) || !outputCode(kEndCode, out) || !outputCode(0, out)) return -1;
    if (mNextCode >= kEndCode) rebuildDictTable();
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

Int32 CompressImpl::decompress(const void* src, Int32 srcLength, void* dst, Int32 dstLength) {
    if (!src || !dst || srcLength < 1 || dstLength < 0) return -1;
    Source in{static_cast<const UInt8*>(src), srcLength, 0};
    Sink out{static_cast<UInt8*>(dst), dstLength, 0};
    mBitCount = 0;
    mBitBuffer = 0;

    UInt16 previous = kEmpty;
    UInt8 firstByte = 0;
    for (;;) {
        UInt16 code = 0;
        if (!inputCode(code, in)) return -1;
        if (code == kEndCode) break;

        Int32 stackTop = 0;
        if (code >= mNextCode) {
            // Only the code the encoder has just defined can arrive ahead of its definition:
            // the previous string followed by its own first byte. Anything larger would read
            // entries that were never written.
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
            const Int32 slot = findHashIndex(previous, firstByte);
            if (mCodeValue[slot] == kEmpty) mCodeValue[slot] = mNextCode;
            mPrefixCode[mNextCode] = previous;
            mAppendChar[mNextCode] = firstByte;
            ++mNextCode;
        }
        // A full dictionary is rebuilt here, at the code where the encoder rebuilds. Testing
        // after every code, not only after an addition, keeps both ends in step also when a
        // rebuild keeps every string and leaves the dictionary full: the encoder then
        // rebuilds again at its next new string, which is this code.
        if (mNextCode >= kEndCode) {
            previous = kEmpty;
            rebuildDictTable();
        } else {
            previous = code;
        }
    }
    if (mNextCode >= kEndCode) rebuildDictTable();
    return out.used;
}

void CompressImpl::rebuildDictTable() {
    std::memcpy(mOldPrefix, mPrefixCode, sizeof(mPrefixCode));
    std::memcpy(mOldAppend, mAppendChar, sizeof(mAppendChar));
    mNextCode = kFirstCode;
    std::memset(mCodeValue, 0xFF, sizeof(mCodeValue));

    for (Int32 old = 0; old < kEndCode; ++old) {
        if (mFreq[old] == 0) continue;
        const UInt16 oldPrefix = mOldPrefix[old];
        const UInt16 prefix = oldPrefix < kTableSize ? mMap[oldPrefix] : oldPrefix;
        const UInt8 byte = mOldAppend[old];
        // Placement probes by doubling modulo the table size. That sequence runs through a
        // cycle of 1,004 slots only, so it is bounded: a string that finds no free slot in its
        // cycle keeps its code but is left out of the hash. The encoder then never finds it
        // (it codes that string in two pieces), which the decoder does not need to know.
        Int32 index = (static_cast<Int32>(byte) << 4) ^ prefix;
        bool placed = false;
        for (Int32 probes = 0; probes < kTableSize; ++probes) {
            if (mCodeValue[index] == kEmpty) {
                placed = true;
                break;
            }
            if (index == 0) {
                index = kTableSize - 1;
            } else {
                index = 2 * index - kTableSize;
                if (index < 0) index += kTableSize;
            }
        }
        if (placed) mCodeValue[index] = mNextCode;
        mMap[old] = mNextCode;
        mPrefixCode[mNextCode] = prefix;
        mAppendChar[mNextCode] = byte;
        ++mNextCode;
    }
    std::memset(mFreq, 0, sizeof(mFreq));
}

}  // namespace Engine
