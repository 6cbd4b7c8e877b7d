/*
 * Exercises a two-way channel built from two named shared-memory queues, one for each direction.
 * The side given at startup decides which queue is pushed to and which is pulled from, so two
 * peers must open the same id and name with opposite sides. The tests look at the channel from
 * outside through plain queues, then through a second channel object, and finally across a process
 * boundary.
 */
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "Engine/MessageQueue.h"
#include "Projects/Public/DualMessageQueue.h"
#include "support/ShmScratch.h"

namespace {

using Engine::Int32;

// Kept small so that a few hundred short messages go round the ring several times.
const Int32 kQueueSize = 512;
const Int32 kMaxMessage = 100;
const int kTimeoutMs = 20000;

class DualMessageQueueTest : public ShmScratch {
protected:
    template <typename Queue>
    static bool push(Queue& queue, const std::string& message) {
        return queue.pushMessage(message.data(), static_cast<Int32>(message.size()));
    }

    // The next message, waiting up to timeoutMs; "<none>" when none came.
    template <typename Queue>
    static std::string pull(Queue& queue, int timeoutMs = 0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The queue is tried before the clock is read, so a time-out of 0 still makes exactly one
        // attempt.
        for (;;) {
            Int32 length = 0;
            const void* data = queue.pullMessage(length);
            // The bytes are copied into a string at once, so the caller keeps nothing that points
            // into the queue. A null pointer is what marks an empty queue, not a length of 0.
            if (data != nullptr) return std::string(static_cast<const char*>(data), length);
            if (std::chrono::steady_clock::now() >= deadline) return "<none>";
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
};

TEST_F(DualMessageQueueTest, SidesPullAndPushOnCrossedQueueNames) {
    DualMessageQueue a;
    ASSERT_TRUE(a.startup(3, "Chat", kQueueSize, kMaxMessage, DualMessageQueue::T_A));
    EXPECT_EQ(access("data/shm/shm_Chat_3_In", F_OK), 0);
    EXPECT_EQ(access("data/shm/shm_Chat_3_Out", F_OK), 0);
    EXPECT_EQ(pull(a), "<none>");

    // Side A pushes to Chat_3_Out and pulls from Chat_3_In.
    ASSERT_TRUE(push(a, "from A"));
    // Plain queues opened under the two derived names act as the far end, which proves the
    // direction of each name without relying on side B being right.
    Engine::MessageQueue out;
    ASSERT_TRUE(out.startup("Chat_3_Out", kQueueSize, kMaxMessage));
    EXPECT_EQ(pull(out), "from A");
    Engine::MessageQueue in;
    ASSERT_TRUE(in.startup("Chat_3_In", kQueueSize, kMaxMessage));
    ASSERT_TRUE(push(in, "to A"));
    EXPECT_EQ(pull(a), "to A");

    DualMessageQueue b;
    ASSERT_TRUE(b.startup(3, "Chat", kQueueSize, kMaxMessage, DualMessageQueue::T_B));
    ASSERT_TRUE(push(a, "a->b"));
    ASSERT_TRUE(push(b, "b->a"));
    EXPECT_EQ(pull(b), "a->b");
    EXPECT_EQ(pull(a), "b->a");
    EXPECT_EQ(pull(a), "<none>");
    EXPECT_EQ(pull(b), "<none>");
}

TEST_F(DualMessageQueueTest, RefusesWhatItsQueuesRefuse) {
    DualMessageQueue channel;
    EXPECT_FALSE(channel.startup(1, nullptr, kQueueSize, kMaxMessage, DualMessageQueue::T_A));
    EXPECT_FALSE(channel.startup(1, "Bad/Name", kQueueSize, kMaxMessage, DualMessageQueue::T_A));
    EXPECT_FALSE(channel.startup(1, std::string(300, 'n').c_str(), kQueueSize, kMaxMessage,
                                 DualMessageQueue::T_A));
    // After three refused startups the object must still behave as an unopened channel: it takes
    // no message and yields none.
    EXPECT_FALSE(push(channel, "x"));
    EXPECT_EQ(pull(channel), "<none>");

    ASSERT_TRUE(channel.startup(1, "Sized", kQueueSize, kMaxMessage, DualMessageQueue::T_A));
    // 101 bytes against a limit of 100, so the message is refused whole.
    EXPECT_FALSE(push(channel, std::string(kMaxMessage + 1, 'x')));
    DualMessageQueue other;
    // The names already exist with a size of 512, and attaching with 1024 is refused. Both peers
    // must therefore agree on the sizes.
    EXPECT_FALSE(other.startup(1, "Sized", kQueueSize * 2, kMaxMessage, DualMessageQueue::T_B));
}

TEST_F(DualMessageQueueTest, TwoProcessesTalkBothWays) {
    // The parent makes the channel; the child attaches as the other side and answers every
    // request, so both directions cross the process boundary and wrap their rings.
    DualMessageQueue a;
    ASSERT_TRUE(a.startup(7, "Battle", kQueueSize, kMaxMessage, DualMessageQueue::T_A));
    // The lambda below has an empty capture list and can read this only because it is a const int
    // with a constant initialiser. The 300 requests carry 1990 bytes of text, nearly four times
    // the queue size.
    const int rounds = 300;
    // The child reports through its return value, since a failed expectation there would not reach
    // the parent's results. The codes tell the steps apart: 10 for attaching, 20 for a wrong or
    // late request, 30 for a refused answer.
    const pid_t child = runChild([] {
        DualMessageQueue b;
        if (!b.startup(7, "Battle", kQueueSize, kMaxMessage, DualMessageQueue::T_B)) return 10;
        for (int i = 0; i < rounds; ++i) {
            const std::string request = pull(b, kTimeoutMs);
            if (request != "ask " + std::to_string(i)) return 20;
            if (!push(b, "answer " + std::to_string(i))) return 30;
        }
        return 0;
    });
    ASSERT_GT(child, 0);
    // Each answer is awaited before the next request, so at most one message waits in each
    // direction and a full queue cannot cause a failure.
    for (int i = 0; i < rounds; ++i) {
        ASSERT_TRUE(push(a, "ask " + std::to_string(i)));
        ASSERT_EQ(pull(a, kTimeoutMs), "answer " + std::to_string(i));
    }
    EXPECT_EQ(waitChild(child, kTimeoutMs), 0);
}

}  // namespace
