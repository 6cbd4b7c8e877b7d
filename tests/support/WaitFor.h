#pragma once

#include <chrono>
#include <thread>

// Polls done() every pollMs until it holds or timeoutMs have passed; answers done() at the
// end, so a condition met at the last moment still counts.
template <typename Done>
bool waitFor(Done done, int timeoutMs = 60000, int pollMs = 5) {
    for (int waited = 0; waited < timeoutMs; waited += pollMs) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return done();
}
