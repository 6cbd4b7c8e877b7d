/*
 * Runs a listener that a battle server connects to, and lets a test exchange messages with it step
 * by step. Connection events keep a set of open ids under a lock, and send, receive and drop ask
 * connection for the id at each call. Waiting is done by polling in receive, on which the login
 * helpers are built.
 */
#include "FakeBroker.h"

#include "Engine/Timer.h"

FakeBroker::FakeBroker()
    : mServer(new Engine::Net::Server(4, 1 << 20, 1 << 20, 1 << 20, false, true)) {
    mServer->setCallback(this, &FakeBroker::onEvent);
}

// The listener raises its closing events into this object while it goes: it goes first.
FakeBroker::~FakeBroker() { mServer.reset(); }

void FakeBroker::onEvent(void* param, int connectionID, int event) {
    FakeBroker* self = static_cast<FakeBroker*>(param);
    // The lock guards mConnections, which the test's calls read through connection.
    std::lock_guard<std::mutex> lock(self->mLock);
    if (event == Engine::Net::SE_Connected) self->mConnections.insert(connectionID);
    if (event == Engine::Net::SE_Disconnected) self->mConnections.erase(connectionID);
}

bool FakeBroker::listen(int port) {
    if (!mServer->startService(static_cast<Engine::UInt16>(port))) return false;
    // With port 0 the system chooses the port, so the real number is known only after the start.
    mPort = mServer->getListenPort();
    return mPort > 0;
}

int FakeBroker::connection() {
    std::lock_guard<std::mutex> lock(mLock);
    // The highest id if several are open, -1 if none. The lock is released on return, so the
    // connection may close before the id is used.
    return mConnections.empty() ? -1 : *mConnections.rbegin();
}

std::string FakeBroker::acceptLogin(int result, int timeoutMs) {
    // Two bytes: message id 1, then the result cut to one byte.
    return answerLogin(std::string(1, '\x01') + static_cast<char>(result), timeoutMs);
}

std::string FakeBroker::answerLogin(const std::string& answer, int timeoutMs) {
    const std::string login = receive(timeoutMs);
    // A first message with another id is taken and returned too, but gets no answer.
    if (!login.empty() && login[0] == 1 && !answer.empty()) send(answer);
    return login;
}

bool FakeBroker::send(const std::string& message) {
    const int c = connection();
    return c >= 0 &&
           mServer->sendDataDirect(c, message.data(), static_cast<int>(message.size())) == 0;
}

void FakeBroker::drop() {
    const int c = connection();
    // The id leaves mConnections when the disconnect event arrives, not here.
    if (c >= 0) mServer->shutdownClient(c);
}

std::string FakeBroker::receive(int timeoutMs) {
    Engine::Timer timer;
    const Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
    do {
        // Asked again on each turn, so the wait may begin before the battle server has connected.
        // Even a timeout of 0 polls once.
        const int c = connection();
        if (c >= 0) {
            int length = 0;
            const char* data = mServer->recvData(c, length);
            if (data != nullptr && length > 0)
                return std::string(data, static_cast<size_t>(length));
        }
        timer.sleep(2);
    } while (timer.now() < end);
    return std::string();
}
