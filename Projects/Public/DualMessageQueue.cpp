/*
 * Joins two one-way message queues into one two-way channel. startup() derives both queue names
 * from the channel name and id and swaps their roles by side, so each side's push queue is the
 * other side's pull queue. After that, pushMessage() and pullMessage() pass straight through to
 * the queue chosen for them, and so need a startup() that returned true.
 */
#include "Projects/Public/DualMessageQueue.h"

#include <cstdio>

#include "Engine/ConsoleLogger.h"

namespace {

// Builds "<name>_<id><suffix>"; false when it does not fit in a queue name.
bool makeQueueName(char (&target)[DualMessageQueue::kQueueNameSize], const char* name,
                   Engine::Int32 serverID, const char* suffix) {
    const int written = std::snprintf(target, sizeof(target), "%s_%d%s", name, serverID, suffix);
    // snprintf returns the length the full text needs, even when it cuts it: 255 characters still
    // fit with the terminator, 256 are refused.
    return written > 0 && written < static_cast<int>(sizeof(target));
}

}  // namespace

DualMessageQueue::DualMessageQueue()
    : mMsgQueueIn(new Engine::MessageQueue()), mMsgQueueOut(new Engine::MessageQueue()) {}

DualMessageQueue::~DualMessageQueue() { shutdown(); }

bool DualMessageQueue::startup(Engine::Int32 serverID, const char* queueName,
                               Engine::Int32 queueSize, Engine::Int32 maxMsgSize, Type type) {
    Engine::ConsoleLogger logger("DualMessageQueue");
    if (queueName == nullptr || (type != T_A && type != T_B)) {
        logger.error("refused a channel without name or with side %d", static_cast<int>(type));
        return false;
    }
    mServerID = serverID;
    mQueueName = queueName;
    mQueueSize = queueSize;
    mMaxMsgSize = maxMsgSize;
    mType = type;

    char inName[kQueueNameSize];
    char outName[kQueueNameSize];
    if (!makeQueueName(inName, queueName, serverID, "_In") ||
        !makeQueueName(outName, queueName, serverID, "_Out")) {
        logger.error("channel name too long");
        return false;
    }
    // With name "game" and id 3, side T_A pulls from "game_3_In" and side T_B pushes to it. Two
    // ends given the same type would both pull from one queue and never meet.
    const char* pullName = type == T_A ? inName : outName;
    const char* pushName = type == T_A ? outName : inName;
    if (!mMsgQueueIn->startup(pullName, queueSize, maxMsgSize)) return false;
    return mMsgQueueOut->startup(pushName, queueSize, maxMsgSize);
}

bool DualMessageQueue::pushMessage(const void* data, Engine::Int32 length) {
    return mMsgQueueOut->pushMessage(data, length);
}

void* DualMessageQueue::pullMessage(Engine::Int32& length) {
    return mMsgQueueIn->pullMessage(length);
}

void DualMessageQueue::shutdown() {
    mMsgQueueIn->shutdown();
    mMsgQueueOut->shutdown();
}
