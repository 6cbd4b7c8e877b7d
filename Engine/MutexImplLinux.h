#pragma once

#include <pthread.h>

#include "Engine/MutexImpl.h"

namespace Engine {

// A default (non-recursive) POSIX mutex. Thread safe.
class MutexImplLinux : public MutexImpl {
public:
    MutexImplLinux();
    ~MutexImplLinux() override;

    void lock() override;
    void unlock() override;

private:
    pthread_mutex_t mMutex;
};

}  // namespace Engine
