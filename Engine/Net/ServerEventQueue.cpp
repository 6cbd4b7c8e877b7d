/*
 * Collects connection events under a mutex and hands them over by swapping vectors, so a take
 * copies no event.
 */
#include "Engine/Net/ServerEventQueue.h"

#include "Engine/ScopedLock.h"

namespace Engine {
namespace Net {

void ServerEventQueue::onServerEvent(void* param, Int32 connectionID, Int32 event) {
    if (param != nullptr) static_cast<ServerEventQueue*>(param)->push(connectionID, event);
}

void ServerEventQueue::push(Int32 connectionID, Int32 event) {
    ScopedLock lock(mMutex);
    mEvents.push_back(Event{connectionID, event});
}

void ServerEventQueue::take(std::vector<Event>& out) {
    // Emptied before the swap: whatever out still held would otherwise become queued events.
    out.clear();
    ScopedLock lock(mMutex);
    out.swap(mEvents);
}

size_t ServerEventQueue::size() const {
    ScopedLock lock(mMutex);
    return mEvents.size();
}

}  // namespace Net
}  // namespace Engine
