#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "EngineTypes.h"

namespace Engine {

#pragma pack(push, 1)

// Header of a frame ring kept in memory shared by two processes. Positions are byte indices
// into the ring that follows the header; both processes read and write them in place.
struct SharedPacketInfo {
    Int32 mSize;             // capacity of the ring in bytes
    Int32 mHead;             // start of the oldest frame; moved by the reader only
    Int32 mTail;             // end of the committed frames; moved by the writer only
    Int32 mPackCurrent;      // write position inside the frame being packed
    Int32 mReadCurrent;      // read position inside the frame being read
    Int32 mRemainSize;       // unread payload bytes of that frame
    Int32 mPacketSizeWrite;  // bytes of the frame being packed, length field included
    Int32 mPacketSizeRead;   // total length of the frame being read
    bool mErrorFlag;         // sticky: a frame overflowed or a read ran past its frame
    char mUnused[35];
};
static_assert(sizeof(SharedPacketInfo) == 68, "the shared ring header is 68 bytes");
static_assert(offsetof(SharedPacketInfo, mErrorFlag) == 32, "error flag at byte 32");

#pragma pack(pop)

// The ring keeps its integers in the machine's order, which must be little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "shared rings are little-endian");

// A ring of length-prefixed frames (LengthType total length, length field included, then the
// payload) whose header and bytes live in shared memory, so that one process packs frames and
// another reads them. There is no lock and no growth: the writer moves only mTail and its
// packing fields, the reader only mHead and its reading fields, each publishing with release
// and observing the other with acquire. A frame is committed only when its total length is
// below kFrameLimit. One byte of the ring always stays free, so equal head and tail mean empty.
// Threads: one packing thread and one reading thread (usually in two processes).
//
// The other process is not trusted to keep the header sane: every operation checks the
// positions it uses and refuses to run on a header that points outside the ring.
template <typename LengthType, UInt32 kFrameLimit>
class SharedPacket {
public:
    SharedPacket() = default;
    virtual ~SharedPacket() = default;
    SharedPacket(const SharedPacket&) = delete;
    SharedPacket& operator=(const SharedPacket&) = delete;

    static constexpr Int32 baseStructSize() { return static_cast<Int32>(sizeof(SharedPacketInfo)); }
    static constexpr Int32 lengthFieldSize() { return static_cast<Int32>(sizeof(LengthType)); }

    // Binds to memory of memorySize bytes (4-byte aligned): the header, then a ring of the
    // rest. With create the ring is zeroed and made empty; otherwise the header must already
    // describe a ring of exactly that size.
    bool attach(void* memory, Int32 memorySize, bool create) {
        detach();
        if (memory == nullptr || memorySize <= baseStructSize() ||
            reinterpret_cast<std::size_t>(memory) % alignof(Int32) != 0) {
            return false;
        }
        char* base = static_cast<char*>(memory);
        const Int32 capacity = memorySize - baseStructSize();
        mInfo = reinterpret_cast<SharedPacketInfo*>(base);
        mData = base + baseStructSize();
        mCapacity = capacity;
        if (create) {
            std::memset(base, 0, static_cast<std::size_t>(memorySize));
            clear();
            // The size goes last: an attacher that sees it sees an initialised header.
            store(field(offsetof(SharedPacketInfo, mSize)), capacity);
        } else if (load(field(offsetof(SharedPacketInfo, mSize))) != capacity) {
            detach();
            return false;
        }
        return true;
    }

    void detach() {
        mInfo = nullptr;
        mData = nullptr;
        mCapacity = 0;
        mReadBuffer = nullptr;
        mReadBufferSize = 0;
    }

    bool isAttached() const { return mInfo != nullptr; }
    Int32 capacity() const { return mCapacity; }

    // Empties the ring and clears the error flag. Only while neither side is in a frame.
    void clear() {
        if (!isAttached()) return;
        store(field(offsetof(SharedPacketInfo, mPackCurrent)), 0);
        store(field(offsetof(SharedPacketInfo, mReadCurrent)), 0);
        store(field(offsetof(SharedPacketInfo, mRemainSize)), 0);
        store(field(offsetof(SharedPacketInfo, mPacketSizeWrite)), 0);
        store(field(offsetof(SharedPacketInfo, mPacketSizeRead)), 0);
        store(field(offsetof(SharedPacketInfo, mHead)), 0);
        store(field(offsetof(SharedPacketInfo, mTail)), 0);
        setErrorFlag(false);
    }

    // False when the header's size or positions do not describe this ring.
    bool headerValid() const {
        Int32 head = 0;
        Int32 tail = 0;
        return positions(head, tail);
    }

    bool errorFlag() const {
        return isAttached() && __atomic_load_n(errorByte(), __ATOMIC_ACQUIRE) != 0;
    }

