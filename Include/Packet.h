#pragma once

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <thread>
#include <type_traits>

#include "EngineMutex.h"
#include "EngineTypes.h"
#include "Prefetch.h"

namespace Engine {

// A ring buffer of length-prefixed frames. Each frame is
//   [LenType total length, little-endian, this field included][payload]
// A writer packs one frame at a time (startPack, packData*, stopPack); a reader takes whole
// frames in order (havePacket, readData*, stopRead). One byte of the ring always stays free, so
// equal head and tail mean empty. Frames whose total length reaches Limit are dropped by
// stopPack. A failed write on a fixed ring or a read past the current frame sets a sticky error
// flag that only clear() resets.
//
// Threads: one writer thread and one reader thread may use a ring at the same time (several
// writer threads too, since a frame is packed under the lock). With locking on, the writer holds
// the ring's mutex from a successful startPack to stopPack and the reader from a havePacket that
// returned non-zero to stopRead; the mutex is not recursive, so a thread must not read and pack
// the same ring at once. The lock is only ever released by the thread that took it.
//
// Raw access (derived rings that move bytes without frames): the head and tail positions are
// atomics, read fresh on every access. Growth (only in startPack/packData, under the lock)
// moves the bytes to a new array, so a thread that reads or writes bytes through a pointer into
// the ring while another thread packs frames must hold mutex() around that access.
template <typename LenType, Int64 Limit>
class Packet {
    static_assert(std::is_unsigned<LenType>::value, "the length field is unsigned");
    static_assert(Limit > static_cast<Int64>(sizeof(LenType)), "a frame must fit its length field");
    static_assert(Limit - 1 <= static_cast<Int64>(std::numeric_limits<LenType>::max()),
                  "every accepted frame length must fit the length field");

public:
    // Width of the length field in bytes.
    static constexpr Int32 kLengthWidth = static_cast<Int32>(sizeof(LenType));
    // Frames whose total length is at least this are refused by stopPack.
    static constexpr Int64 kFrameLimit = Limit;

    // theSize: initial capacity in bytes (at least 1). expand: grow (double) instead of failing
    // when a frame does not fit. mutex: lock frames; a growable ring always locks.
    Packet(int theSize, bool expand, bool mutex)
        : mData(nullptr),
          mSize(theSize < 1 ? 1 : theSize),
          mHead(0),
          mTail(0),
          mNeedLock(expand || mutex),
          mAutoExpand(expand),
          mErrorFlag(false) {
        mData = new char[static_cast<size_t>(mSize.load())];
    }

    virtual ~Packet() { delete[] mData; }

    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;

    // Drops every byte and clears the error flag. A frame that the calling thread has open is
    // abandoned and its lock released; a frame open on another thread is waited for.
    void clear() {
        const std::thread::id self = std::this_thread::get_id();
        const bool ownsFrame = mPackOwner.load() == self || mReadOwner.load() == self;
        if (mNeedLock && !ownsFrame) mMutex.lock();
        mHead = 0;
        mTail = 0;
        mPackCurrent = 0;
        mPacketSizeWrite = 0;
        mReadCurrent = 0;
        mRemainSize = 0;
        mPacketSizeRead = 0;
        mReadBuffer = nullptr;
        mErrorFlag = false;
        mPackOwner = std::thread::id();
        mReadOwner = std::thread::id();
        if (mNeedLock) mMutex.unlock();
    }

    // Committed bytes.
    Int32 usedSize() const { return distance(mHead.load(), mTail.load()); }
    // Capacity in bytes; at most size() - 1 of them can hold frames.
    Int32 size() const { return mSize.load(); }
    bool hasError() const { return mErrorFlag.load(); }
    bool isAutoExpand() const { return mAutoExpand; }
    bool isLocking() const { return mNeedLock; }

    // An empty ring then moves back to its start when a frame is opened, so that a ring whose
    // frames are taken as they come keeps writing to its first pages instead of touching all
    // of its capacity. Only for a locking ring whose readers all take frames (havePacket ..
    // stopRead): a raw reader may hold positions across the move.
    void setRewindWhenEmpty(bool rewind) { mRewindWhenEmpty = rewind && mNeedLock; }

