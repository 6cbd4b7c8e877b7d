#pragma once

#include <memory>

#include "Engine/Types.h"

namespace Engine {

class SharedMemoryImpl;

// A named System V shared-memory segment that outlives the processes using it: shutdown()
// only detaches, and the next startup() of the name attaches to the same bytes. The segment is
// found through the key file "data/shm/shm_<name>" under the working folder; folders, key file
// and segment are created for the owner only. Not thread safe: one thread starts and shuts the
// object down; what the memory holds is shared by its users' own protocol.
class SharedMemory {
public:
    SharedMemory();
    ~SharedMemory();  // detaches
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Attaches to the segment of name, creating it (zero-filled) when it does not exist. The
    // name is one path component (no '/'). An existing segment whose size differs from size
    // bytes is refused.
    [[nodiscard]] bool startup(const char* name, Int32 size);
    void shutdown();

    void* getMemoryPointer() const;
    Int32 getMemorySize() const;
    // True when this startup() made the segment, false when it attached to an existing one.
    bool isNewCreated() const;

    // Marks the segment of name for removal (it goes once every process has detached) and
    // deletes its key file. True when nothing of it is left behind.
    static bool remove(const char* name);

private:
    std::unique_ptr<SharedMemoryImpl> mImpl;
};

}  // namespace Engine
