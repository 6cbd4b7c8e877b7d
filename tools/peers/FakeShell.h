#pragma once

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"

// What every fake peer shares: a stop flag raised by SIGINT and SIGTERM, numeric arguments,
// and one flushed line per event on standard output.
namespace fake {

inline std::atomic<bool>& stopFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

inline void onStopSignal(int) { stopFlag() = true; }

inline void installStopSignals() {
    signal(SIGINT, onStopSignal);
    signal(SIGTERM, onStopSignal);
    signal(SIGPIPE, SIG_IGN);
}

// argv[index] as a number, or fallback when it is absent.
inline long argNumber(int argc, char** argv, int index, long fallback) {
    return index < argc ? std::strtol(argv[index], nullptr, 10) : fallback;
}

inline void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The connections of a listener, kept by its event callback (compression thread).
class PeerSet {
public:
    static void onEvent(void* param, Engine::Int32 connectionID, Engine::Int32 event) {
        PeerSet* peers = static_cast<PeerSet*>(param);
        std::lock_guard<std::mutex> lock(peers->mMutex);
        if (event == Engine::Net::SE_Connected) peers->mIDs.insert(connectionID);
        if (event == Engine::Net::SE_Disconnected) peers->mIDs.erase(connectionID);
    }
    std::vector<Engine::Int32> snapshot() {
        std::lock_guard<std::mutex> lock(mMutex);
        return std::vector<Engine::Int32>(mIDs.begin(), mIDs.end());
    }

private:
    std::mutex mMutex;
    std::set<Engine::Int32> mIDs;
};

}  // namespace fake
