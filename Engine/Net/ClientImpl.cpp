#include "Engine/Net/ClientImpl.h"

#include <cstring>

#include "Engine/Net/Network.h"

namespace Engine {
namespace Net {

namespace {

// The client never packs into its pack ring; it only needs to exist.
constexpr Int32 kPackRingSize = 16;
constexpr Int32 kPackReserve = 16;

bool isClosing(const Connection& connection) {
    const ConnectionStatus status = connection.status();
    return status == CS_Close || status == CS_Unknown;
}

}  // namespace

ClientImpl::ClientImpl(Int32 sendSize, Int32 recvSize, bool useCompress)
    : mUseCompress(useCompress),
      mConsole("Network"),
      mNetwork(std::make_unique<Network>(1, kPackRingSize, sendSize, recvSize, false)),
      mPackBuffer(new char[kPackBufferSize]),
      mCompressedBuffer(new char[kCompressedBufferSize]) {
    if (useCompress) mCompress = std::make_unique<Compress>();
}

ClientImpl::~ClientImpl() {
    closeConnection();
    mNetwork->shutdown();
}

void ClientImpl::setCallback(void* param, ClientCallback callback) {
    mCallbackParam = param;
    mCallback = callback;
}

bool ClientImpl::connectTo(const char* address, UInt16 port) {
    if (mConnectionID >= 0) return false;
    const Int32 index = mNetwork->connectTo(address, port);
    if (index < 0) return false;
    mNetwork->lockNewConnections();
    while (mNetwork->getNewConnections().size() > 0) mNetwork->getNewConnections().get();
    mNetwork->unlockNewConnections();
    mConnectionID = index;
    mReadFailed = false;
    if (mCallback) mCallback(mCallbackParam, CE_Connected);
    return true;
}

bool ClientImpl::sendData(const void* data, Int32 length) {
    if (mConnectionID < 0 || length <= 0 || data == nullptr) return false;
    Connection& conn = mNetwork->connection(mConnectionID);
    if (isClosing(conn)) {
        closeConnection();
        return false;
    }
    NetPacket& ring = *conn.mSendBuffer;
    bool ok = ring.startPack(kPackReserve);
    if (ok) {
        ring.packData(static_cast<const char*>(data), length);
        ok = ring.stopPack() != 0;
    }
    if (!ok) {
        mConsole.error("Stop packing data failed, close connection.");
        conn.markClose();
        return false;
    }
    // The work thread has not yet taken the event asked for earlier frames: it sends this one
    // too, as it sends all the ring holds.
    if (conn.mSendAsked.exchange(true)) return true;
    return mNetwork->startSendPacket(mConnectionID);
}

char* ClientImpl::recvData(Int32& length) {
    length = 0;
    if (mConnectionID < 0) return nullptr;
    Connection& conn = mNetwork->connection(mConnectionID);
    if (!isClosing(conn)) return readFrame(conn, length);
    // The whole frames that came before the peer closed are still handed out, one a call;
    // after a bad frame of this side's reading nothing more is. Then the link closes.
    if (!mReadFailed) {
        if (char* data = readFrame(conn, length)) return data;
    }
    closeConnection();
    return nullptr;
}

char* ClientImpl::readFrame(Connection& conn, Int32& length) {
    NetPacket& ring = *conn.mRecvBuffer;
    if (ring.havePacket(mCompressedBuffer.get()) == 0) {
        // A length field below its own width never forms a frame; the link cannot go on.
        const Int32 field = ring.peekLength();
        if (field >= 0 && field < NetPacket::kLengthWidth)
            readFailed(conn, "Packet recived is invalid, close connection");
        return nullptr;
    }
    Int32 size = 0;
    const char* payload = ring.readData(size);
    if (payload == nullptr || size == 0) {
        ring.stopRead();
        readFailed(conn, "Packet recived is invalid, close connection");
        return nullptr;
    }
    Int32 out = size;
    if (mUseCompress) {
        out = mCompress->decompress(payload, size, mPackBuffer.get(), kPackBufferSize);
    } else {
        std::memcpy(mPackBuffer.get(), payload, static_cast<size_t>(size));
    }
    ring.stopRead();
    mNetwork->resumeReceive(mConnectionID);
    if (out < 0) {
        readFailed(conn, "Decompress failed, close connection.");
        return nullptr;
    }
    length = out;
    return mPackBuffer.get();
}

void ClientImpl::readFailed(Connection& conn, const char* message) {
    mConsole.error("%s", message);
    mReadFailed = true;
    conn.markClose();
}

Int32 ClientImpl::shutdown() {
    if (mConnectionID < 0) return -1;
    closeConnection();
    return 0;
}

void ClientImpl::closeConnection() {
    if (mConnectionID < 0) return;
    mNetwork->closeConnection(mConnectionID);
    mConsole.log("Close connection");
    mConnectionID = -1;
    if (mCallback) mCallback(mCallbackParam, CE_Disconnected);
}

}  // namespace Net
}  // namespace Engine
