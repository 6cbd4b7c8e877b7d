/*
 * Runs the target's run() on a detached POSIX thread. mStop asks the body to end and mRunning
 * tells whether it has; a detached thread cannot be joined, so stop() polls mRunning instead.
 */
#include "Engine/ThreadImplLinux.h"

#include <unistd.h>

#include "Engine/Thread.h"

namespace Engine {

ThreadImplLinux::ThreadImplLinux(Thread* target) { mTarget = target; }

ThreadImplLinux::~ThreadImplLinux() {
    if (mRunning) stop();
}

bool ThreadImplLinux::start() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The flag starts out true and stays true after a stop(), so it must be cleared before the new
    // body can poll it.
    mStop = false;
    // Marked running before the thread exists: a body that ends before pthread_create
    // returns must not leave the flag set.
    mRunning = true;
    bool ok = pthread_create(&mHandle, &attr, &ThreadImplLinux::threadFunction, this) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) {
        mRunning = false;
        mHandle = 0;
    }
    return ok;
}

void ThreadImplLinux::stop() {
    mStop = true;
    // Ends early once threadFunction clears mRunning; otherwise 30 waits of 100 ms make 3 s.
    for (int waits = 0; mRunning && waits < kStopWaits; ++waits) usleep(kStopWaitMs * 1000);
    if (mRunning && mHandle != 0) pthread_cancel(mHandle);
    mHandle = 0;
    mRunning = false;
}

void* ThreadImplLinux::threadFunction(void* arg) {
    ThreadImplLinux* impl = static_cast<ThreadImplLinux*>(arg);
    impl->mRunning = true;
    if (impl->mTarget) impl->mTarget->run();
    impl->mRunning = false;
    return nullptr;
}

}  // namespace Engine