    // Committed bytes, or -1 when the header is not valid.
    Int32 usedSize() const {
        Int32 head = 0;
        Int32 tail = 0;
        if (!positions(head, tail)) return -1;
        return distance(head, tail);
    }

    // Opens a frame; refused while the error flag is set, on a bad header, or when the free
    // bytes are not more than minSize.
    bool startPack(Int32 minSize) {
        Int32 head = 0;
        Int32 tail = 0;
        if (errorFlag() || !positions(head, tail)) return false;
        if (Int64(mCapacity) - distance(head, tail) <= minSize) return false;
        store(field(offsetof(SharedPacketInfo, mPackCurrent)), tail);
        store(field(offsetof(SharedPacketInfo, mPacketSizeWrite)), 0);
        packData(nullptr, lengthFieldSize());
        return !errorFlag();
    }

    // Appends dataSize bytes to the open frame (a null data reserves them). Bytes that do not
    // fit set the error flag.
    SharedPacket& packData(const char* data, Int32 dataSize) {
        Int32 head = 0;
        Int32 tail = 0;
        if (errorFlag() || dataSize < 0 || !positions(head, tail)) return *this;
        const Int32 current = load(field(offsetof(SharedPacketInfo, mPackCurrent)));
        const Int32 packed = load(field(offsetof(SharedPacketInfo, mPacketSizeWrite)));
        if (!inRing(current) || packed < 0 ||
            Int64(distance(head, current)) + dataSize > Int64(mCapacity) - 1) {
            setErrorFlag(true);
            return *this;
        }
        if (data != nullptr) copyIn(current, data, dataSize);
        store(field(offsetof(SharedPacketInfo, mPacketSizeWrite)), packed + dataSize);
        store(field(offsetof(SharedPacketInfo, mPackCurrent)), wrap(Int64(current) + dataSize));
        return *this;
    }

    // Commits the open frame and returns its total length; 0 when the error flag is set or
    // the frame reached kFrameLimit (then it is dropped and the ring keeps its earlier frames).
    LengthType stopPack() {
        Int32 head = 0;
        Int32 tail = 0;
        if (errorFlag() || !positions(head, tail)) return 0;
        const Int32 total = load(field(offsetof(SharedPacketInfo, mPacketSizeWrite)));
        const Int32 current = load(field(offsetof(SharedPacketInfo, mPackCurrent)));
        if (total < lengthFieldSize() || static_cast<UInt32>(total) >= kFrameLimit ||
            !inRing(current) || distance(tail, current) != total) {
            return 0;
        }
        char lengthBytes[sizeof(LengthType)];
        const LengthType length = static_cast<LengthType>(total);
        for (std::size_t i = 0; i < sizeof(LengthType); ++i) {
            lengthBytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        }
        copyIn(tail, lengthBytes, lengthFieldSize());
        store(field(offsetof(SharedPacketInfo, mTail)), current);  // publishes the frame
        return length;
    }

    Int32 packetSizeWrite() const {
        return isAttached() ? load(field(offsetof(SharedPacketInfo, mPacketSizeWrite))) : 0;
    }

    // The total length of the next whole frame, or 0 when there is none. buffer (bufferSize
    // bytes) receives the pieces of the frame that wrap round the end of the ring. While the
    // error flag is set it prints "Fuck!" and returns 0.
    LengthType havePacket(char* buffer, Int32 bufferSize) {
        if (errorFlag()) {
            std::fputs("Fuck!\n", stdout);
            std::fflush(stdout);
            return 0;
        }
        Int32 head = 0;
        Int32 tail = 0;
        if (!positions(head, tail)) return 0;
        const Int32 used = distance(head, tail);
        if (used < lengthFieldSize()) return 0;
        unsigned char lengthBytes[sizeof(LengthType)];
        copyOut(head, reinterpret_cast<char*>(lengthBytes), lengthFieldSize());
        LengthType length = 0;
        for (std::size_t i = 0; i < sizeof(LengthType); ++i) {
            length = static_cast<LengthType>(length | (LengthType(lengthBytes[i]) << (8 * i)));
        }
        if (length < static_cast<LengthType>(lengthFieldSize()) || Int64(length) > used) return 0;
        store(field(offsetof(SharedPacketInfo, mPacketSizeRead)), static_cast<Int32>(length));
        store(field(offsetof(SharedPacketInfo, mRemainSize)),
              static_cast<Int32>(length) - lengthFieldSize());
        store(field(offsetof(SharedPacketInfo, mReadCurrent)),
              wrap(Int64(head) + lengthFieldSize()));
        mReadBuffer = buffer;
        mReadBufferSize = buffer != nullptr ? bufferSize : 0;
        return length;
    }

