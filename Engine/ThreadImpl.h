#pragma once

#include <atomic>

namespace Engine {

class Thread;

// Platform side of Engine::Thread. The flags are written by one thread and polled by another.
class ThreadImpl {
public:
    ThreadImpl() = default;
    virtual ~ThreadImpl() = default;
    ThreadImpl(const ThreadImpl&) = delete;
    ThreadImpl& operator=(const ThreadImpl&) = delete;

    virtual bool start() { return false; }
    virtual void stop() {}

    bool isRunning() const { return mRunning.load(); }
    bool isStop() const { return mStop.load(); }
    void setRunning(bool running) { mRunning = running; }
    void setTarget(Thread* target) { mTarget = target; }
    Thread* getTarget() const { return mTarget; }

protected:
    Thread* mTarget = nullptr;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStop{true};
};

}  // namespace Engine
