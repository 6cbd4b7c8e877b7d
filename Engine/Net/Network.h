#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Net/Connection.h"
#include "Engine/Timer.h"
#include "Engine/Types.h"
#include "MultiList.h"
#include "Queue.h"

namespace Engine {
namespace Net {

class WorkThread;
class ListenThread;

// The connection pool under one TCP endpoint: a fixed table of connection slots with their
// rings, one edge-triggered epoll set served by one work thread that moves bytes between
// sockets and rings, up to eight listening sockets with an accept thread each, and the queue
// that hands newly added connections to the endpoint.
//
// Threads: the owning endpoint's threads call every operation; the accept threads call
// addConnection; the work thread reads and writes the rings raw.
// Lock order: mMutexWork (held by the work thread while it handles a batch of events) before
// mMutexNewConnections (slot table, connection count, new-connection queue).
class Network {
public:
    static constexpr Int32 kMaxListen = 8;

    // logData: capture the bytes of every connection to files under "NetLogs".
    Network(Int32 maxClient, Int32 packSize, Int32 sendSize, Int32 recvSize, bool logData);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Listens on every local IPv4 address at port and starts the accept and work threads.
    [[nodiscard]] bool startService(UInt16 port);
    // Connects to a dotted IPv4 address; the slot of the new connection, or -1. The whole
    // attempt takes about one second at most, even when the peer never answers.
    Int32 connectTo(const char* address, UInt16 port);
    // Adds a connected socket (taking it over: it is closed when refused); the slot or -1.
    // peerIp and peerPort are the peer's IPv4 address (network byte order) and port (host
    // byte order) as accept gave them; an address of 0 asks the socket for both (an accepted
    // peer that has already gone can no longer be asked).
    Int32 addConnection(int socket, UInt16 port, UInt32 peerIp = 0, UInt16 peerPort = 0);

    // The peers that the listening sockets accept, as dotted IPv4 addresses. Once set, a
    // connection from any other address is closed at accept, before it takes a slot; an empty
    // list then accepts nobody. Until set, every address is accepted. Entries that are no IPv4
    // address are logged and skipped; false when there was one. Thread safe.
    bool setAllowedPeers(const std::vector<std::string>& addresses);
    // The local IPv4 address the listening sockets bind (dotted form); every address until
    // set. False, keeping the current one, for a text that is no IPv4 address. Set before
    // startService.
    bool setBindAddress(const std::string& address);
    // Accept threads: whether a peer may connect. For a refused one, firstRefusal tells
    // whether its address is refused for the first time (so that it is logged only once).
    bool isAllowedPeer(UInt32 ip);
    bool firstRefusal(UInt32 ip);
    // Closes the socket, empties the rings and frees the slot. With holdSlot (a listener's
    // peer) the slot is freed only once kSlotReuseDelay has passed since the close, so that a
    // new peer never lands in a slot whose last socket closed an instant before; nobody waits
    // for that pause.
    void closeConnection(Int32 index, bool holdSlot = false);
    // Frees the closed slots whose pause is over (adding a connection does it as well).
    void releaseClosedSlots();
    static constexpr std::chrono::microseconds kSlotReuseDelay{2000};

    // Epoll interest of a connection: readable edges, or readable and writable edges so that
    // the work thread sends what the send ring holds. False when the system refuses.
    bool watchConnection(Int32 index);
    bool startSendPacket(Int32 index);
    bool stopSendPacket(Int32 index);
    // Frame readers, after taking a frame off the receive ring: when the work thread stopped
    // reading the socket for want of room, reading goes on.
    void resumeReceive(Int32 index);

    // Counts and commits length bytes written at the tail of the connection's receive ring.
    void addBuffer(Connection& connection, Int32 length);

    // Sends what the connection's send ring holds from the calling thread, as far as the
    // socket takes it; the writable interest is armed only when the socket is full (or when
    // another thread is sending at that moment). The caller keeps the connection from being
    // closed meanwhile.
    void sendNow(Int32 index);
    // Writes what the send ring holds without waiting, for a connection about to close.
    void flushBeforeClose(Int32 index);

