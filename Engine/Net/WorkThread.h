#pragma once

#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Thread.h"
#include "Engine/Timer.h"
#include "Engine/Types.h"

struct epoll_event;

namespace Engine {
namespace Net {

class Network;
struct Connection;
class NetPacket;

// Moves bytes between the sockets of one network and their rings: waits on the network's
// epoll set, reads into receive rings and writes from send rings. Runs on its own thread; the
// network starts and stops it.
class WorkThread : public Thread {
public:
    WorkThread(Network* network, bool logData);
    ~WorkThread() override;

    void run() override;
    // Sends from the connection's send ring until it is empty or the socket is full; only
    // then is the writable interest armed. Called by the work thread on a writable edge and
    // by the producers of the send ring right after they add to it (Network::sendNow); one
    // sender at a time (the connection's CS_Sending status), the other arms the interest.
    void sendData(Int32 index, Connection& connection);

private:
    void handleEvent(const epoll_event& event);
    // True when bytes were committed to the receive ring.
    bool recvData(Connection& connection);
    // Whether the frame at the head of a full receive ring can ever be whole in it.
    static bool oldestFrameFits(NetPacket& ring);
    // Appends one record (time, length, bytes) to the connection's capture file.
    void capture(const Connection& connection, bool incoming, const char* data, Int32 length);

    // Set at construction
    Network* const mNetwork;
    const bool mLogData;
    ConsoleLogger mConsole;
    Timer mTimer;
    // Work thread only
    std::vector<epoll_event> mEvents;
};

}  // namespace Net
}  // namespace Engine
