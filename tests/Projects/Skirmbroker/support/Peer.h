#pragma once

#include <string>

#include "Engine/Net/Client.h"

// A fake world or battle server: one link to the broker. Every wait is bounded.
class Peer {
public:
    Peer();
    ~Peer();

    // Connects to 127.0.0.1:port, retrying for up to `timeoutMs`.
    bool connect(int port, int timeoutMs = 5000);
    bool send(const std::string& message);
    // The next message, or "" when none came within `timeoutMs` or the link closed.
    std::string receive(int timeoutMs = 3000);
    // True when no message arrives within `ms`.
    bool quietFor(int ms);
    // True when nothing but pings arrives within `ms` (the broker pings every 3 s).
    bool quietApartFromPings(int ms);
    bool isClosed() const { return mClosed; }

    static void onEvent(void* param, int event);

private:
    Engine::Net::Client mClient;
    bool mClosed = false;
};
