/*
 * A flag under the mutex carries the wake-up and the condition variable only ends the sleep, so
 * several notifies before one wait count as a single wake-up.
 */
#include "Projects/Public/WakeSignal.h"

void WakeSignal::notify() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPending = true;
    }
    mCondition.notify_one();
}

bool WakeSignal::wait() {
    std::unique_lock<std::mutex> lock(mMutex);
    mCondition.wait(lock, [this] { return mPending; });
    mPending = false;
    return true;
}

bool WakeSignal::waitFor(Engine::UInt64 timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    const bool woken = mCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                           [this] { return mPending; });
    // After a timeout this changes nothing: wait_for returned the predicate's last value, so the
    // flag was already false.
    mPending = false;
    return woken;
}
