#pragma once

#include <memory>

namespace Engine {

class ThreadImpl;

// A thread whose body is run(). Derived threads poll isStop(). start() and stop() are
// called by the owning thread; isStop() by the body.
class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The thread body; the base returns at once.
    virtual void run();

    [[nodiscard]] bool start();
    // Requests the stop, waits up to 3 s for the body to return, then cancels it.
    void stop();
    bool isRunning() const;
    bool isStop() const;

private:
    std::unique_ptr<ThreadImpl> mImpl;
};

}  // namespace Engine
