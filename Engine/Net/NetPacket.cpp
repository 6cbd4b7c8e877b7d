#include "Engine/Net/NetPacket.h"

#include <cstdio>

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
    dataSize = tail > head ? tail - head : mSize.load() - head;
    return mData + head;
}

void NetPacket::removeData(Int32 dataSize) { mHead = advance(mHead.load(), dataSize); }

Int32 NetPacket::peekLength() const {
    if (usedSize() < kLengthWidth) return -1;
    char field[kLengthWidth];
    copyOut(mHead.load(), field, kLengthWidth);
    return decodeLength(field);
}

}  // namespace Net
}  // namespace Engine
