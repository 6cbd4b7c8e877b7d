#pragma once

#include "Engine/Mutex.h"

namespace Engine {

// Holds a Mutex for the lifetime of the guard.
class ScopedLock {
public:
    explicit ScopedLock(Mutex& mutex) : mMutex(mutex) { mMutex.lock(); }
    ~ScopedLock() { mMutex.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex& mMutex;
};

}  // namespace Engine
