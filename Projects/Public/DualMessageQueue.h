#pragma once

#include <memory>
#include <string>

#include "Engine/MessageQueue.h"
#include "Engine/Types.h"

// A two-way channel between two processes of one host, made of two shared-memory queues: what
// side T_A pushes, side T_B pulls, and the reverse. The queues are named "<name>_<id>_In" and
// "<name>_<id>_Out"; side T_A pulls from the first and pushes to the second, side T_B the other
// way round. Threads: one pushing and one pulling thread per side; startup and shutdown by the
// owner only.
class DualMessageQueue {
public:
    enum Type {
        T_A = 0,
        T_B = 1,
    };

    DualMessageQueue();
    ~DualMessageQueue();
    DualMessageQueue(const DualMessageQueue&) = delete;
    DualMessageQueue& operator=(const DualMessageQueue&) = delete;

    // Starts the queue to pull from, then the queue to push to; both ends use the same sizes.
    [[nodiscard]] bool startup(Engine::Int32 serverID, const char* queueName,
                               Engine::Int32 queueSize, Engine::Int32 maxMsgSize, Type type);
    [[nodiscard]] bool pushMessage(const void* data, Engine::Int32 length);
    // The oldest message from the other side and its length, or null when there is none.
    void* pullMessage(Engine::Int32& length);
    void shutdown();

    // Largest name a queue can have, terminator included.
    static constexpr int kQueueNameSize = 256;

private:
    // Set by startup
    Engine::Int32 mServerID = 0;
    std::string mQueueName;  // base name of the channel
    Engine::Int32 mQueueSize = 0;
    Engine::Int32 mMaxMsgSize = 0;
    Type mType = T_A;
    std::unique_ptr<Engine::MessageQueue> mMsgQueueIn;   // this side pulls from it
    std::unique_ptr<Engine::MessageQueue> mMsgQueueOut;  // this side pushes to it
};
