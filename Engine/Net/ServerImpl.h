#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Net/ConnectionIds.h"
#include "Engine/Net/Server.h"
#include "Engine/Types.h"
#include "MultiList.h"

namespace Engine {
namespace Net {

class CompressThread;
class Network;
struct Connection;

// The work behind Engine::Net::Server.
//
// Threads: owner threads call the public operations; the compression thread calls the
// take-over and close steps, and makes the commits and closes owners queued. mMutexConnectionList
// guards the connection list, the id maps, each connection's open frame and the queue of
// commits; owner operations hold it throughout, so a connection cannot be closed under them. Lock
// order: mMutexConnectionList, then the network's locks, then a ring's lock. Callbacks are raised
// with no lock held.
class ServerImpl {
public:
    // Frame bytes the packing rules keep in reserve on top of a message.
    static constexpr Int32 kPackReserve = 16;
    // Sends to at least this many connections at once read ahead (prefetchSends).
    static constexpr Int32 kPrefetchFrom = 8;
    // Open frames (their length field included) stay within this size.
    static constexpr Int32 kMaxPackFrame = 32767;
    static constexpr Int32 kDecompressBufferSize = 262143;

    ServerImpl(Int32 maxClient, Int32 maxPackSize, Int32 maxSendSize, Int32 maxRecvSize,
               bool logData, bool useCompress);
    ~ServerImpl();
    ServerImpl(const ServerImpl&) = delete;
    ServerImpl& operator=(const ServerImpl&) = delete;

    bool startService(UInt16 port);
    void setCallback(void* param, ServerCallback callback);
    bool setAllowedPeers(const std::vector<std::string>& addresses);
    bool setBindAddress(const std::string& address);
    void setMaxUnsentBytes(Int32 bytes);
    void setCompressHelpers(Int32 helpers);
    void queueCommits();
    Int32 packData(Int32 id, const void* data, Int32 length);
    Int32 sendData(Int32 id);
    Int32 sendDataDirect(Int32 id, const void* data, Int32 length);
    Int32 sendDataToEach(const Int32* ids, Int32 count, const void* data, Int32 length);
    Int32 sendDataToEachLater(const Int32* ids, Int32 count, const void* data, Int32 length);
    Int32 sendDataToAll();
    char* recvData(Int32 id, Int32& length);
    void trackReadyClients();
    void takeReadyClients(std::vector<Int32>& out);
    void listReadyAgain(Int32 id);
    void trackKeepAliveAnswers(UInt8 firstByte);
    void takeKeepAliveAnswers(std::vector<Int32>& out);
    Int32 shutdownClient(Int32 id);
    const char* getClientIP(Int32 id);
    UInt16 getClientPort(Int32 id);
    UInt16 getClientPeerPort(Int32 id);
    UInt16 getListenPort() const;
    void shutdown();
    void GetDataLength(double& dbUnCompressed, double& dbCompressed);

    // Compression thread: takes a network slot over; returns its list slot (or -1) and the
    // callback to raise with its new id.
    struct TakeOver {
        Int32 listSlot;
        Int32 id;
        ServerCallback callback;
        void* param;
    };
    TakeOver takeOver(Int32 networkSlot);
    // After SE_Connected was raised: the connection's id may now be handed out as ready, so
    // an owner that applies its queued events after taking the ready list knows every id.
    void publish(Int32 listSlot, Int32 id);
    // Closes a list slot; the id and callback to report (id -1: nothing to report).
    TakeOver closeSlot(Int32 listSlot);
    // A list slot and the network slot it holds (-1 when the list slot is free).
    struct SlotPair {
        Int32 listSlot;
        Int32 networkSlot;
    };
    // The list slots whose frames were committed since the last call, with their network
    // slots, taken under one lock (out is replaced). Returns the owners' commit count read
    // under that lock: the work of every commit it counts has been taken, here or by
    // sendQueued, except sends queued since sendQueued took the queue, for which the count is
    // left one short so that the wait for the next commit ends at once.
    UInt64 takeCommitted(std::vector<SlotPair>& out);
    // Every list slot in use with its network slot, in list order, under one lock (out is
    // replaced). Only the compression thread opens and closes list slots, so the pairs stay
    // true for it until it closes one of them.
    void usedSlots(std::vector<SlotPair>& out);
    // Compression thread: makes the sends queued by sendDataToEachLater; false when none was.
    // commitsMade is set to the owners' commit count read as the queue is taken: the work of
    // every commit it counts is in that queue or listed for takeCommitted.
    bool sendQueued(UInt64& commitsMade);
    Int32 networkSlotOf(Int32 listSlot);
    // Compression thread: a wait of at most `ms` milliseconds until the owners' commit count
    // passes `seen` (from sendQueued or takeCommitted). A commit made after the count was read
    // ends the wait; one whose work the round took does not, so that the next round does not
    // start only to find nothing and pause.
    void waitForCommit(UInt64 seen, UInt64 ms);

    Network& network() { return *mNetwork; }
    bool useCompress() const { return mUseCompress; }
    Int32 maxClient() const { return mMaxClient; }

private:
    // An open outgoing frame, kept here rather than in the ring so that no ring lock is held
    // between the owner's calls.
    struct OpenFrame {
        bool mPackFlag = false;
        bool mCommitted = false;  // listed in mCommitted
        // Queued commits: its close is queued, so the owner sees it closing.
        bool mCloseQueued = false;
        std::vector<char> mBytes;
    };