    // Hand-over lists for the endpoint, each enabled before any connection is added: the
    // ready list (the work thread lists each connection that received bytes, once until the
    // endpoint takes the list) and the closing list (every connection marked closing).
    // Neither list is ever held while the endpoint works on what it took.
    void enableReadyList() { mReadyList = true; }
    void enableClosingList() { mClosingList = true; }
    // With the ready list, keep-alive answers (frames whose payload starts with firstByte)
    // that come alone are taken off the receive ring by the work thread and the connection is
    // listed as answered instead of ready (takeAnswered). Bytes with anything else among them
    // are left whole to the reader. Set before any connection is added.
    void enableAnswerList(UInt8 firstByte) { mKeepAliveAnswer = firstByte; }
    // Work thread: bytes were committed to the connection's receive ring; the endpoint: it
    // left frames of the connection unread.
    void noteReceived(Connection& connection);
    // Work thread, after a receive: the keep-alive answers are taken as above, or the
    // connection is listed ready (noteReceived).
    void noteArrival(Connection& connection);
    // Any thread, from Connection::markClose.
    void noteClosing(Int32 index);
    // The listed slots, oldest first (out is replaced). Taking the ready list clears each
    // slot's flag before the caller reads, so bytes that arrive while it reads list the slot
    // again; a slot may then be taken with nothing left to read.
    void takeReady(std::vector<Int32>& out);
    void takeClosing(std::vector<Int32>& out);
    // The slots whose keep-alive answers the work thread took since the last call, each once,
    // oldest first (out is replaced).
    void takeAnswered(std::vector<Int32>& out);

    Queue<int>& getNewConnections() { return *mNewConnections; }
    void lockNewConnections() { mMutexNewConnections.lock(); }
    void unlockNewConnections() { mMutexNewConnections.unlock(); }

    Int32 getListenCount() const { return mListenCount; }
    // The port a listening entry is bound to (the real one after a request for port 0).
    UInt16 getListenPort(Int32 index) const;
    void closeListenThread(Int32 index);
    // Stops the accept threads and the work thread; no bytes move afterwards.
    void shutdown();

    Connection& connection(Int32 index) { return mConnections[index]; }
    bool isValidSlot(Int32 index) const { return index >= 0 && index < mMaxClient; }
    Int32 maxClient() const { return mMaxClient; }
    Int32 connectedClient() const { return mConnectedClient; }
    UInt64 sendPerf() const { return send_perf; }
    UInt64 receivePerf() const { return receive_perf; }

    // For the work thread
    int epollHandle() const { return mEpollHandle; }
    Mutex& workMutex() { return mMutexWork; }
    void countSent(Int32 bytes) { send_perf += static_cast<UInt64>(bytes); }
    // The event key of a connection: slot and generation.
    static UInt64 eventKey(Int32 index, UInt32 generation);
    static constexpr UInt64 kWakeKey = ~static_cast<UInt64>(0);

private:
    // A hand-over list of slots; a slot's flag keeps it listed once until the list is taken.
    struct SlotList {
        Mutex mMutex;
        std::vector<Int32> mSlots;
    };
    static void listOnce(SlotList& list, std::atomic<bool>& flag, Int32 index);
    void takeListed(SlotList& list, std::atomic<bool> Connection::*flag, std::vector<Int32>& out);

    bool setInterest(Int32 index, bool writable, int operation);
    bool startWorkThread();
    void releaseClosedSlotsLocked();
    int connectOnce(const char* address, UInt16 port, Int32 timeoutMs, int& error);

    // Set at construction
    const Int32 mMaxClient;
    const Int32 mPackSize;
    const Int32 mSendSize;
    const Int32 mRecvSize;
    ConsoleLogger mConsole;
    Timer mTimer;
    std::unique_ptr<Connection[]> mConnections;
    int mEpollHandle = -1;
    // Written to wake the work thread out of its wait when it must stop.
    int mWakeHandle = -1;
    std::unique_ptr<WorkThread> mWorkThread;

    // Under mMutexNewConnections
    Mutex mMutexNewConnections;
    std::unique_ptr<MultiList<int>> mSlots;
    std::unique_ptr<Queue<int>> mNewConnections;
    // Counts the closed slots still waiting for their pause too.
    Int32 mConnectedClient = 0;
    struct ClosedSlot {
        Int32 index;
        std::chrono::steady_clock::time_point closedAt;
    };
    std::deque<ClosedSlot> mClosedSlots;  // oldest first

    // Owner's thread only
    Connection mListenConnections[kMaxListen];
    std::unique_ptr<ListenThread> mListenThreads[kMaxListen];
    Int32 mListenCount = 0;
    UInt32 mBindAddress = 0;  // network order; 0 is every address

    // Under mMutexPeers, which is never held together with another lock
    Mutex mMutexPeers;
    bool mCheckPeers = false;
    std::set<UInt32> mAllowedPeers;
    std::set<UInt32> mRefusedPeers;  // addresses whose refusal has been logged

    // Hand-over lists; each mutex is held only to add to or swap its list, never together
    // with another lock taken after it.
    std::atomic<bool> mReadyList{false};
    std::atomic<bool> mClosingList{false};
    std::atomic<Int32> mKeepAliveAnswer{-1};
    SlotList mReadySlots;
    SlotList mAnsweredSlots;
    Mutex mMutexClosing;
    std::vector<Int32> mClosingSlots;

    Mutex mMutexWork;
    std::atomic<UInt64> send_perf{0};
    std::atomic<UInt64> receive_perf{0};
};

}  // namespace Net
}  // namespace Engine
