/*
 * Moves raw bytes through a ring between a head and a tail, and walks the length-prefixed frames
 * in it. A writer fills the span from getBuffer and commits it with addBuffer; a reader takes the
 * span from getData and releases it with removeData. A span stops at the ring's end, so wrapped
 * content takes two rounds.
 */
#include "Engine/Net/NetPacket.h"

#include <cstdio>

#include "Engine/ScopedLock.h"

namespace Engine {
namespace Net {

NetPacket::NetPacket(Connection* connection, int size)
    : Packet<unsigned short, 65535>(size, true, true), mConnection(connection) {}

char* NetPacket::getBuffer(Int32& bufferSize) {
    const Int32 head = mHead.load();
    const Int32 tail = mTail.load();
    const Int32 size = mSize.load();
    const Int32 used = distance(head, tail);
    if (used >= size - 1) std::printf("Used size: %d/%d\r\n", used, size);
    if (tail >= head) {
        // With size 10, head 0 and tail 4 this gives 6, cut to 5 below: filling all 6 would bring
        // the tail round to the head, which getData reads as empty.
        bufferSize = size - tail;
        // The last byte before the head always stays free.
        if (head == 0) --bufferSize;
    } else {
        bufferSize = head - tail - 1;
    }
    if (bufferSize <= 0) {
        bufferSize = 0;
        std::printf("Used info: %d/%d/%d\r\n", head, tail, size);
        std::fflush(stdout);
        return nullptr;
    }
    return mData + tail;
}

void NetPacket::addBuffer(Int32 bufferSize) { mTail = advance(mTail.load(), bufferSize); }

char* NetPacket::getData(Int32& dataSize) {
    const Int32 head = mHead.load();
    const Int32 tail = mTail.load();
    if (head == tail) {
        dataSize = 0;
        return nullptr;
    }
    // With size 10, head 8 and tail 3 this gives 2 bytes; the other 3 follow once those are
    // removed.
    dataSize = tail > head ? tail - head : mSize.load() - head;
    return mData + head;
}

void NetPacket::removeData(Int32 dataSize) { mHead = advance(mHead.load(), dataSize); }

Int32 NetPacket::peekLength() const {
    if (usedSize() < kLengthWidth) return -1;
    char field[kLengthWidth];
    // Copied out because the field may straddle the ring's end.
    copyOut(mHead.load(), field, kLengthWidth);
    return decodeLength(field);
}

Int32 NetPacket::dropFramesLeadingWith(UInt8 first) {
    ScopedLock lock(mMutex);
    const Int32 tail = mTail.load();
    Int32 at = mHead.load();
    Int32 left = distance(at, tail);
    Int32 count = 0;
    while (left > 0) {
        // An empty frame, a part of one or a frame of anything else: all of it stays.
        if (left <= kLengthWidth) return 0;
        char field[kLengthWidth];
        copyOut(at, field, kLengthWidth);
        const Int32 length = decodeLength(field);
        if (length <= kLengthWidth || length > left) return 0;
        char leading = 0;
        copyOut(advance(at, kLengthWidth), &leading, 1);
        if (static_cast<UInt8>(leading) != first) return 0;
        at = advance(at, length);
        left -= length;
        ++count;
    }
    // The head moves only after the whole walk, so the early returns above have nothing to undo.
    if (count > 0) mHead = tail;
    return count;
}

}  // namespace Net
}  // namespace Engine
