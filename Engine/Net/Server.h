#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine/Types.h"

namespace Engine {
namespace Net {

class ServerImpl;

enum ServerEvent {
    SE_Connected = 512,
    SE_Disconnected = 513,
};

// Raised on the server's compression thread (SE_Connected when a connection is taken over,
// SE_Disconnected when it is closed), never with a lock of the server held. Exactly one
// SE_Disconnected follows every SE_Connected.
typedef void (*ServerCallback)(void* param, Int32 connectionID, Int32 event);

// The listening side of a TCP link. Connections are named by ids 1, 2, 3 ... that are never
// handed out twice. The owner packs messages into a connection's open frame (packData) and
// commits it (sendData); with compression every committed frame is LZW-coded by the
// compression thread with a coder of its own per connection. Frames from peers are plain.
//
// Threads: every operation may be called from any owner thread (they serialise on the
// connection list); the network threads move bytes; the compression thread takes connections
// over, compresses and closes. The destructor closes every remaining connection and raises
// SE_Disconnected for each on the destroying thread, so do not destroy the server while
// holding a lock that the callback takes.
class Server {
public:
    // Largest message packData accepts, in bytes.
    static constexpr Int32 kMaxPackData = 32751;
    // Default bound of a connection's unsent bytes (see setMaxUnsentBytes): far above any
    // honest burst, low enough that a peer that never reads cannot eat the memory.
    static constexpr Int32 kDefaultMaxUnsentBytes = 8 * 1024 * 1024;

    Server(Int32 maxClient, Int32 maxPackSize, Int32 maxSendSize, Int32 maxRecvSize, bool logData,
           bool useCompress);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on port (0: an ephemeral port, see getListenPort) and starts the threads.
    [[nodiscard]] bool startService(UInt16 port);
    // Set before startService.
    void setCallback(void* param, ServerCallback callback);
    // The peers this server accepts, as dotted IPv4 addresses: a connection from any other
    // address is closed at accept, before it takes a slot, and its address is logged once.
    // Without a call every address is accepted; an empty list accepts nobody. Entries that
    // are no IPv4 address are logged and skipped (false). Set before startService.
    bool setAllowedPeers(const std::vector<std::string>& addresses);
    // The local IPv4 address to listen on, dotted ("127.0.0.1": this host only); every
    // address without a call. False, keeping the current one, for a text that is no IPv4
    // address. Set before startService.
    bool setBindAddress(const std::string& address);
    // Bound of the bytes committed to one connection that its socket has not taken yet
    // (frames waiting for compression or for the peer to read). A commit that would pass it
    // logs the connection's id and address and closes the connection; other connections are
    // not affected. Values below 1 keep the current bound.
    void setMaxUnsentBytes(Int32 bytes);
    // Threads that help the compression thread code a round's frames when many connections
    // have some (0: it codes them alone); by default one for every two cores beyond the first
    // two, at most 3. A connection's frames are still coded in order by one thread. Set before
    // startService; later calls are ignored.
    void setCompressHelpers(Int32 helpers);
    // From here on the owner's commits (sendData, sendDataDirect, sendDataToEach and the
    // commits packData forces) and closes (shutdownClient) are queued, and the compression
    // thread makes them in its next round, in the order they were made, before it codes that
    // round's frames: a send costs the owner a copy of the message rather than the ring work.
    // Every connection gets the same frames in the same order. The owner sees a connection
    // closing from its shutdownClient on; a queued frame for a connection closed meanwhile is
    // dropped, and one that would pass the unsent-bytes bound closes the connection when it
    // is made (the owner's call had answered 0). Set before startService; later calls are
    // ignored.
    void queueCommits();

