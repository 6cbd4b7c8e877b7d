#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "Engine/Net/Server.h"

// A fake battle broker: a compressing listener on a free port that one battle server connects
// to. Every wait is bounded.
class FakeBroker {
public:
    FakeBroker();
    ~FakeBroker();

    // Listens on `port` (0: any free port).
    bool listen(int port = 0);
    int port() const { return mPort; }
    // Waits for a battle server's login and answers it with `result`; the login bytes.
    std::string acceptLogin(int result = 1, int timeoutMs = 10000);
    // Waits for a login and answers it with these bytes (nothing when empty).
    std::string answerLogin(const std::string& answer, int timeoutMs = 10000);
    bool send(const std::string& message);
    // Closes the battle server's connection.
    void drop();
    // The next message of the battle server, or "" when none came within timeoutMs.
    std::string receive(int timeoutMs = 3000);
    bool quietFor(int ms) { return receive(ms).empty(); }

    static void onEvent(void* param, int connectionID, int event);

private:
    int connection();

    int mPort = 0;
    std::mutex mLock;
    std::set<int> mConnections;
    std::unique_ptr<Engine::Net::Server> mServer;
};
