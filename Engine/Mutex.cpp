/*
 * Forwards locking to the Linux implementation; if none could be created, lock and unlock do
 * nothing and isLocked returns false.
 */
#include "Engine/Mutex.h"

#include "CreateImpl.h"
#include "Engine/MutexImplLinux.h"

namespace Engine {

Mutex::Mutex() : mImpl(createImpl<MutexImplLinux>()) {}

Mutex::~Mutex() = default;

void Mutex::lock() {
    if (mImpl) mImpl->lock();
}

void Mutex::unlock() {
    if (mImpl) mImpl->unlock();
}

bool Mutex::isLocked() const { return mImpl ? mImpl->isLocked() : false; }

}  // namespace Engine
