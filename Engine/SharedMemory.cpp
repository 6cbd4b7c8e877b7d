/*
 * Forwards the calls to a SharedMemoryImpl made in the constructor. Without that object startup
 * fails and the getters give null, 0 or false, while remove needs none.
 */
#include "Engine/SharedMemory.h"

#include "CreateImpl.h"
#include "Engine/SharedMemoryImpl.h"

namespace Engine {

SharedMemory::SharedMemory() : mImpl(createImpl<SharedMemoryImpl>()) {}

// Defaulted here because unique_ptr can only delete a complete type.
SharedMemory::~SharedMemory() = default;

bool SharedMemory::startup(const char* name, Int32 size) {
    return mImpl ? mImpl->startup(name, size) : false;
}

void SharedMemory::shutdown() {
    if (mImpl) mImpl->shutdown();
}

void* SharedMemory::getMemoryPointer() const { return mImpl ? mImpl->getMemoryPointer() : nullptr; }

Int32 SharedMemory::getMemorySize() const { return mImpl ? mImpl->getMemorySize() : 0; }

bool SharedMemory::isNewCreated() const { return mImpl ? mImpl->isNewCreated() : false; }

bool SharedMemory::remove(const char* name) { return SharedMemoryImpl::remove(name); }

}  // namespace Engine