    // Under mMutexConnectionList
    Int32 findSlot(Int32 id) const;
    Connection* findConnection(Int32 id, Int32& listSlot);
    Int32 packLocked(Int32 id, const void* data, Int32 length);
    Int32 sendLocked(Int32 id);
    // sendDataDirect with mMutexConnectionList held.
    Int32 sendDirectLocked(Int32 id, const void* data, Int32 length);
    Int32 commitFrame(Int32 listSlot, Connection& connection);
    // Commits bytes as one frame of the list slot (its open frame is empty). Under
    // mMutexConnectionList, or on the compression thread alone with queued commits.
    Int32 commitBytes(Int32 listSlot, Connection& connection, const char* bytes, Int32 length);
    // commitBytes made by the owner: queued for the compression thread with queued commits.
    Int32 ownerCommit(Int32 listSlot, Connection& connection, const char* bytes, Int32 length);
    // Closing, or its close queued: an owner treats it as closing.
    bool closingForOwner(Int32 listSlot, const Connection& connection) const;
    // Queues one message for each of the ids; a length of 0 queues their closes.
    void queueCommit(const Int32* ids, Int32 count, const char* bytes, Int32 length);
    Int64 unsentBytes(Connection& connection);
    // Reads ahead what sending `length` bytes to each of the ids touches (mMutexConnectionList
    // held, or the compression thread making queued commits): the connections and their open
    // frames, and with `rings` their rings too; found is left listing the connections.
    void prefetchSends(const Int32* ids, Int32 count, Int32 length, bool rings,
                       std::vector<Connection*>& found);
    // Reads ahead what the owner's reads of the listed connections (network slots) touch
    // first: their receive rings and the frames at the rings' heads.
    void prefetchReceives(const std::vector<Int32>& slots);
    // takeCommitted's walk: appends the committed list slots with their network slots and
    // clears the list and its flags (mMutexConnectionList held unless commits are queued).
    void listCommitted(std::vector<SlotPair>& out);
    // Makes the queued commits first to end of mQueueTaken (compression thread).
    void makeQueued(size_t first, size_t end);
    Int32 newID(Int32 listSlot);
    // The owners' ids of network slots taken off a hand-over list (out is added to).
    void ownerIDs(const std::vector<Int32>& slots, std::vector<Int32>& out);

    // Sends and closes queued for the compression thread, in the order they were made: a
    // commit is the message (bytes mFirstByte to mFirstByte + mLength) for each of its ids
    // (mFirstID on), or their closes when mLength is 0.
    struct QueuedCommit {
        size_t mFirstID;
        Int32 mIDCount;
        size_t mFirstByte;
        Int32 mLength;
    };
    // Bytes each commit queue holds room for from the start (a storm's messages of a round).
    static constexpr size_t kQueuedBytesReady = 4 * 1024 * 1024;
    struct CommitQueue {
        std::vector<QueuedCommit> mCommits;
        std::vector<Int32> mIDs;
        std::vector<char> mBytes;
    };

    // Set at construction
    const Int32 mMaxClient;
    const bool mUseCompress;
    ConsoleLogger mConsole;
    std::unique_ptr<Network> mNetwork;
    std::unique_ptr<CompressThread> mCompressThread;

    // Owner threads, under mMutexConnectionList
    Mutex mMutexConnectionList;
    std::unique_ptr<MultiList<int>> mConnectionList;
    std::vector<OpenFrame> mOpenFrames;
    // List slots with frames for the compression thread, each once. With queued commits only
    // the compression thread lists them, and it walks them without the lock.
    std::vector<Int32> mCommitted;
    // prefetchSends' list of the connections it found, kept for its capacity.
    std::vector<Connection*> mPrefetched;
    // id <-> list slot; looked up for every message
    ConnectionIds mIDs;
    Int32 mIDCounter = 0;
    void* mCallbackParam = nullptr;
    ServerCallback mCallback = nullptr;
    // Also read by the compression thread as it makes queued commits
    std::atomic<Int32> mMaxUnsentBytes{Server::kDefaultMaxUnsentBytes};
    std::unique_ptr<char[]> mDecompressBuffer;

    // Owners' commits are queued for the compression thread (set before startService)
    bool mQueueCommits = false;
    // Queued by owners under mMutexConnectionList; taken whole by the compression thread,
    // which alone uses mQueueTaken.
    CommitQueue mQueue;
    CommitQueue mQueueTaken;
    std::vector<Connection*> mQueuedPrefetched;
    // sendDataToEach's ids that share one queued commit, kept for its capacity.
    std::vector<Int32> mEachIDs;

    // Owners' commits made (counted under mMutexConnectionList; the compression thread's own
    // commits of queued sends are not counted); the compression thread waits on
    // mCommitMade under mWaitMutex, and owners wake it only while mCommitWaiting is set.
    // mWaitMutex is taken last (under mMutexConnectionList by owners) and guards no data.
    std::atomic<UInt64> mCommitCount{0};
    std::atomic<bool> mCommitWaiting{false};
    std::mutex mWaitMutex;
    std::condition_variable mCommitMade;
    // Counts a commit and wakes a waiting compression thread.
    void noteCommit();
};

}  // namespace Net
}  // namespace Engine
