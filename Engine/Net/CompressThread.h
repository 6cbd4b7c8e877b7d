#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Engine/Compress.h"
#include "Engine/ConsoleLogger.h"
#include "Engine/Net/FanOut.h"
#include "Engine/Net/ServerImpl.h"
#include "Engine/Thread.h"
#include "Engine/Timer.h"
#include "Engine/Types.h"

namespace Engine {
namespace Net {

class Network;

// The server's own thread: takes new connections over (SE_Connected), compresses the frames
// the owner commits into each connection's send ring, and closes connections marked closing
// (SE_Disconnected). Runs from startService until the server is destroyed. A round with frames
// of many connections to code shares the coding with helper threads and waits for them, so
// the rest of its work never runs beside them; a connection's frames are coded by one thread.
class CompressThread : public Thread {
public:
    CompressThread(ServerImpl* server, bool useCompress);
    ~CompressThread() override;

    void run() override;
    // Closes every connection still open (used by the server's destructor after stop()).
    void closeAll();
    void totals(double& dbUnCompressed, double& dbCompressed) const;
    // Threads that help code the frames of a round with many connections (0: none), before
    // the thread starts; by default one for every two cores beyond the first two, at most 3.
    void setHelpers(Int32 helpers);

private:
    void createConnect();
    // Closes the connections the network listed as marked closing.
    void closeMarked();
    // Visits every connection: compresses what waits, closes what is marked.
    void sweep();
    // With `closing`, a connection marked closing is still packed: its last frames (a refusal,
    // say) go out before the socket closes.
    void packCompress(Int32 listSlot, Int32 networkSlot, bool closing = false, Int32 lane = 0);
    // Codes the frames of the connections in mPairs, on the helpers too when there are many.
    void compressCommitted();
    // Adds the lanes' byte counts to the totals; false when they coded nothing since.
    bool addLaneTotals();
    // Helpers for a machine of this many cores: none on a small one.
    static Int32 defaultHelpers();
    void closeConnection(Int32 listSlot);

    static constexpr Int32 kCompressedBufferSize = 65535;
    static constexpr Int32 kUnCompressedBufferSize = 262143;
    // What one thread coding frames works in: lane 0 is this thread's, the others the helpers'.
    struct Lane {
        std::unique_ptr<char[]> mCompressedBuffer{new char[kCompressedBufferSize]};
        // A frame that wraps round the end of the pack ring is gathered here.
        std::unique_ptr<char[]> mUnCompressedBuffer{new char[kUnCompressedBufferSize]};
        // Payload bytes coded and their coded size since the totals last took them
        double mUnCompressed = 0;
        double mCompressed = 0;
    };
    // Set at construction
    ServerImpl* const mServer;
    Network& mNetwork;
    const bool mUseCompress;
    ConsoleLogger mConsole;
    Timer mTimer;
    // Set before the thread starts
    Int32 mHelpers = 0;
    // Compression thread only (and the destructor's final pass after the thread stopped); while
    // it waits for a shared round, the helpers use their own lanes and the coders of the
    // connections they took
    std::vector<std::unique_ptr<Compress>> mCompress;  // by list slot
    std::vector<std::unique_ptr<Lane>> mLanes;
    std::unique_ptr<FanOut> mFanOut;           // made for the first round that shares
    std::vector<Int32> mSlots;                 // closing network slots taken from the network
    std::vector<ServerImpl::SlotPair> mPairs;  // list slots with their network slots
    std::atomic<double> m_dbCompressed{0};
    std::atomic<double> m_dbUnCompressed{0};
};

}  // namespace Net
}  // namespace Engine
