#pragma once

#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

namespace Engine {

// System V side of Engine::SharedMemory. Not thread safe (see SharedMemory).
class SharedMemoryImpl {
public:
    SharedMemoryImpl();
    ~SharedMemoryImpl();
    SharedMemoryImpl(const SharedMemoryImpl&) = delete;
    SharedMemoryImpl& operator=(const SharedMemoryImpl&) = delete;

    [[nodiscard]] bool startup(const char* name, Int32 size);
    void shutdown();

    void* getMemoryPointer() const { return mSharedMemory; }
    Int32 getMemorySize() const { return mSharedMemorySize; }
    bool isNewCreated() const { return mNewCreated; }

    static bool remove(const char* name);

private:
    // Fills path with the key file of name; false for a name that is not one path component.
    static bool keyPath(const char* name, std::string& path);
    // Makes the key file and its folders when missing, then the key from them.
    bool makeKey(const std::string& path, int& key);
    static int keyOf(const std::string& path);

    // Set while attached
    void* mSharedMemory = nullptr;
    Int32 mSharedMemorySize = 0;
    bool mNewCreated = false;

    ConsoleLogger mLogger;
};

}  // namespace Engine
