#pragma once

#include <memory>

namespace Engine {

class MutexImpl;

// A non-recursive mutex: a thread that holds it must not lock it again. Thread safe.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();
    bool isLocked() const;

private:
    std::unique_ptr<MutexImpl> mImpl;
};

}  // namespace Engine
