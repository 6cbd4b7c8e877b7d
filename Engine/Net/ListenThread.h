#pragma once

#include <atomic>

#include "Engine/Thread.h"
#include "Engine/Timer.h"
#include "Engine/Types.h"

namespace Engine {
namespace Net {

class Network;
struct Connection;

// Accepts connections on one listening socket and adds them to the network. Runs on its own
// thread; the network starts and stops it.
class ListenThread : public Thread {
public:
    ListenThread(Network* network, Connection* listenConnection);
    ~ListenThread() override;

    void run() override;

    // Refusals of a full network so far, over the whole process.
    static UInt64 refusals() { return sRefusals.load(); }
    // Connections closed at accept because their address is not allowed, over the process.
    static UInt64 peerRefusals() { return sPeerRefusals.load(); }

private:
    // Set at construction
    Network* const mNetwork;
    Connection* const mListenConnection;
    Timer mTimer;

    static std::atomic<UInt64> sRefusals;
    static std::atomic<UInt64> sPeerRefusals;
};

}  // namespace Net
}  // namespace Engine
