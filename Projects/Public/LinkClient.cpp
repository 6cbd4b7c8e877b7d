#include "Projects/Public/LinkClient.h"

namespace {

// The pause looks at the running flag this often (ms).
constexpr Engine::UInt64 kPauseStepMs = 10;

}  // namespace

void LinkReconnectThread::run() {
    if (mLink != nullptr) mLink->reconnect();
}

LinkClient::LinkClient(const char* loggerName, const char* peerName, Engine::Int32 bufferSize,
                       Engine::Net::ClientCallback callback)
    : mHostname{},
      mHostport(0),
      mIsRunning(false),
      mShuttingDown(false),
      mLoginWaitMs(kLoginWaitMs),
      mReconnectPauseMs(kReconnectPauseMs),
      mLogger(loggerName),
      mPeerName(peerName),
      mBufferSize(bufferSize),
      mCallback(callback) {}

LinkClient::~LinkClient() = default;

std::unique_ptr<Engine::Net::Client> LinkClient::makeConnection() const {
    return std::unique_ptr<Engine::Net::Client>(
        new Engine::Net::Client(mBufferSize, mBufferSize, true));
}

void LinkClient::closeConnection(std::unique_ptr<Engine::Net::Client>& client) {
    if (!client) return;
    // The closed event of a connection closed on purpose must not start a reconnect.
    client->setCallback(nullptr, nullptr);
    client->shutdown();
    client.reset();
}

bool LinkClient::connectFirst(const char* hostname, Engine::Int32 hostport) {
    Engine::ScopedLock lock(mClientMutex);
    if (mClient) return false;
    mShuttingDown = false;
    const char* host = hostname ? hostname : "";
    const size_t length = strnlen(host, sizeof(mHostname) - 1);
    std::memcpy(mHostname, host, length);
    mHostname[length] = '\0';
    mHostport = hostport;
    std::unique_ptr<Engine::Net::Client> client = makeConnection();
    mLogger.log("Connecting to %s...", mPeerName.c_str());
    client->setCallback(this, mCallback);
    if (!client->connectTo(mHostname, static_cast<Engine::UInt16>(mHostport))) {
        mLogger.error("Connecting to %s failed.", mPeerName.c_str());
        return false;
    }
    mClient = std::move(client);
    mLogger.log("Connected to %s.", mPeerName.c_str());
    return true;
}

std::unique_ptr<Engine::Net::Client> LinkClient::connectRetrying(bool withCallback) {
    while (mIsRunning) {
        std::unique_ptr<Engine::Net::Client> client = makeConnection();
        if (withCallback) client->setCallback(this, mCallback);
        mLogger.log("Reconnecting to %s...", mPeerName.c_str());
        if (client->connectTo(mHostname, static_cast<Engine::UInt16>(mHostport))) return client;
        // A silent peer must not be hammered, and a shutdown must not wait for it.
        if (!pauseBeforeRetry()) break;
    }
    return nullptr;
}

bool LinkClient::pauseBeforeRetry() {
    Engine::Timer timer;
    for (Engine::UInt64 paused = 0; paused < mReconnectPauseMs && mIsRunning;
         paused += kPauseStepMs) {
        timer.sleep(kPauseStepMs);
    }
    return mIsRunning;
}

bool LinkClient::startReconnectThread(LinkReconnectThread* thread) {
    // One reconnect at a time. A reconnect still running has just installed its connection
    // and released the lock: let it end, then start anew.
    if (mReconnectThread) mReconnectThread->stop();
    mReconnectThread.reset(thread);
    if (mReconnectThread->start()) return true;
    mReconnectThread.reset();
    mLogger.error("Start new thread to reconnect to %s failed.", mPeerName.c_str());
    return false;
}

void LinkClient::stopReconnectThread() {
    if (!mReconnectThread) return;
    mReconnectThread->stop();
    mReconnectThread.reset();
}