    // Asks the caches for the bytes the next frame will be packed into (its first `bytes`),
    // ahead of a burst of packs over many rings; changes nothing. Only where no frame can be
    // packed into this ring meanwhile (its packer's thread, or under the lock its packer
    // holds), since packing may move the bytes.
    void prefetchPackPosition(Int32 bytes) const {
        const Int32 tail = mTail.load(std::memory_order_relaxed);
        const Int32 at =
            mRewindWhenEmpty && mHead.load(std::memory_order_relaxed) == tail ? 0 : tail;
        const Int32 end = std::min(at + std::max(bytes, 1), mSize.load(std::memory_order_relaxed));
        if (end > at) prefetchRange(mData + at, static_cast<size_t>(end - at), true);
    }

    // Where the ring's bytes lie, their count and where the writer packs next, read under the
    // lock: for a thread that readies the pages the writer comes to next. The writer may grow
    // the ring into a new array before that thread acts, so it may only do what leaves the
    // bytes as they are (page advice). Not while this thread has a frame of the ring open.
    struct Span {
        const char* mData;
        Int32 mSize;
        Int32 mTail;
    };
    Span span() {
        if (mNeedLock) mMutex.lock();
        const Span span{mData, mSize.load(), mTail.load()};
        if (mNeedLock) mMutex.unlock();
        return span;
    }

    // The frame lock, for threads that touch the bytes without frames (see the class comment).
    // Never lock it while the same thread has a frame of this ring open.
    Mutex& mutex() { return mMutex; }

    // ---- Writer ----

    // Opens a frame with room for more than minSize bytes (the length field included). False
    // while the error flag is set, or when a fixed ring lacks the room (or growth fails). On
    // true the lock is held until stopPack.
    [[nodiscard]] bool startPack(int minSize) {
        if (mErrorFlag) return false;
        if (mNeedLock) mMutex.lock();
        if (mRewindWhenEmpty && mHead.load() == mTail.load()) {
            mHead = 0;
            mTail = 0;
        }
        mPackCurrent = mTail.load();
        const Int64 wanted = static_cast<Int64>(minSize < 0 ? 0 : minSize) + 1;
        if (static_cast<Int64>(mSize - usedSize()) < wanted) {
            if (!mAutoExpand || !_expand(static_cast<Int64>(usedSize()) + wanted)) {
                if (mNeedLock) mMutex.unlock();
                return false;
            }
        }
        mPackCurrent = mTail.load();
        mPacketSizeWrite = 0;
        mPackOwner = std::this_thread::get_id();
        packData(nullptr, kLengthWidth);
        return true;
    }

    // Appends dataSize bytes to the open frame; a null data reserves them unwritten. Does
    // nothing while the error flag is set or when the calling thread has no frame open. Bytes
    // that do not fit set the error flag on a fixed ring and grow a growable one.
    Packet& packData(const char* data, int dataSize) {
        if (mErrorFlag || mPackOwner.load() != std::this_thread::get_id()) return *this;
        if (dataSize < 0) {
            mErrorFlag = true;
            return *this;
        }
        const Int64 needed = static_cast<Int64>(distance(mHead.load(), mPackCurrent)) + dataSize;
        if (needed > static_cast<Int64>(mSize) - 1) {
            if (!mAutoExpand || !_expand(needed + 1)) {
                mErrorFlag = true;
                return *this;
            }
        }
        mPacketSizeWrite += dataSize;
        if (data != nullptr) copyIn(mPackCurrent, data, dataSize);
        mPackCurrent = advance(mPackCurrent, dataSize);
        return *this;
    }

