#pragma once

#include <memory>

#include "Engine/Compress.h"
#include "Engine/ConsoleLogger.h"
#include "Engine/Net/Client.h"
#include "Engine/Types.h"

namespace Engine {
namespace Net {

class Network;
struct Connection;

// The work behind Engine::Net::Client. One owner thread at a time; the network's work thread
// moves the bytes.
class ClientImpl {
public:
    static constexpr Int32 kPackBufferSize = 262143;
    static constexpr Int32 kCompressedBufferSize = 65535;

    ClientImpl(Int32 sendSize, Int32 recvSize, bool useCompress);
    ~ClientImpl();
    ClientImpl(const ClientImpl&) = delete;
    ClientImpl& operator=(const ClientImpl&) = delete;

    void setCallback(void* param, ClientCallback callback);
    bool connectTo(const char* address, UInt16 port);
    bool sendData(const void* data, Int32 length);
    char* recvData(Int32& length);
    Int32 shutdown();
    bool isConnected() const { return mConnectionID >= 0; }

private:
    void closeConnection();
    // The next whole frame of the receive ring, decoded; nullptr when there is none.
    char* readFrame(Connection& conn, Int32& length);
    // A frame this side cannot read: the link is closed, and nothing more is handed out.
    void readFailed(Connection& conn, const char* message);

    // Set at construction
    const bool mUseCompress;
    ConsoleLogger mConsole;
    std::unique_ptr<Network> mNetwork;
    // Follows the peer's coder for the life of this object; never reset.
    std::unique_ptr<Compress> mCompress;
    std::unique_ptr<char[]> mPackBuffer;
    std::unique_ptr<char[]> mCompressedBuffer;

    // Owner thread only
    Int32 mConnectionID = -1;
    bool mReadFailed = false;
    void* mCallbackParam = nullptr;
    ClientCallback mCallback = nullptr;
};

}  // namespace Net
}  // namespace Engine
