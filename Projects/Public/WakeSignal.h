#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Engine/Types.h"

// Wakes one waiting thread when there is something for it to do. The signal is sticky: a
// notify() made while nobody waits is kept and ends the next wait at once, so work handed
// over between a thread's last look at its queue and its wait is never slept through.
// Thread safe: any thread notifies; one owner thread waits.
// The standard mutex here guards the flag only and is never held with another lock.
class WakeSignal {
public:
    WakeSignal() = default;
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void notify();
    // Waits until notified, clearing the flag; true when a notify ended the wait.
    bool wait();
    // As wait(), but for at most timeoutMs; false when the time ran out.
    bool waitFor(Engine::UInt64 timeoutMs);

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mPending = false;  // guarded by mMutex
};
