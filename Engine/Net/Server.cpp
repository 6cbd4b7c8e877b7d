/*
 * Forwards each call to the ServerImpl made in the constructor, which owns the connection list,
 * the network and the compression thread. Every forward tests mImpl first; without one, a call
 * does nothing or returns false, -1, 0, null or empty text. Out parameters are reset here before
 * the forward, so they are defined in that case too.
 */
#include "Engine/Net/Server.h"

#include "CreateImpl.h"
#include "Engine/Net/ServerImpl.h"

namespace Engine {
namespace Net {

Server::Server(Int32 maxClient, Int32 maxPackSize, Int32 maxSendSize, Int32 maxRecvSize,
               bool logData, bool useCompress)
    : mImpl(createImpl<ServerImpl>(maxClient, maxPackSize, maxSendSize, maxRecvSize, logData,
                                   useCompress)) {}

// Defaulted here, where ServerImpl is a complete type, because unique_ptr needs that to delete it.
// The delete stops the compression thread before closing the remaining connections.
Server::~Server() = default;

bool Server::startService(UInt16 port) { return mImpl ? mImpl->startService(port) : false; }

void Server::setCallback(void* param, ServerCallback callback) {
    if (mImpl) mImpl->setCallback(param, callback);
}

bool Server::setBindAddress(const std::string& address) {
    return mImpl ? mImpl->setBindAddress(address) : false;
}

bool Server::setAllowedPeers(const std::vector<std::string>& addresses) {
    return mImpl ? mImpl->setAllowedPeers(addresses) : false;
}

void Server::setMaxUnsentBytes(Int32 bytes) {
    if (mImpl) mImpl->setMaxUnsentBytes(bytes);
}

void Server::setCompressHelpers(Int32 helpers) {
    if (mImpl) mImpl->setCompressHelpers(helpers);
}

void Server::queueCommits() {
    if (mImpl) mImpl->queueCommits();
}

Int32 Server::packData(Int32 connectionID, const void* data, Int32 length) {
    return mImpl ? mImpl->packData(connectionID, data, length) : -1;
}

// With an implementation, an unknown id gives 0, not -1: there is no open frame to commit.
Int32 Server::sendData(Int32 connectionID) { return mImpl ? mImpl->sendData(connectionID) : -1; }

Int32 Server::sendDataDirect(Int32 connectionID, const void* data, Int32 length) {
    return mImpl ? mImpl->sendDataDirect(connectionID, data, length) : -1;
}

Int32 Server::sendDataToEach(const Int32* connectionIDs, Int32 count, const void* data,
                             Int32 length) {
    return mImpl ? mImpl->sendDataToEach(connectionIDs, count, data, length) : 0;
}

// The result is 0 either way, not a count: a commit that fails for one connection is not reported,
// and the rest are still sent.
Int32 Server::sendDataToAll() { return mImpl ? mImpl->sendDataToAll() : 0; }

char* Server::recvData(Int32 connectionID, Int32& length) {
    length = 0;
    return mImpl ? mImpl->recvData(connectionID, length) : nullptr;
}

Int32 Server::sendDataToEachLater(const Int32* connectionIDs, Int32 count, const void* data,
                                  Int32 length) {
    return mImpl ? mImpl->sendDataToEachLater(connectionIDs, count, data, length) : -1;
}

void Server::trackReadyClients() {
    if (mImpl) mImpl->trackReadyClients();
}

void Server::takeReadyClients(std::vector<Int32>& out) {
    // ServerImpl appends to out, so this clear makes the call a replacement: a 3 left from the
    // last take and a new 7 would otherwise give 3, 7.
    out.clear();
    if (mImpl) mImpl->takeReadyClients(out);
}

void Server::listReadyAgain(Int32 connectionID) {
    if (mImpl) mImpl->listReadyAgain(connectionID);
}

void Server::trackKeepAliveAnswers(UInt8 firstByte) {
    if (mImpl) mImpl->trackKeepAliveAnswers(firstByte);
}

void Server::takeKeepAliveAnswers(std::vector<Int32>& out) {
    out.clear();
    if (mImpl) mImpl->takeKeepAliveAnswers(out);
}

// With queued commits the close travels as a commit of length 0, so it takes effect after the
// sends queued before it.
Int32 Server::shutdownClient(Int32 connectionID) {
    return mImpl ? mImpl->shutdownClient(connectionID) : -1;
}

const char* Server::getClientIP(Int32 connectionID) {
    return mImpl ? mImpl->getClientIP(connectionID) : "";
}

UInt16 Server::getClientPort(Int32 connectionID) {
    return mImpl ? mImpl->getClientPort(connectionID) : 0;
}

UInt16 Server::getClientPeerPort(Int32 connectionID) {
    return mImpl ? mImpl->getClientPeerPort(connectionID) : 0;
}

UInt16 Server::getListenPort() const { return mImpl ? mImpl->getListenPort() : 0; }

void Server::shutdown() {
    if (mImpl) mImpl->shutdown();
}

void Server::GetDataLength(double& dbUnCompressed, double& dbCompressed) {
    dbUnCompressed = 0;
    dbCompressed = 0;
    if (mImpl) mImpl->GetDataLength(dbUnCompressed, dbCompressed);
}

}  // namespace Net
}  // namespace Engine
