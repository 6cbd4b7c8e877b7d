#pragma once

#include <memory>

#include "Engine/Types.h"

namespace Engine {
namespace Net {

class ClientImpl;

enum ClientEvent {
    CE_Connected = 256,
    CE_Disconnected = 257,
};

// Raised on the thread that calls into the client (connectTo, sendData, recvData, shutdown,
// the destructor).
typedef void (*ClientCallback)(void* param, Int32 event);

// The connecting side of a TCP link: one connection, each message sent as one plain frame,
// each received frame decompressed (every listener of the system compresses what it sends).
// The decoder follows the peer's coder for the life of the object, so a lost link is rebuilt
// with a new Client.
//
// Threads: one owner thread at a time calls the operations; the network's work thread moves
// the bytes.
class Client {
public:
    // Largest message sendData accepts, in bytes (one frame below 65,535 bytes).
    static constexpr Int32 kMaxMessage = 65532;

    Client(Int32 sendSize, Int32 recvSize, bool useCompress);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void setCallback(void* param, ClientCallback callback);
    // Connects to a dotted IPv4 address, blocking for about one second at most; false when
    // already connected or when the connect fails.
    bool connectTo(const char* address, UInt16 port);
    // Sends one message as one frame; false when not connected, for length 0, for a closing
    // link (closed now) or for a message too long for a frame (the link is marked closing).
    bool sendData(const void* data, Int32 length);
    // The next received message (decompressed), valid until the next recvData; null (length
    // 0) when none is there. On a closing link the link is closed and null returned.
    char* recvData(Int32& length);
    // Closes the link: 0, or -1 when not connected.
    Int32 shutdown();
    bool isConnected() const;

private:
    std::unique_ptr<ClientImpl> mImpl;
};

}  // namespace Net
}  // namespace Engine