    // Appends one message to the connection's open frame: 0 (also for length 0, which packs
    // nothing), -1 for an unknown or closing connection or a length outside 1..32,751, or
    // when a forced commit passes the unsent-bytes bound.
    Int32 packData(Int32 connectionID, const void* data, Int32 length);
    // Commits the open frame: 0, or -1 for a closing connection or one that this commit puts
    // past the unsent-bytes bound (it is then closed).
    Int32 sendData(Int32 connectionID);
    // One message as one frame (packData, then sendData): 0, or -1 when either fails. A
    // length of 0 packs nothing and so only commits what was packed before.
    Int32 sendDataDirect(Int32 connectionID, const void* data, Int32 length);
    // sendDataDirect of one message to each of count connections, in one pass: the number it
    // was sent to (unknown and closing connections are passed over).
    Int32 sendDataToEach(const Int32* connectionIDs, Int32 count, const void* data, Int32 length);
    // The same send made by the compression thread in its next round instead of by the
    // caller: for messages to many connections whose order against the caller's other
    // messages does not matter (keep-alive pings). Each connection gets the message as a
    // frame of its own, after every frame committed to it before this call and ahead of what
    // the caller has packed and not yet committed; unknown and closing connections are
    // passed over then. 0 once queued, -1 for a length outside 1..32,751 or no connections.
    Int32 sendDataToEachLater(const Int32* connectionIDs, Int32 count, const void* data,
                              Int32 length);
    Int32 sendDataToAll();
    // The payload of the next whole frame from the connection, valid until the next recvData
    // on this server; null (length 0) when there is none or the connection is unknown or
    // closing. An empty or malformed frame closes the connection.
    char* recvData(Int32 connectionID, Int32& length);
    // Readiness: after trackReadyClients (called before startService), the server lists each
    // connection that received bytes, and takeReadyClients hands the owner those ids (out is
    // replaced), each once however many arrivals it had, in the order they first arrived.
    // A connection is listed again only for bytes that arrive after it was taken, so an
    // owner that reads every whole frame of each id it takes never misses one; an id may
    // come with only part of a frame, or none, to read. Closed connections are not handed
    // out. An id is listed only after its SE_Connected was raised, so an owner that queues
    // the events and applies them after taking the ready list knows every id it takes.
    // Without tracking, out stays empty.
    void trackReadyClients();
    void takeReadyClients(std::vector<Int32>& out);
    // Lists the connection ready again at once, as an arrival would (once, however often it
    // is called before the next take): for an owner that leaves whole frames of a connection
    // unread in a pass, so that the next takeReadyClients hands it out even when nothing more
    // arrives. Nothing for an unknown or closing connection, or without tracking.
    void listReadyAgain(Int32 connectionID);
    // Keep-alive answers without a read: after trackKeepAliveAnswers(firstByte) (called with
    // trackReadyClients, before startService), the bytes of a connection that hold nothing
    // but whole frames whose payload starts with firstByte are taken off by the server as
    // they arrive, and the connection is not listed ready for them: takeKeepAliveAnswers
    // hands the owner the ids of those connections instead (out is replaced), each once
    // however many answers came, in the order they first answered. Answers that come with
    // other bytes (before or after them, or as part of a frame still arriving) are left to
    // recvData in their place, so nothing is read out of order.
    void trackKeepAliveAnswers(UInt8 firstByte);
    void takeKeepAliveAnswers(std::vector<Int32>& out);
    // Marks the connection for closing: 0, or -1 when unknown or already closing.
    Int32 shutdownClient(Int32 connectionID);
    // Peer address in dotted form (a per-thread text that the next call overwrites), or "".
    const char* getClientIP(Int32 connectionID);
    // The listening port for an accepted connection; 0 for an unknown id.
    UInt16 getClientPort(Int32 connectionID);
    // The peer's own port for a connection; 0 for an unknown id.
    UInt16 getClientPeerPort(Int32 connectionID);
    // The port the server listens on (useful after startService(0)); 0 before.
    UInt16 getListenPort() const;
    // Stops accepting and moving bytes; connections stay until the server is destroyed.
    void shutdown();
    // Running totals of payload bytes before and after compression.
    void GetDataLength(double& dbUnCompressed, double& dbCompressed);

private:
    std::unique_ptr<ServerImpl> mImpl;
};

}  // namespace Net
}  // namespace Engine
