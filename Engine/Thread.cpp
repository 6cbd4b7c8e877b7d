/*
 * Passes thread control to a ThreadImplLinux, which calls back run() on this object; without one,
 * start() fails and isStop() answers true.
 */
#include "Engine/Thread.h"

#include "CreateImpl.h"
#include "Engine/ThreadImplLinux.h"

namespace Engine {

Thread::Thread() : mImpl(createImpl<ThreadImplLinux>(this)) {}

Thread::~Thread() = default;

void Thread::run() {}

bool Thread::start() { return mImpl ? mImpl->start() : false; }

void Thread::stop() {
    if (mImpl) mImpl->stop();
}

bool Thread::isRunning() const { return mImpl ? mImpl->isRunning() : false; }

bool Thread::isStop() const { return mImpl ? mImpl->isStop() : true; }

}  // namespace Engine
