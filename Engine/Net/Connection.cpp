#include "Engine/Net/Connection.h"

namespace Engine {
namespace Net {

void Connection::clear() {
    if (mPackBuffer) mPackBuffer->clear();
    if (mSendBuffer) mSendBuffer->clear();
    if (mRecvBuffer) mRecvBuffer->clear();
    mStatus = CS_Close;
}

void Connection::prepareRings(Int32 packSize, Int32 sendSize, Int32 recvSize) {
    if (!mPackBuffer) {
        mPackBuffer = std::make_unique<NetPacket>(this, packSize);
        mSendBuffer = std::make_unique<NetPacket>(this, sendSize);
        mRecvBuffer = std::make_unique<NetPacket>(this, recvSize);
        return;
    }
    mPackBuffer->clear();
    mSendBuffer->clear();
    mRecvBuffer->clear();
}

}  // namespace Net
}  // namespace Engine
