/*
 * Tests a message queue kept in a named shared memory segment, first within one process and then
 * between two. Messages are stored in a ring as frames of a 4-byte length followed by the bytes,
 * so the tests count frame sizes to fill the ring exactly or to make frames wrap. Other tests
 * attach to the same segment again to check that messages outlast a queue object, or to damage the
 * header and see the queue refuse work. Message contents derive from a running number, so a reader
 * can tell loss, reordering and corruption without sharing any data with the writer.
 */
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Engine/MessageQueue.h"
#include "Engine/SharedMemory.h"
#include "SharedPacket.h"
#include "support/ShmScratch.h"

namespace {

using Engine::Int32;
using Engine::MessageQueue;

const Int32 kQueueSize = 256;
const Int32 kMaxMessage = 64;
const int kChildTimeoutMs = 20000;

// Message number i: a length of 1..kMaxMessage and bytes that depend on i.
std::string messageNumber(int i) {
    // Number 0 gives length 1, number 1 gives 8 and number 9 gives 64. As 7 and 64 share no
    // factor, any 64 consecutive numbers use each length once.
    std::string message(static_cast<size_t>(1 + (i * 7) % kMaxMessage), '\0');
    for (size_t k = 0; k < message.size(); ++k) message[k] = static_cast<char>(i * 31 + k);
    return message;
}

// Helpers for pushing and pulling whole strings. They are static, so code running in a child
// process can use them without the fixture object.
class MessageQueueTest : public ShmScratch {
protected:
    static bool push(MessageQueue& queue, const std::string& message) {
        return queue.pushMessage(message.data(), static_cast<Int32>(message.size()));
    }

    // The next message, or "<none>".
    static std::string pull(MessageQueue& queue) {
        // Starts at -1 so that the check below proves that an empty pull sets the length to 0.
        Int32 length = -1;
        const void* data = queue.pullMessage(length);
        if (data == nullptr) {
            EXPECT_EQ(length, 0);
            return "<none>";
        }
        return std::string(static_cast<const char*>(data), static_cast<size_t>(length));
    }

