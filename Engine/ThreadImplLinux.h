#pragma once

#include <pthread.h>

#include "Engine/ThreadImpl.h"

namespace Engine {

// Detached POSIX thread running its target's run(). Owner thread only.
class ThreadImplLinux : public ThreadImpl {
public:
    explicit ThreadImplLinux(Thread* target);
    ~ThreadImplLinux() override;

    bool start() override;
    // Sets the stop flag, waits up to kStopWaits x kStopWaitMs for the body, then cancels it.
    void stop() override;

    static void* threadFunction(void* arg);

    static constexpr int kStopWaits = 30;
    static constexpr unsigned kStopWaitMs = 100;

private:
    pthread_t mHandle = 0;
};

}  // namespace Engine
