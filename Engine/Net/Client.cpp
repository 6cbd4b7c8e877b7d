/*
 * Passes each client call to the owned ClientImpl, whose constructor receives the buffer sizes and
 * the compression choice. Without an implementation, operations report failure: false, null or -1.
 */
#include "Engine/Net/Client.h"

#include "CreateImpl.h"
#include "Engine/Net/ClientImpl.h"

namespace Engine {
namespace Net {

Client::Client(Int32 sendSize, Int32 recvSize, bool useCompress)
    : mImpl(createImpl<ClientImpl>(sendSize, recvSize, useCompress)) {}

// ClientImpl is complete here, as the unique_ptr's deleter requires.
Client::~Client() = default;

void Client::setCallback(void* param, ClientCallback callback) {
    if (mImpl) mImpl->setCallback(param, callback);
}

bool Client::connectTo(const char* address, UInt16 port) {
    return mImpl ? mImpl->connectTo(address, port) : false;
}

bool Client::sendData(const void* data, Int32 length) {
    return mImpl ? mImpl->sendData(data, length) : false;
}

char* Client::recvData(Int32& length) {
    // Zeroed first so that length is defined even when there is no implementation.
    length = 0;
    return mImpl ? mImpl->recvData(length) : nullptr;
}

Int32 Client::shutdown() { return mImpl ? mImpl->shutdown() : -1; }

bool Client::isConnected() const { return mImpl ? mImpl->isConnected() : false; }

}  // namespace Net
}  // namespace Engine