    // Pulls until a message arrives or timeoutMs pass.
    static std::string pullWaiting(MessageQueue& queue, int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::string message = pull(queue);
            if (message != "<none>" || std::chrono::steady_clock::now() > deadline) return message;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    // Pushes, waiting for room until timeoutMs pass.
    static bool pushWaiting(MessageQueue& queue, const std::string& message, int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // A push also fails for reasons other than a full ring, so a message that can never be
        // accepted shows up here as a timeout.
        while (!push(queue, message)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

    // Header word i of the queue's segment, through a second attachment of it.
    static void setHeaderWord(const char* name, Int32 queueSize, int index, Int32 value) {
        Engine::SharedMemory memory;
        // The size must be the one the queue itself uses, header plus ring. ASSERT_TRUE needs a
        // void function and leaves just this helper when it fails.
        ASSERT_TRUE(memory.startup(name, Engine::MsgPacket::baseStructSize() + queueSize));
        static_cast<Int32*>(memory.getMemoryPointer())[index] = value;
    }
};

TEST_F(MessageQueueTest, MessagesComeOutInOrderAndBadPushesAreRefused) {
    MessageQueue queue;
    ASSERT_TRUE(queue.startup("order", kQueueSize, kMaxMessage));
    EXPECT_EQ(pull(queue), "<none>");

    const std::string longest(kMaxMessage, 'L');
    const char byte = 'b';
    struct Refused {
        const char* what;
        const void* data;
        Int32 length;
    };
    const Refused refused[] = {
        {"empty", &byte, 0},
        {"negative", &byte, -1},
        {"longer than the largest message", std::string(kMaxMessage + 1, 'x').data(),
         kMaxMessage + 1},
        {"no data", nullptr, 4},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(queue.pushMessage(r.data, r.length));
    }

    // Frames of 68 bytes: three fit in 255 usable bytes, a fourth does not; a small one does.
    ASSERT_TRUE(push(queue, longest));
    ASSERT_TRUE(push(queue, "two"));
    ASSERT_TRUE(push(queue, longest));
    ASSERT_TRUE(push(queue, longest));
    EXPECT_FALSE(push(queue, longest));
    // Fills the ring to the last byte: 255 usable, less three frames of 68 and one of 7, leaves
    // 44, which is a 4-byte length and 40 bytes of text. After that even a single byte finds no
    // room.
    EXPECT_TRUE(push(queue, std::string(kQueueSize - 1 - 3 * 68 - 7 - 4, 's')));
    EXPECT_FALSE(push(queue, "x"));

    EXPECT_EQ(pull(queue), longest);
    EXPECT_EQ(pull(queue), "two");
    // The two pulls freed 68 + 7 = 75 bytes, enough for another frame of 68.
    EXPECT_TRUE(push(queue, longest));  // room again once the reader moved on
    EXPECT_EQ(pull(queue), longest);
    EXPECT_EQ(pull(queue), longest);
    EXPECT_EQ(pull(queue).size(), 40u);
    EXPECT_EQ(pull(queue), longest);
    EXPECT_EQ(pull(queue), "<none>");
}

TEST_F(MessageQueueTest, MessagesWrappingTheRingComeBackWhole) {
    MessageQueue queue;
    // Two of the largest frames take 2 * 68 = 136 of the 150 usable bytes, so no push below can
    // fail for lack of room.
    ASSERT_TRUE(queue.startup("wrap", 151, kMaxMessage));
    // Lengths 1..64, two in flight: frames start at almost every position of the 151-byte
    // ring, a dozen of them with the length field itself split by the end.
    for (int i = 0; i < 500; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(push(queue, messageNumber(i)));
        // Pulling at odd numbers empties the ring after each pair, while the positions keep moving
        // on round it.
        if (i % 2 == 1) {
            ASSERT_EQ(pull(queue), messageNumber(i - 1));
            ASSERT_EQ(pull(queue), messageNumber(i));
        }
    }
}

TEST_F(MessageQueueTest, RestartedQueueKeepsItsMessages) {
    {
        MessageQueue queue;
        ASSERT_TRUE(queue.startup("mq-keep", kQueueSize, kMaxMessage));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(push(queue, messageNumber(i)));
        EXPECT_EQ(pull(queue), messageNumber(0));
    }  // the destructor detaches; the segment stays

    MessageQueue other;
    // The existing segment was made for another ring size, so attaching must fail without harming
    // the waiting messages, and the same object must still be able to start with the right size.
    EXPECT_FALSE(other.startup("mq-keep", kQueueSize + 4, kMaxMessage));  // another size
    ASSERT_TRUE(other.startup("mq-keep", kQueueSize, kMaxMessage));
    EXPECT_EQ(pull(other), messageNumber(1));
    EXPECT_EQ(pull(other), messageNumber(2));
    EXPECT_EQ(pull(other), "<none>");
}

TEST_F(MessageQueueTest, MessageLongerThanThePullersBufferIsDropped) {
    MessageQueue writer;
    MessageQueue reader;
    ASSERT_TRUE(writer.startup("sizes", kQueueSize, kMaxMessage));
    // The largest message belongs to each queue object and not to the segment, so both can attach
    // although their limits differ.
    ASSERT_TRUE(reader.startup("sizes", kQueueSize, 8));
    ASSERT_TRUE(push(writer, std::string(9, 'x')));
    ASSERT_TRUE(push(writer, "fits"));
    // One pull has to step over the 9-byte message and go on to the next, rather than report an
    // empty queue.
    EXPECT_EQ(pull(reader), "fits");
    EXPECT_EQ(pull(reader), "<none>");
}

TEST_F(MessageQueueTest, CorruptHeaderStopsTheQueueWithoutTouchingMemory) {
    MessageQueue queue;
    ASSERT_TRUE(queue.startup("corrupt", kQueueSize, kMaxMessage));
    ASSERT_TRUE(push(queue, "before"));

    struct Case {
        const char* what;
        int index;  // Int32 word of the header
        Int32 value;
    };
    // Words 0, 1 and 2 of the header are the ring size, the head and the tail. Valid positions are
    // 0..255, so 256 is the first one past the ring.
    const Case cases[] = {
        {"size", 0, 1 << 20},
        {"head past the ring", 1, kQueueSize},
        {"negative tail", 2, -100},
        {"tail far past the ring", 2, 1 << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Int32 saved = 0;
        {
            Engine::SharedMemory memory;
            ASSERT_TRUE(
                memory.startup("corrupt", Engine::MsgPacket::baseStructSize() + kQueueSize));
            // Keeps the good value so it can be put back after the case; the next case then starts
            // from an intact header.
            saved = static_cast<Int32*>(memory.getMemoryPointer())[c.index];
        }
        setHeaderWord("corrupt", kQueueSize, c.index, c.value);
        EXPECT_FALSE(push(queue, "during"));
        EXPECT_EQ(pull(queue), "<none>");
        setHeaderWord("corrupt", kQueueSize, c.index, saved);
    }
    // The first message is still there and comes out first, so none of the refused pushes and
    // pulls moved a position or wrote over it.
    EXPECT_EQ(pull(queue), "before");
}

TEST_F(MessageQueueTest, RefusesBadSizes) {
    MessageQueue queue;
    EXPECT_FALSE(queue.startup("bad", 0, kMaxMessage));
    EXPECT_FALSE(queue.startup("bad", kQueueSize, 0));
    // This size is 15 below the largest Int32, so adding the header size comes close to
    // overflowing or does so.
    EXPECT_FALSE(queue.startup("bad", 0x7FFFFFF0, kMaxMessage));
    EXPECT_FALSE(queue.startup("a/b", kQueueSize, kMaxMessage));
    // After failed startups the object must act as a queue that was never started: it takes
    // nothing and gives nothing.
    EXPECT_FALSE(push(queue, "x"));
    EXPECT_EQ(pull(queue), "<none>");
}

TEST_F(MessageQueueTest, SecondProcessPullsWhatTheFirstPushedInOrder) {
    MessageQueue queue;
    ASSERT_TRUE(queue.startup("across", kQueueSize, kMaxMessage));
    // Pushed before the child exists, so the child must find messages that were waiting when it
    // attached.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(push(queue, messageNumber(i)));

    // The child reports through its exit code: 10 when it cannot attach, 20 for a wrong or late
    // message, 30 for a message too many.
    const pid_t child = runChild([] {
        MessageQueue attached;
        if (!attached.startup("across", kQueueSize, kMaxMessage)) return 10;
        // The three waiting messages, then many more that wrap the small ring again and again.
        for (int i = 0; i < 2000; ++i) {
            if (pullWaiting(attached, kChildTimeoutMs) != messageNumber(i)) return 20;
        }
        // Message 1999 is the last one pushed, so once it has been pulled the queue must be empty,
        // whatever the timing between the processes.
        return pull(attached) == "<none>" ? 0 : 30;
    });
    ASSERT_GT(child, 0);
    for (int i = 3; i < 2000; ++i) {
        ASSERT_TRUE(pushWaiting(queue, messageNumber(i), kChildTimeoutMs)) << i;
    }
    EXPECT_EQ(waitChild(child, kChildTimeoutMs), 0);
}

TEST_F(MessageQueueTest, FirstProcessPullsWhatAnAttachedProcessPushes) {
    MessageQueue queue;
    ASSERT_TRUE(queue.startup("back", kQueueSize, kMaxMessage));
    // The opposite direction: the process that created the segment reads and the attached one
    // writes. A thousand messages far exceed the 256-byte ring, so the writer has to wait for the
    // reader.
    const pid_t child = runChild([] {
        MessageQueue attached;
        if (!attached.startup("back", kQueueSize, kMaxMessage)) return 10;
        for (int i = 0; i < 1000; ++i) {
            if (!pushWaiting(attached, messageNumber(i), kChildTimeoutMs)) return 20;
        }
        return 0;
    });
    ASSERT_GT(child, 0);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(pullWaiting(queue, kChildTimeoutMs), messageNumber(i)) << i;
    }
    EXPECT_EQ(waitChild(child, kChildTimeoutMs), 0);
}

}  // namespace
