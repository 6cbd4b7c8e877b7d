/*
 * Wraps a POSIX mutex and keeps a flag beside it for isLocked.
 */
#include "Engine/MutexImplLinux.h"

namespace Engine {

MutexImplLinux::MutexImplLinux() { pthread_mutex_init(&mMutex, nullptr); }

MutexImplLinux::~MutexImplLinux() { pthread_mutex_destroy(&mMutex); }

void MutexImplLinux::lock() {
    pthread_mutex_lock(&mMutex);
    mLocked = true;
}

void MutexImplLinux::unlock() {
    // Cleared while the mutex is still held; afterwards it could overwrite the next owner's true.
    mLocked = false;
    pthread_mutex_unlock(&mMutex);
}

}  // namespace Engine
