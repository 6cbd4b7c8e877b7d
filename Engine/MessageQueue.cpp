/*
 * Forwards each queue call to the owned implementation; without one, startup and pushes return
 * false and pulls return null with length 0.
 */
#include "Engine/MessageQueue.h"

#include "CreateImpl.h"
#include "Engine/MessageQueueImpl.h"

namespace Engine {

MessageQueue::MessageQueue() : mImpl(createImpl<MessageQueueImpl>()) {}

// Defined here because unique_ptr needs the complete MessageQueueImpl to delete it.
MessageQueue::~MessageQueue() = default;

bool MessageQueue::startup(const char* queueName, Int32 queueSize, Int32 maxMessageSize) {
    return mImpl ? mImpl->startup(queueName, queueSize, maxMessageSize) : false;
}

bool MessageQueue::pushMessage(const void* data, Int32 length) {
    return mImpl ? mImpl->pushMessage(data, length) : false;
}

void* MessageQueue::pullMessage(Int32& length) {
    if (mImpl) return mImpl->pullMessage(length);
    length = 0;
    return nullptr;
}

void MessageQueue::shutdown() {
    if (mImpl) mImpl->shutdown();
}

}  // namespace Engine