    // Commits the open frame and returns its total length; 0 when the error flag is set or the
    // frame reached the limit (then it is dropped, earlier frames stay). Releases the lock.
    LenType stopPack() {
        if (mPackOwner.load() != std::this_thread::get_id()) return 0;
        LenType result = 0;
        if (!mErrorFlag && static_cast<Int64>(mPacketSizeWrite) < Limit) {
            char field[sizeof(LenType)];
            encodeLength(static_cast<LenType>(mPacketSizeWrite), field);
            copyIn(mTail.load(), field, kLengthWidth);
            mTail = mPackCurrent;
            result = static_cast<LenType>(mPacketSizeWrite);
        }
        mPackOwner = std::thread::id();
        if (mNeedLock) mMutex.unlock();
        return result;
    }

    // Bytes packed into the open frame so far, the length field included.
    Int32 packetSizeWrite() const { return mPacketSizeWrite; }

    // ---- Reader ----

    // The total length of the next whole frame, 0 when there is none (a frame that has not
    // arrived whole stays in place). On non-zero the lock is held until stopRead. buffer
    // receives pieces of the frame that wrap round the end of the ring; it must hold the
    // largest frame that can arrive. While the error flag is set it prints "Fuck!".
    LenType havePacket(char* buffer) {
        if (mErrorFlag) {
            std::fputs("Fuck!\n", stdout);
            std::fflush(stdout);
            return 0;
        }
        if (mNeedLock) mMutex.lock();
        const Int32 used = usedSize();
        if (used >= kLengthWidth) {
            char field[sizeof(LenType)];
            copyOut(mHead.load(), field, kLengthWidth);
            const LenType length = decodeLength(field);
            if (static_cast<Int64>(length) >= kLengthWidth && static_cast<Int64>(length) <= used) {
                mReadCurrent = advance(mHead.load(), kLengthWidth);
                mPacketSizeRead = static_cast<Int32>(length);
                mRemainSize = static_cast<Int32>(length) - kLengthWidth;
                mReadBuffer = buffer;
                mReadOwner = std::this_thread::get_id();
                return length;
            }
        }
        if (mNeedLock) mMutex.unlock();
        return 0;
    }

    // Takes dataSize bytes of the current frame (0: all that are left; dataSize receives the
    // count). The result points into the ring (valid until stopRead) or, when the bytes wrap,
    // into buffer (null: the one given to havePacket). Asking for more than is left sets the
    // error flag; so does a wrapping piece with no buffer to copy it into. Null on failure.
    char* readData(Int32& dataSize, char* buffer = nullptr) {
        if (mErrorFlag || mReadOwner.load() != std::this_thread::get_id()) return nullptr;
        if (buffer == nullptr) buffer = mReadBuffer;
        if (dataSize == 0) dataSize = mRemainSize;
        if (dataSize < 0 || dataSize > mRemainSize) {
            mErrorFlag = true;
            return nullptr;
        }
        const Int32 ringSize = mSize;
        char* result = mData + mReadCurrent;
        if (static_cast<Int64>(mReadCurrent) + dataSize > ringSize) {
            if (buffer == nullptr) {
                mErrorFlag = true;
                return nullptr;
            }
            copyOut(mReadCurrent, buffer, dataSize);
            result = buffer;
        }
        mReadCurrent = advance(mReadCurrent, dataSize);
        mRemainSize -= dataSize;
        return result;
    }

    // Unread payload bytes of the current frame.
    Int32 remainSize() const { return mRemainSize; }

    // Consumes the current frame (bytes not read are skipped) and releases the lock. False when
    // the error flag is set (the frame then stays) or no frame is open on this thread.
    bool stopRead() {
        if (mReadOwner.load() != std::this_thread::get_id()) return false;
        const bool ok = !mErrorFlag;
        if (ok) {
            mHead = advance(mHead.load(), mPacketSizeRead);
            mReadBuffer = nullptr;
        }
        mReadOwner = std::thread::id();
        if (mNeedLock) mMutex.unlock();
        return ok;
    }

protected:
    // Fails the frame that the calling thread is packing (sets the error flag); does nothing
    // when it has none open.
    void failOpenFrame() {
        if (mPackOwner.load() == std::this_thread::get_id()) mErrorFlag = true;
    }

