#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Engine/Compress.h"
#include "Engine/ConsoleLogger.h"
#include "Engine/Net/ServerImpl.h"
#include "Engine/Thread.h"
#include "Engine/Timer.h"
#include "Engine/Types.h"

namespace Engine {
namespace Net {

class Network;

// The server's own thread: takes new connections over (SE_Connected), compresses the frames
// the owner commits into each connection's send ring, and closes connections marked closing
// (SE_Disconnected). Runs from startService until the server is destroyed.
class CompressThread : public Thread {
public:
    CompressThread(ServerImpl* server, bool useCompress);
    ~CompressThread() override;

    void run() override;
    // Closes every connection still open (used by the server's destructor after stop()).
    void closeAll();
    void totals(double& dbUnCompressed, double& dbCompressed) const;

private:
    void createConnect();
    // Closes the connections the network listed as marked closing.
    void closeMarked();
    // Visits every connection: compresses what waits, closes what is marked.
    void sweep();
    // With `closing`, a connection marked closing is still packed: its last frames (a refusal,
    // say) go out before the socket closes.
    void packCompress(Int32 listSlot, Int32 networkSlot, bool closing = false);
    void closeConnection(Int32 listSlot);

    // Set at construction
    ServerImpl* const mServer;
    Network& mNetwork;
    const bool mUseCompress;
    ConsoleLogger mConsole;
    Timer mTimer;
    // Compression thread only (and the destructor's final pass after the thread stopped)
    std::vector<std::unique_ptr<Compress>> mCompress;  // by list slot
    std::unique_ptr<char[]> mCompressedBuffer;
    std::unique_ptr<char[]> mUnCompressedBuffer;
    std::vector<Int32> mSlots;                 // closing network slots taken from the network
    std::vector<ServerImpl::SlotPair> mPairs;  // list slots with their network slots
    std::atomic<double> m_dbCompressed{0};
    std::atomic<double> m_dbUnCompressed{0};
};

}  // namespace Net
}  // namespace Engine
