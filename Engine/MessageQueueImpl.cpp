/*
 * Carries messages between processes through a packet ring laid over a shared-memory segment.
 * startup maps the segment, binds the ring to it and allocates a private buffer; pushMessage
 * writes a length-prefixed frame into the ring, and pullMessage copies the oldest usable one into
 * that buffer. Both check the shared header first, since the other process can write to it too.
 */
#include "Engine/MessageQueueImpl.h"

#include <unistd.h>

#include <cstring>
#include <limits>

namespace Engine {

namespace {

// An attacher gives the creating process this long to write the header of a new segment.
const int kHeaderWaitSteps = 200;
const useconds_t kHeaderWaitStepUs = 1000;

}  // namespace

MessageQueueImpl::MessageQueueImpl() : mLogger("MessageQueue") {}

MessageQueueImpl::~MessageQueueImpl() { shutdown(); }

bool MessageQueueImpl::startup(const char* queueName, Int32 queueSize, Int32 maxMessageSize) {
    // A repeated startup drops the earlier attachment first, even if the new arguments are then
    // refused.
    shutdown();
    // The last test keeps the sum of header and ring size, computed below, within Int32.
    if (queueSize <= 0 || maxMessageSize <= 0 ||
        queueSize > std::numeric_limits<Int32>::max() - MsgPacket::baseStructSize()) {
        mLogger.error("refused queue size %d or message size %d", queueSize, maxMessageSize);
        return false;
    }
    if (!mSharedMemory.startup(queueName, MsgPacket::baseStructSize() + queueSize)) {
        mLogger.error("cannot start the segment of queue %s", queueName ? queueName : "(null)");
        return false;
    }
    if (!attachRing(queueName, queueSize)) {
        mSharedMemory.shutdown();
        return false;
    }
    mMessageBuffer.reset(new char[static_cast<size_t>(maxMessageSize)]);
    mMessageBufferSize = maxMessageSize;
    mReportedBadHeader = false;
    return true;
}

bool MessageQueueImpl::attachRing(const char* queueName, Int32 queueSize) {
    void* memory = mSharedMemory.getMemoryPointer();
    const Int32 memorySize = mSharedMemory.getMemorySize();
    // The creator binds at once; any other process retries until the header is accepted, up to 200
    // times with 1 ms pauses, so for roughly 0.2 s.
    if (mSharedMemory.isNewCreated()) return mMessageQueue.attach(memory, memorySize, true);
    for (int step = 0; step < kHeaderWaitSteps; ++step) {
        if (mMessageQueue.attach(memory, memorySize, false)) return true;
        ::usleep(kHeaderWaitStepUs);
    }
    mLogger.error("queue %s does not hold a ring of %d bytes", queueName, queueSize);
    return false;
}

void MessageQueueImpl::shutdown() {
    // The ring works on the segment's memory, so it lets go before the segment does.
    mMessageQueue.detach();
    mSharedMemory.shutdown();
    mMessageBuffer.reset();
    mMessageBufferSize = 0;
}

void MessageQueueImpl::reportBadHeader() {
    if (mReportedBadHeader) return;
    mReportedBadHeader = true;
    mLogger.error("queue header does not describe a ring of %d bytes; queue stopped",
                  mMessageQueue.capacity());
}

bool MessageQueueImpl::pushMessage(const void* data, Int32 length) {
    if (!mMessageQueue.isAttached() || data == nullptr || length < 1 ||
        length > mMessageBufferSize) {
        return false;
    }
    if (!mMessageQueue.headerValid()) {
        reportBadHeader();
        return false;
    }
    // Widened to 64 bits so that adding the length field cannot overflow. A frame as large as the
    // ring could never fit beside the free byte: with a capacity of 1024, 1023 is the largest
    // frame let through.
    const Int64 frameSize = Int64(length) + MsgPacket::lengthFieldSize();
    if (frameSize >= mMessageQueue.capacity()) return false;
    // The ring keeps one byte free, so the frame fits when the free bytes exceed its size.
    if (!mMessageQueue.startPack(static_cast<Int32>(frameSize))) return false;
    mMessageQueue.packData(static_cast<const char*>(data), length);
    return mMessageQueue.stopPack() != 0;
}

void* MessageQueueImpl::pullMessage(Int32& length) {
    length = 0;
    if (!mMessageQueue.isAttached()) return nullptr;
    if (!mMessageQueue.headerValid()) {
        reportBadHeader();
        return nullptr;
    }
    // A sane header rearms the report, so a later corruption is logged again.
    mReportedBadHeader = false;
    char* buffer = mMessageBuffer.get();
    // Each pass consumes one frame, so the loop ends within the ring's contents.
    for (;;) {
        const Int64 total = mMessageQueue.havePacket(buffer, mMessageBufferSize);
        if (total == 0) return nullptr;
        const Int64 payload = total - MsgPacket::lengthFieldSize();
        if (payload < 1 || payload > mMessageBufferSize) {
            // The writer uses a larger message size than this end: the message cannot be
            // handed over, so it is dropped rather than read past the buffer.
            mLogger.error("dropped a message of %lld bytes (largest %d)",
                          static_cast<long long>(payload), mMessageBufferSize);
            // Consuming the refused frame lets the next pass reach the one behind it.
            if (!mMessageQueue.stopRead()) return nullptr;
            continue;
        }
        Int32 size = static_cast<Int32>(payload);
        char* data = mMessageQueue.readData(size, buffer);
        if (data == nullptr) {
            mMessageQueue.stopRead();
            return nullptr;
        }
        // Copied before stopRead, which gives the frame's space back to the writer; after that its
        // bytes may be overwritten.
        if (data != buffer) std::memcpy(buffer, data, static_cast<size_t>(size));
        if (!mMessageQueue.stopRead()) return nullptr;
        // Set only on success, so every null return leaves length at 0.
        length = size;
        return buffer;
    }
}

}  // namespace Engine