    // Ring arithmetic; positions are in 0 .. mSize - 1 and n is below mSize.
    Int32 distance(Int32 from, Int32 to) const {
        const Int32 d = to - from;
        return d < 0 ? d + mSize : d;
    }
    Int32 advance(Int32 pos, Int32 n) const {
        const Int32 ringSize = mSize;
        const Int64 next = static_cast<Int64>(pos) + n;
        return static_cast<Int32>(next >= ringSize ? next - ringSize : next);
    }
    // Copies n bytes in or out at pos, wrapping round the end of the ring.
    void copyIn(Int32 pos, const char* src, Int32 n) {
        const Int32 toEnd = mSize - pos;
        const Int32 first = n < toEnd ? n : toEnd;
        std::memcpy(mData + pos, src, static_cast<size_t>(first));
        if (n > first) std::memcpy(mData, src + first, static_cast<size_t>(n - first));
    }
    void copyOut(Int32 pos, char* dst, Int32 n) const {
        const Int32 toEnd = mSize - pos;
        const Int32 first = n < toEnd ? n : toEnd;
        std::memcpy(dst, mData + pos, static_cast<size_t>(first));
        if (n > first) std::memcpy(dst + first, mData, static_cast<size_t>(n - first));
    }

    static void encodeLength(LenType value, char* out) {
        for (size_t i = 0; i < sizeof(LenType); ++i) {
            out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    }
    static LenType decodeLength(const char* in) {
        LenType value = 0;
        for (size_t i = 0; i < sizeof(LenType); ++i) {
            value = static_cast<LenType>(
                value | (static_cast<LenType>(static_cast<UInt8>(in[i])) << (8 * i)));
        }
        return value;
    }

    // Growth: doubles the capacity (repeatedly, with one move) until it holds `bytes` bytes,
    // i.e. the live bytes plus the free one. The caller holds the lock. The live bytes, from
    // mHead to mPackCurrent, move to the start of the new array; mTail and mPackCurrent keep
    // their distance from mHead. False when the size does not fit an Int32 or memory runs out;
    // the ring is then unchanged and the caller sets the error flag.
    bool _expand(Int64 bytes) {
        const Int32 oldSize = mSize;
        Int64 newSize = oldSize;
        while (newSize < bytes) newSize *= 2;
        if (newSize > std::numeric_limits<Int32>::max()) return false;
        char* fresh = new (std::nothrow) char[static_cast<size_t>(newSize)];
        if (fresh == nullptr) return false;
        const Int32 head = mHead;
        const Int32 live = distance(head, mPackCurrent);
        const Int32 tail = distance(head, mTail.load());
        copyOut(head, fresh, live);
        delete[] mData;
        mData = fresh;
        mSize = static_cast<Int32>(newSize);
        mHead = 0;
        mTail = tail;
        mPackCurrent = live;
        return true;
    }

    // Owned, mSize bytes; replaced only by growth under the lock.
    char* mData;
    std::atomic<Int32> mSize;
    // Shared between the writer's and the reader's thread.
    std::atomic<Int32> mHead;  // start of the oldest committed frame
    std::atomic<Int32> mTail;  // end of the committed frames
    // Writer side (under the lock while a frame is open).
    Int32 mPackCurrent = 0;
    Int32 mPacketSizeWrite = 0;
    std::atomic<std::thread::id> mPackOwner{};
    // Reader side (under the lock while a frame is open).
    Int32 mReadCurrent = 0;
    Int32 mRemainSize = 0;
    Int32 mPacketSizeRead = 0;
    char* mReadBuffer = nullptr;  // not owned
    std::atomic<std::thread::id> mReadOwner{};
    // Set at construction.
    Mutex mMutex;
    const bool mNeedLock;
    const bool mAutoExpand;
    bool mRewindWhenEmpty = false;
    // Sticky until clear().
    std::atomic<bool> mErrorFlag;
};

}  // namespace Engine
