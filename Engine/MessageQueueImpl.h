#pragma once

#include <memory>

#include "Engine/ConsoleLogger.h"
#include "Engine/SharedMemory.h"
#include "Engine/Types.h"
#include "SharedPacket.h"

namespace Engine {

// Implementation of Engine::MessageQueue: a MsgPacket ring over a SharedMemory segment. Threads
// as for MessageQueue.
class MessageQueueImpl {
public:
    MessageQueueImpl();
    ~MessageQueueImpl();
    MessageQueueImpl(const MessageQueueImpl&) = delete;
    MessageQueueImpl& operator=(const MessageQueueImpl&) = delete;

    [[nodiscard]] bool startup(const char* queueName, Int32 queueSize, Int32 maxMessageSize);
    [[nodiscard]] bool pushMessage(const void* data, Int32 length);
    void* pullMessage(Int32& length);
    void shutdown();

private:
    // Binds the ring to the attached segment, waiting a bounded time for the process that
    // created it to finish writing its header.
    bool attachRing(const char* queueName, Int32 queueSize);
    // Logs a header that no longer describes the ring, once until it is sane again.
    void reportBadHeader();

    // Set by startup
    std::unique_ptr<char[]> mMessageBuffer;  // largest message; what pullMessage returns
    Int32 mMessageBufferSize = 0;
    MsgPacket mMessageQueue;
    SharedMemory mSharedMemory;

    bool mReportedBadHeader = false;
    ConsoleLogger mLogger;
};

}  // namespace Engine
