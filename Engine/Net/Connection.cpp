#include "Engine/Net/Connection.h"

#include <algorithm>

#include "Engine/Net/Network.h"

namespace Engine {
namespace Net {

void Connection::clear() {
    if (mPackBuffer) mPackBuffer->clear();
    if (mSendBuffer) mSendBuffer->clear();
    if (mRecvBuffer) mRecvBuffer->clear();
    mStatus = CS_Close;
}

bool Connection::markClose() {
    if (mStatus.exchange(CS_Close) == CS_Close) return false;
    if (mNetwork != nullptr && mIndex >= 0) mNetwork->noteClosing(mIndex);
    return true;
}

void Connection::prepareRings(Int32 packSize, Int32 sendSize, Int32 recvSize) {
    if (!mPackBuffer) {
        mPackBuffer = std::make_unique<NetPacket>(this, packSize);
        // The owner packs and the compression thread takes whole frames, both under the lock.
        mPackBuffer->setRewindWhenEmpty(true);
        mSendBuffer = std::make_unique<NetPacket>(this, sendSize);
        mRecvBuffer = std::make_unique<NetPacket>(this, recvSize);
        return;
    }
    mPackBuffer->clear();
    mSendBuffer->clear();
    mRecvBuffer->clear();
}

void Connection::touchPackRing() {
    // One frame under the 64 KiB frame limit covers what a login sends.
    static constexpr int kTouchedBytes = 60 * 1024;
    static const char kZeros[kTouchedBytes] = {};
    if (mPackTouched || !mPackBuffer) return;
    mPackTouched = true;
    const int bytes = std::min(kTouchedBytes, mPackBuffer->size() / 2);
    if (bytes <= 0 || !mPackBuffer->startPack(bytes)) return;
    mPackBuffer->packData(kZeros, bytes);
    (void)mPackBuffer->stopPack();
    mPackBuffer->clear();
}

}  // namespace Net
}  // namespace Engine
