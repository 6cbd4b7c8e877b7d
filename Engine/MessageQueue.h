#pragma once

#include <memory>

#include "Engine/Types.h"

namespace Engine {

class MessageQueueImpl;

// A one-way queue of messages between two processes of one host, kept in a named shared-memory
// segment (see SharedMemory) that outlives both: a queue started again keeps the messages that
// were not pulled. Both ends must use the same queue size. Threads: one pushing thread and one
// pulling thread, usually in different processes; startup and shutdown by the owner only.
class MessageQueue {
public:
    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Attaches to or creates the queue queueName with a ring of queueSize bytes; messages of up
    // to maxMessageSize bytes can be pulled.
    [[nodiscard]] bool startup(const char* queueName, Int32 queueSize, Int32 maxMessageSize);
    // Appends one message of 1 .. maxMessageSize bytes; false when it does not fit in the ring
    // now (later messages that fit are still taken).
    [[nodiscard]] bool pushMessage(const void* data, Int32 length);
    // The oldest message and its length, in a buffer that stays valid until the next pull; null
    // when there is none.
    void* pullMessage(Int32& length);
    void shutdown();

private:
    std::unique_ptr<MessageQueueImpl> mImpl;
};

}  // namespace Engine
