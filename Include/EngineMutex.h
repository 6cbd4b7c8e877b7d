#pragma once

#include <memory>

// The engine's mutex, declared here so that the frame ring can hold one without reaching into
// Engine/; its implementation (Engine/Mutex.cpp, Engine/MutexImplLinux.cpp) is the engine's.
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
