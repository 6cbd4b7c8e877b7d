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

private:
    void handleEvent(const epoll_event& event);
    void recvData(Connection& connection);
    // Whether the frame at the head of a full receive ring can ever be whole in it.
    static bool oldestFrameFits(NetPacket& ring);
    void sendData(Int32 index, Connection& connection);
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
