#pragma once

#include <string>

#include "Engine/Net/Client.h"

// A small client of the battle server's player protocol. Every wait is bounded.
class PlayerClient {
public:
    PlayerClient();

    bool connect(int port, int timeoutMs = 5000);
    bool send(const std::string& message);
    // The next message, or "" when none came within timeoutMs or the link closed.
    std::string receive(int timeoutMs = 3000);
    // The next message with that id, skipping others; "" when none came within timeoutMs.
    std::string receiveID(int id, int timeoutMs = 3000);
    bool quietFor(int ms) { return receive(ms).empty(); }
    // True when nothing but the once-a-second contest notice (S2CNotifyGameData) arrives.
    bool quietApartFromContest(int ms);
    bool isClosed() const { return mClosed; }

    // C2SLogin for a uuid.
    static std::string login(const std::string& uuid);

    static void onEvent(void* param, int event);

private:
    Engine::Net::Client mClient;
    bool mClosed = false;
};
