/*
 * Drives one network connection to the server by polling with deadlines. Connection events reach
 * the object through a static callback that records a disconnect, and receive reads that flag to
 * stop waiting early. The filtering waits are built on receive and hand it the time they have
 * left.
 */
#include "PlayerClient.h"

#include "Engine/Timer.h"
#include "support/Bytes.h"

PlayerClient::PlayerClient() : mClient(1 << 20, 1 << 20, true) {
    // The client keeps this pointer for its callbacks, so the object must stay at its address
    // while connected.
    mClient.setCallback(this, &PlayerClient::onEvent);
}

void PlayerClient::onEvent(void* param, int event) {
    if (event == Engine::Net::CE_Disconnected) static_cast<PlayerClient*>(param)->mClosed = true;
}

bool PlayerClient::connect(int port, int timeoutMs) {
    Engine::Timer timer;
    const Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
    while (timer.now() < end) {
        if (mClient.connectTo("127.0.0.1", static_cast<Engine::UInt16>(port))) return true;
        timer.sleep(50);
    }
    return false;
}

bool PlayerClient::send(const std::string& message) {
    return mClient.sendData(message.data(), static_cast<int>(message.size()));
}

std::string PlayerClient::receive(int timeoutMs) {
    Engine::Timer timer;
    const Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
    do {
        int length = 0;
        const char* data = mClient.recvData(length);
        // Data is checked before mClosed, so a message that came in before the link closed is
        // still delivered.
        if (data != nullptr && length > 0) return std::string(data, static_cast<size_t>(length));
        if (mClosed) return std::string();
        timer.sleep(2);
    } while (timer.now() < end);
    return std::string();
}

std::string PlayerClient::receiveID(int id, int timeoutMs) {
    Engine::Timer timer;
    const Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
    for (Engine::UInt64 now = timer.now(); now < end; now = timer.now()) {
        // Skipped messages use up the same budget: one arriving after 1000 of 3000 ms leaves 2000.
        const std::string m = receive(static_cast<int>(end - now));
        if (m.empty()) return m;
        // The unsigned cast keeps ids above 127 from comparing as negative numbers.
        if (static_cast<unsigned char>(m[0]) == id) return m;
    }
    return std::string();
}

bool PlayerClient::quietApartFromContest(int ms) {
    constexpr int kContestNotice = 17;
    Engine::Timer timer;
    const Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(ms);
    for (Engine::UInt64 now = timer.now(); now < end; now = timer.now()) {
        // An empty result does not end the wait; only another message id does.
        const std::string m = receive(static_cast<int>(end - now));
        if (!m.empty() && static_cast<unsigned char>(m[0]) != kContestNotice) return false;
    }
    return true;
}

std::string PlayerClient::login(const std::string& uuid) {
    return Bytes().u8(1).i32(static_cast<int>(uuid.size())).text(uuid);
}
