#pragma once

#include <atomic>

namespace Engine {

// Platform side of Engine::Mutex. Thread safe.
class MutexImpl {
public:
    MutexImpl() = default;
    virtual ~MutexImpl() = default;
    MutexImpl(const MutexImpl&) = delete;
    MutexImpl& operator=(const MutexImpl&) = delete;

    virtual void lock() {}
    virtual void unlock() {}
    // Informational only: the flag may change the moment it is read.
    bool isLocked() const { return mLocked.load(); }

protected:
    std::atomic<bool> mLocked{false};
};

}  // namespace Engine
