#pragma once

#include <vector>

#include "Engine/Mutex.h"
#include "Engine/Types.h"

namespace Engine {
namespace Net {

// Connection events of a server, handed to the owner's frame in the order they happened. The
// server's compression thread adds them through onServerEvent under a lock that is held only
// for the append; the frame takes the whole list at once and applies it with no lock held,
// so the network threads never wait for a frame.
class ServerEventQueue {
public:
    struct Event {
        Int32 connectionID;
        Int32 event;  // SE_Connected or SE_Disconnected
    };

    // A ServerCallback: param is the queue.
    static void onServerEvent(void* param, Int32 connectionID, Int32 event);

    void push(Int32 connectionID, Int32 event);
    // Replaces out with every queued event, oldest first.
    void take(std::vector<Event>& out);
    size_t size() const;

private:
    mutable Mutex mMutex;
    std::vector<Event> mEvents;  // under mMutex
};

}  // namespace Net
}  // namespace Engine
