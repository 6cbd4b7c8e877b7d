#pragma once

#include "Engine/Types.h"
#include "Packet.h"

namespace Engine {
namespace Net {

struct Connection;

// A byte ring of one TCP connection: frames of a 16-bit length (the field included) below
// 65,535 bytes. Endpoints use the frame operations; the network's work thread moves raw bytes
// between the socket and the ring with getBuffer/addBuffer (receive ring) and
// getData/removeData (send ring).
//
// Raw access rules. The ring grows only while a frame is packed, under its lock. A receive
// ring is never packed into, so it never grows and its raw writer needs no lock (only the
// tail moves under the reader). A send ring is packed into by the endpoint, so its raw reader
// holds mutex() from getData to removeData: growth then cannot move the bytes it sends from.
class NetPacket : public Packet<unsigned short, 65535> {
public:
    NetPacket(Connection* connection, int size);
    ~NetPacket() override = default;

    // Contiguous free space at the tail and its size; null (size 0) when there is none.
    char* getBuffer(Int32& bufferSize);
    // Commits bufferSize bytes written at the tail.
    void addBuffer(Int32 bufferSize);
    // Contiguous committed bytes at the head and their count; null (0) when empty.
    char* getData(Int32& dataSize);
    // Drops dataSize bytes at the head.
    void removeData(Int32 dataSize);

    // Receive ring: asks for the line where the oldest frame starts, which the frame reader
    // reads next; changes nothing. Any thread: the ring never grows, so its bytes stay where
    // they are, and a head that has moved meanwhile only asks for another line of them.
    void prefetchHead() const { __builtin_prefetch(mData + mHead.load(std::memory_order_relaxed)); }

    // The length field of the oldest frame, or -1 when fewer than its two bytes are there.
    // Only the frame reader may call it (it reads at the head).
    Int32 peekLength() const;

    // Receive ring, from its raw writer's thread: when every byte the ring holds belongs to
    // whole frames whose payload starts with `first`, drops them all and returns how many
    // there were; otherwise leaves the ring as it is and returns 0. Taken under the frame
    // lock, so a frame a reader has open is never cut.
    Int32 dropFramesLeadingWith(UInt8 first);

    Connection* connection() const { return mConnection; }

private:
    // Set at construction
    Connection* const mConnection;
};

}  // namespace Net
}  // namespace Engine