    // Takes dataSize bytes of the current frame (0: all that are left) and sets dataSize to
    // the bytes taken. The result points into the ring when the bytes lie in one piece, or into
    // buffer (null: the buffer given to havePacket) when they wrap. Reading past the frame sets
    // the error flag; a wrapped piece larger than the buffer is refused. Null on failure.
    char* readData(Int32& dataSize, char* buffer) {
        Int32 head = 0;
        Int32 tail = 0;
        if (errorFlag() || dataSize < 0 || !positions(head, tail)) return nullptr;
        const Int32 current = load(field(offsetof(SharedPacketInfo, mReadCurrent)));
        const Int32 remain = load(field(offsetof(SharedPacketInfo, mRemainSize)));
        if (!inRing(current) || remain < 0 || remain > distance(current, tail)) return nullptr;
        const Int32 wanted = dataSize == 0 ? remain : dataSize;
        if (wanted > remain) {
            setErrorFlag(true);
            return nullptr;
        }
        char* target = buffer != nullptr ? buffer : mReadBuffer;
        const Int32 targetSize = buffer != nullptr ? wanted : mReadBufferSize;
        char* result = nullptr;
        if (Int64(current) + wanted <= mCapacity) {
            result = mData + current;
        } else {
            if (target == nullptr || wanted > targetSize) return nullptr;
            copyOut(current, target, wanted);
            result = target;
        }
        store(field(offsetof(SharedPacketInfo, mReadCurrent)), wrap(Int64(current) + wanted));
        store(field(offsetof(SharedPacketInfo, mRemainSize)), remain - wanted);
        dataSize = wanted;
        return result;
    }

    // Consumes the current frame (unread bytes are skipped); false when the error flag is set.
    bool stopRead() {
        Int32 head = 0;
        Int32 tail = 0;
        if (errorFlag() || !positions(head, tail)) return false;
        const Int32 total = load(field(offsetof(SharedPacketInfo, mPacketSizeRead)));
        mReadBuffer = nullptr;
        mReadBufferSize = 0;
        if (total < lengthFieldSize() || total > distance(head, tail)) return false;
        store(field(offsetof(SharedPacketInfo, mHead)),
              wrap(Int64(head) + total));  // frees the frame
        return true;
    }

private:
    // Every Int32 of the header sits at a multiple of 4 from an aligned base.
    Int32* field(std::size_t offset) const {
        return reinterpret_cast<Int32*>(reinterpret_cast<char*>(mInfo) + offset);
    }
    unsigned char* errorByte() const {
        return reinterpret_cast<unsigned char*>(mInfo) + offsetof(SharedPacketInfo, mErrorFlag);
    }
    static Int32 load(const Int32* where) { return __atomic_load_n(where, __ATOMIC_ACQUIRE); }
    static void store(Int32* where, Int32 value) {
        __atomic_store_n(where, value, __ATOMIC_RELEASE);
    }
    void setErrorFlag(bool on) {
        __atomic_store_n(errorByte(), static_cast<unsigned char>(on ? 1 : 0), __ATOMIC_RELEASE);
    }

    bool inRing(Int32 position) const { return position >= 0 && position < mCapacity; }
    Int32 wrap(Int64 position) const { return static_cast<Int32>(position % mCapacity); }
    // Bytes from from to to going forward round the ring.
    Int32 distance(Int32 from, Int32 to) const {
        const Int32 d = to - from;
        return d < 0 ? d + mCapacity : d;
    }

    // Reads the header's size, head and tail afresh and checks them against this ring.
    bool positions(Int32& head, Int32& tail) const {
        if (!isAttached() || load(field(offsetof(SharedPacketInfo, mSize))) != mCapacity)
            return false;
        head = load(field(offsetof(SharedPacketInfo, mHead)));
        tail = load(field(offsetof(SharedPacketInfo, mTail)));
        return inRing(head) && inRing(tail);
    }

    void copyIn(Int32 position, const char* data, Int32 size) {
        const Int32 first = size < mCapacity - position ? size : mCapacity - position;
        std::memcpy(mData + position, data, static_cast<std::size_t>(first));
        if (size > first) std::memcpy(mData, data + first, static_cast<std::size_t>(size - first));
    }
    void copyOut(Int32 position, char* target, Int32 size) const {
        const Int32 first = size < mCapacity - position ? size : mCapacity - position;
        std::memcpy(target, mData + position, static_cast<std::size_t>(first));
        if (size > first)
            std::memcpy(target + first, mData, static_cast<std::size_t>(size - first));
    }

    // Set by attach
    SharedPacketInfo* mInfo = nullptr;  // the header, in shared memory
    char* mData = nullptr;              // the ring, right after the header
    Int32 mCapacity = 0;                // ring size the header must keep
    // Reader's side, between havePacket and stopRead
    char* mReadBuffer = nullptr;  // not owned
    Int32 mReadBufferSize = 0;
};

typedef SharedPacket<unsigned int, 2097152> MsgPacket;

}  // namespace Engine
