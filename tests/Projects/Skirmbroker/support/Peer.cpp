/*
 * Turns a polled network client into calls that wait up to a timeout. A disconnect event sets
 * mClosed, which lets receive() give up early; connect() clears it again.
 */
#include "Peer.h"

#include <unistd.h>

#include "Engine/Timer.h"

namespace {
constexpr int kLinkBufferSize = 1 << 20;
constexpr int kClientDisconnected = 257;
}  // namespace

Peer::Peer() : mClient(kLinkBufferSize, kLinkBufferSize, true) {
    mClient.setCallback(this, &Peer::onEvent);
}

Peer::~Peer() = default;

// param is the pointer given in the constructor, so a Peer must not move while its client lives.
void Peer::onEvent(void* param, int event) {
    if (event == kClientDisconnected) static_cast<Peer*>(param)->mClosed = true;
}

bool Peer::connect(int port, int timeoutMs) {
    Engine::Timer timer;
    Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
    while (timer.now() < end) {
        if (mClient.connectTo("127.0.0.1", port)) {
            mClosed = false;
            return true;
        }
        timer.sleep(50);
    }
    return false;
}

bool Peer::send(const std::string& message) {
    return mClient.sendData(message.data(), static_cast<int>(message.size()));
}

std::string Peer::receive(int timeoutMs) {
    Engine::Timer timer;
    Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
    // Polls at least once even with a timeout of 0. Data is tried before mClosed, so messages that
    // came in before a disconnect are still returned.
    do {
        int length = 0;
        const char* data = mClient.recvData(length);
        if (data != nullptr && length > 0) return std::string(data, static_cast<size_t>(length));
        if (mClosed) return std::string();
        timer.sleep(2);
    } while (timer.now() < end);
    return std::string();
}

bool Peer::quietFor(int ms) { return receive(ms).empty(); }

bool Peer::quietApartFromPings(int ms) {
    Engine::Timer timer;
    Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(ms);
    for (Engine::UInt64 now = timer.now(); now < end; now = timer.now()) {
        // Only the remaining time is waited, so pings do not extend the period. A closed link
        // counts as quiet.
        std::string m = receive(static_cast<int>(end - now));
        if (!m.empty() && m != std::string(1, '\0')) return false;
    }
    return true;
}
