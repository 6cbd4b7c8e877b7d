#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Engine/ScopedLock.h"
#include "Engine/Types.h"
#include "Packet.h"

namespace {

using Engine::Int32;
using Engine::UInt8;
using NetRing = Engine::Packet<unsigned short, 65535>;

// A net ring whose positions and bytes the tests can see, and which can take raw bytes at its
// tail the way a socket reader fills a receive ring.
class Ring : public NetRing {
public:
    Ring(int size, bool expand, bool lock = true) : NetRing(size, expand, lock) {}

    Int32 head() const { return mHead; }
    Int32 tail() const { return mTail; }
    UInt8 byteAt(Int32 pos) const { return static_cast<UInt8>(mData[pos]); }

    // Takes every committed byte without frames, under the ring's lock as a thread that reads
    // raw while another packs must (growth may move the bytes otherwise).
    void takeRaw(std::string& out) {
        Engine::ScopedLock lock(mutex());
        const Int32 n = usedSize();
        const size_t old = out.size();
        out.resize(old + static_cast<size_t>(n));
        copyOut(mHead, &out[old], n);
        mHead = advance(mHead, n);
    }

    void appendRaw(const std::string& bytes) {
        copyIn(mTail, bytes.data(), static_cast<Int32>(bytes.size()));
        mTail = advance(mTail, static_cast<Int32>(bytes.size()));
    }
};

std::string payloadOf(size_t size, int seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((seed * 31 + i * 7) & 0xFF);
    return s;
}

// Packs one frame with the given payload; returns stopPack's result.
template <typename R>
unsigned long writeFrame(R& ring, const std::string& payload) {
    if (!ring.startPack(0)) return 0;
    ring.packData(payload.data(), static_cast<int>(payload.size()));
    return ring.stopPack();
}

// Reads the next frame's payload; false when none is there or the read fails.
template <typename R>
bool readFrame(R& ring, std::string& payload, char* buffer) {
    if (ring.havePacket(buffer) == 0) return false;
    Int32 n = 0;
    const char* data = ring.readData(n);
    if (data == nullptr) {
        ring.stopRead();
        return false;
    }
    payload.assign(data, static_cast<size_t>(n));
    return ring.stopRead();
}

// Moves an empty ring's head and tail to `pos` by committing and consuming filler frames.
void moveTo(Ring& ring, Int32 pos, char* buffer) {
    std::string ignored;
    while (ring.head() != pos) {
        Int32 step = (pos - ring.head() + ring.size()) % ring.size();
        if (step < NetRing::kLengthWidth) step += ring.size() / 2;
        if (step >= ring.size()) step = ring.size() / 2;
        ASSERT_GT(writeFrame(ring, std::string(step - NetRing::kLengthWidth, 'f')), 0u);
        ASSERT_TRUE(readFrame(ring, ignored, buffer));
    }
}

TEST(Packet, FrameIsLittleEndianTotalLengthThenPayload) {
    Ring ring(512, false);
    EXPECT_EQ(writeFrame(ring, ""), 2u);
    EXPECT_EQ(writeFrame(ring, std::string(300 - 2, 'x')), 300u);
    // Empty payload: the two bytes 2, 0. Then 300 = 0x012C.
    EXPECT_EQ(ring.byteAt(0), 2);
    EXPECT_EQ(ring.byteAt(1), 0);
    EXPECT_EQ(ring.byteAt(2), 0x2C);
    EXPECT_EQ(ring.byteAt(3), 0x01);
    EXPECT_EQ(ring.usedSize(), 302);

    char buffer[512];
    ASSERT_EQ(ring.havePacket(buffer), 2u);
    Int32 n = 0;
    EXPECT_NE(ring.readData(n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(ring.stopRead());
    std::string payload;
    ASSERT_TRUE(readFrame(ring, payload, buffer));
    EXPECT_EQ(payload, std::string(298, 'x'));
    EXPECT_EQ(ring.usedSize(), 0);
}

// Every start position of a 16-byte ring with every payload that fits: the frame wraps in its
// payload, between length field and payload, or inside the length field itself.
TEST(Packet, FramesReadBackIdenticallyFromEveryRingPosition) {
    const Int32 kRingSize = 16;
    char buffer[kRingSize];
    for (Int32 start = 0; start < kRingSize; ++start) {
        for (size_t payloadSize = 0; payloadSize <= kRingSize - 1 - 2; ++payloadSize) {
            SCOPED_TRACE("start " + std::to_string(start) + " payload " +
                         std::to_string(payloadSize));
            Ring ring(kRingSize, false);
            moveTo(ring, start, buffer);
            const std::string sent = payloadOf(payloadSize, start);
            ASSERT_EQ(writeFrame(ring, sent), payloadSize + 2);
            EXPECT_FALSE(ring.hasError());
            ASSERT_EQ(ring.havePacket(buffer), payloadSize + 2);
            Int32 n = 0;
            const char* data = ring.readData(n);
            ASSERT_NE(data, nullptr);
            ASSERT_EQ(static_cast<size_t>(n), payloadSize);
            EXPECT_EQ(std::string(data, n), sent);
            // Zero-copy unless the payload passes the end of the ring.
            const bool payloadWraps = (start + 2) % kRingSize + payloadSize > kRingSize;
            EXPECT_EQ(data == buffer, payloadWraps);
            EXPECT_TRUE(ring.stopRead());
            EXPECT_EQ(ring.usedSize(), 0);
            EXPECT_EQ(ring.head(), static_cast<Int32>((start + payloadSize + 2) % kRingSize));
        }
    }
}

TEST(Packet, ReadsInPiecesAcrossTheEndOfTheRing) {
    Ring ring(16, false);
    char buffer[16];
    char pieceBuffer[16];
    moveTo(ring, 10, buffer);
    ASSERT_EQ(writeFrame(ring, "abcdefghij"), 12u);  // payload at 12..15 and 0..5
    ASSERT_EQ(ring.havePacket(buffer), 12u);
    Int32 n = 3;
    const char* first = ring.readData(n);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first, 3), "abc");
    n = 4;  // "defg" passes the end: copied into the buffer given here
    const char* second = ring.readData(n, pieceBuffer);
    EXPECT_EQ(second, pieceBuffer);
    EXPECT_EQ(std::string(second, 4), "defg");
    n = 0;
    const char* rest = ring.readData(n);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(rest, 3), "hij");
    EXPECT_TRUE(ring.stopRead());
}

TEST(Packet, FixedRingHoldsOneByteLessThanItsSize) {
    Ring ring(16, false);
    EXPECT_EQ(writeFrame(ring, std::string(13, 'a')), 15u);  // 15 of 16 bytes
    EXPECT_FALSE(ring.startPack(2));                         // one byte free: not more than asked
    EXPECT_FALSE(ring.hasError());

    Ring other(16, false);
    ASSERT_TRUE(other.startPack(0));
    other.packData(std::string(14, 'b').data(), 14);  // would fill the last byte
    EXPECT_TRUE(other.hasError());
    EXPECT_EQ(other.stopPack(), 0u);
    EXPECT_EQ(other.usedSize(), 0);
}

TEST(Packet, FixedRingRefusesStartPackWithoutMoreThanMinSizeFree) {
    Ring ring(16, false);
    ASSERT_EQ(writeFrame(ring, std::string(4, 'a')), 6u);  // 10 free
    EXPECT_FALSE(ring.startPack(10));
    ASSERT_TRUE(ring.startPack(9));
    EXPECT_EQ(ring.stopPack(), 2u);
}

TEST(Packet, GrowableRingDoublesInsteadOfFillingTheLastByte) {
    Ring ring(16, true);
    EXPECT_EQ(writeFrame(ring, std::string(13, 'a')), 15u);
    EXPECT_EQ(ring.size(), 16);
    EXPECT_EQ(writeFrame(ring, ""), 2u);
    EXPECT_EQ(ring.size(), 32);
    EXPECT_FALSE(ring.hasError());
}

TEST(Packet, NetFrameLimitIs65534Bytes) {
    Ring ring(1024, true);
    char* buffer = new char[65536];
    ASSERT_EQ(writeFrame(ring, "before"), 8u);
    EXPECT_EQ(writeFrame(ring, payloadOf(65532, 1)), 65534u);
    EXPECT_EQ(writeFrame(ring, payloadOf(65533, 2)), 0u);  // dropped, not an error
    EXPECT_FALSE(ring.hasError());
    EXPECT_EQ(ring.usedSize(), 8 + 65534);
    EXPECT_EQ(writeFrame(ring, "after"), 7u);

    std::string payload;
    ASSERT_TRUE(readFrame(ring, payload, buffer));
    EXPECT_EQ(payload, "before");
    ASSERT_TRUE(readFrame(ring, payload, buffer));
    EXPECT_EQ(payload, payloadOf(65532, 1));
    ASSERT_TRUE(readFrame(ring, payload, buffer));
    EXPECT_EQ(payload, "after");
    EXPECT_FALSE(readFrame(ring, payload, buffer));
    delete[] buffer;
}

TEST(Packet, GrowthKeepsPendingFramesInOrder) {
    Ring ring(32, true);
    char buffer[4096];
    moveTo(ring, 25, buffer);
    // Pending frames that wrap round the end, then one frame that forces several doublings
    // while the head sits in the middle of the ring.
    std::vector<std::string> sent = {payloadOf(3, 1), payloadOf(5, 2), payloadOf(7, 3)};
    for (const auto& s : sent) ASSERT_GT(writeFrame(ring, s), 0u);
    ASSERT_LT(ring.tail(), ring.head());
    ASSERT_TRUE(ring.startPack(0));
    const std::string big = payloadOf(1000, 4);
    for (size_t i = 0; i < big.size(); i += 100) ring.packData(big.data() + i, 100);
    ASSERT_EQ(ring.stopPack(), 1002u);
    sent.push_back(big);
    EXPECT_EQ(ring.size(), 1024);  // 32 doubled until 15 pending + 1002 + 1 fit
    EXPECT_EQ(ring.head(), 0);

    for (const auto& s : sent) {
        std::string payload;
        ASSERT_TRUE(readFrame(ring, payload, buffer));
        EXPECT_EQ(payload, s);
    }
    EXPECT_EQ(ring.usedSize(), 0);
}

TEST(Packet, StartPackGrowsToTheRequestedRoom) {
    Ring ring(16, true);
    ASSERT_TRUE(ring.startPack(100));
    EXPECT_GT(ring.size() - ring.usedSize(), 100);
    EXPECT_EQ(ring.stopPack(), 2u);
}

TEST(Packet, IncompleteFramesStayUntilTheyArriveWhole) {
    Ring ring(64, false);
    char buffer[64];
    ring.appendRaw(std::string("\x0a", 1));  // one byte of the length field
    EXPECT_EQ(ring.havePacket(buffer), 0u);
    ring.appendRaw(
        std::string("\x00"
                    "abc",
                    4));  // length 10, 3 of 8 payload bytes
    EXPECT_EQ(ring.havePacket(buffer), 0u);
    EXPECT_EQ(ring.usedSize(), 5);
    ring.appendRaw("defgh");
    ASSERT_EQ(ring.havePacket(buffer), 10u);
    Int32 n = 0;
    const char* data = ring.readData(n);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, n), "abcdefgh");
    EXPECT_TRUE(ring.stopRead());
    // A length field below its own width never forms a frame.
    for (const char* bad : {"\x00\x00", "\x01\x00"}) {
        Ring other(64, false);
        other.appendRaw(std::string(bad, 2));
        EXPECT_EQ(other.havePacket(buffer), 0u);
        EXPECT_EQ(other.usedSize(), 2);
    }
}

TEST(Packet, OverlongReadSetsTheErrorUntilClear) {
    Ring ring(64, true);
    char buffer[64];
    ASSERT_EQ(writeFrame(ring, "abcd"), 6u);
    ASSERT_EQ(ring.havePacket(buffer), 6u);
    Int32 n = 5;
    EXPECT_EQ(ring.readData(n), nullptr);
    EXPECT_TRUE(ring.hasError());
    EXPECT_FALSE(ring.stopRead());

    testing::internal::CaptureStdout();
    EXPECT_EQ(ring.havePacket(buffer), 0u);
    EXPECT_EQ(ring.havePacket(buffer), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fuck!\nFuck!\n");
    EXPECT_FALSE(ring.startPack(0));

    ring.clear();
    EXPECT_FALSE(ring.hasError());
    EXPECT_EQ(ring.usedSize(), 0);
    ASSERT_EQ(writeFrame(ring, "ok"), 4u);
    std::string payload;
    ASSERT_TRUE(readFrame(ring, payload, buffer));
    EXPECT_EQ(payload, "ok");
}

TEST(Packet, WrappingPieceWithoutABufferFailsInsteadOfCopyingToNull) {
    Ring ring(16, false);
    char buffer[16];
    moveTo(ring, 12, buffer);
    ASSERT_EQ(writeFrame(ring, "abcdefgh"), 10u);
    ASSERT_EQ(ring.havePacket(nullptr), 10u);
    Int32 n = 0;
    EXPECT_EQ(ring.readData(n), nullptr);
    EXPECT_TRUE(ring.hasError());
    EXPECT_FALSE(ring.stopRead());
}

TEST(Packet, ClearReleasesTheCallersOpenFrame) {
    Ring ring(64, true);
    ASSERT_TRUE(ring.startPack(0));
    ring.packData("abc", 3);
    ring.clear();  // abandons the frame and unlocks
    EXPECT_EQ(ring.stopPack(), 0u);
    EXPECT_EQ(writeFrame(ring, "x"), 3u);
    EXPECT_EQ(ring.usedSize(), 3);
}

TEST(Packet, OperationsWithoutAnOpenFrameDoNothing) {
    Ring ring(16, false);
    ring.packData("abc", 3);
    EXPECT_EQ(ring.stopPack(), 0u);
    Int32 n = 0;
    EXPECT_EQ(ring.readData(n), nullptr);
    EXPECT_FALSE(ring.stopRead());
    EXPECT_FALSE(ring.hasError());
    EXPECT_EQ(ring.usedSize(), 0);
    EXPECT_EQ(writeFrame(ring, "ok"), 4u);  // the lock was never left held
}

// A rewinding ring whose frames are taken as they come writes each one at its start; with a
// frame still pending it goes on from the tail, and a ring without the lock never rewinds.
TEST(Packet, EmptyRewindingRingPacksAtItsStart) {
    std::vector<char> buffer(256);
    std::string payload;
    Ring ring(256, false);
    ring.setRewindWhenEmpty(true);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(writeFrame(ring, payloadOf(40, i)), 42u);
        EXPECT_EQ(0, ring.head());
        EXPECT_EQ(42, ring.tail());
        ASSERT_TRUE(readFrame(ring, payload, buffer.data()));
        EXPECT_EQ(payloadOf(40, i), payload);
    }
    ASSERT_EQ(writeFrame(ring, "one"), 5u);
    ASSERT_EQ(writeFrame(ring, "two"), 5u);
    ASSERT_TRUE(readFrame(ring, payload, buffer.data()));
    ASSERT_EQ(writeFrame(ring, "three"), 7u);  // "two" pending: no rewind
    EXPECT_EQ(5, ring.head());
    EXPECT_EQ(17, ring.tail());
    ASSERT_TRUE(readFrame(ring, payload, buffer.data()));
    EXPECT_EQ("two", payload);
    ASSERT_TRUE(readFrame(ring, payload, buffer.data()));
    EXPECT_EQ("three", payload);

    Ring unlocked(256, false, false);
    unlocked.setRewindWhenEmpty(true);
    ASSERT_EQ(writeFrame(unlocked, "abc"), 5u);
    ASSERT_TRUE(readFrame(unlocked, payload, buffer.data()));
    ASSERT_EQ(writeFrame(unlocked, "abc"), 5u);
    EXPECT_EQ(5, unlocked.head());
    EXPECT_EQ(10, unlocked.tail());
}

// One writer thread and one reader thread on one ring: every frame arrives once, whole and in
// order. Frames carry their sequence number and a payload derived from it; both sides sum a
// checksum. Bounded by a frame count and a deadline.
struct ThreadCase {
    const char* name;
    int size;
    bool expand;
    bool rewind;
};

class PacketThreads : public testing::TestWithParam<ThreadCase> {};

TEST_P(PacketThreads, ProducerAndConsumerAgreeOnEveryFrame) {
    const ThreadCase& c = GetParam();
    const int kFrames = 20000;
    const size_t kMaxPayload = 40;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    NetRing ring(c.size, c.expand, true);
    ring.setRewindWhenEmpty(c.rewind);
    std::atomic<bool> timedOut{false};
    unsigned long long sentSum = 0;

    std::thread producer([&] {
        for (int i = 0; i < kFrames && !timedOut; ++i) {
            const std::string payload = payloadOf(4 + static_cast<size_t>(i) % kMaxPayload, i);
            while (!ring.startPack(static_cast<int>(payload.size() + sizeof(i) + 2))) {
                if (std::chrono::steady_clock::now() > deadline) {
                    timedOut = true;
                    return;
                }
                std::this_thread::yield();
            }
            ring.packData(reinterpret_cast<const char*>(&i), sizeof(i));
            ring.packData(payload.data(), static_cast<int>(payload.size()));
            if (ring.stopPack() == 0) {
                timedOut = true;
                return;
            }
            for (char ch : payload) sentSum += static_cast<UInt8>(ch);
        }
    });

    unsigned long long receivedSum = 0;
    int received = 0;
    bool inOrder = true;
    std::vector<char> buffer(c.expand ? 1 << 16 : c.size);
    while (received < kFrames && !timedOut) {
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            break;
        }
        if (ring.havePacket(buffer.data()) == 0) {
            std::this_thread::yield();
            continue;
        }
        int seq = -1;
        Int32 n = sizeof(seq);
        const char* p = ring.readData(n);
        if (p != nullptr) std::memcpy(&seq, p, sizeof(seq));
        n = 0;
        const char* data = ring.readData(n);
        if (seq != received || data == nullptr ||
            std::string(data, n) != payloadOf(4 + static_cast<size_t>(seq) % kMaxPayload, seq)) {
            inOrder = false;
        }
        for (Int32 k = 0; data != nullptr && k < n; ++k) receivedSum += static_cast<UInt8>(data[k]);
        ring.stopRead();
        ++received;
    }
    producer.join();
    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(received, kFrames);
    EXPECT_EQ(receivedSum, sentSum);
    EXPECT_FALSE(ring.hasError());
    EXPECT_EQ(ring.usedSize(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rings, PacketThreads,
                         testing::Values(ThreadCase{"Fixed", 97, false, false},
                                         ThreadCase{"Growable", 16, true, false},
                                         ThreadCase{"FixedRewinding", 97, false, true},
                                         ThreadCase{"GrowableRewinding", 16, true, true}),
                         [](const testing::TestParamInfo<ThreadCase>& param) {
                             return std::string(param.param.name);
                         });

// A raw reader that holds the ring's lock sees whole, unmoved bytes while the writer's frames
// keep growing the ring.
TEST(Packet, RawReaderUnderTheLockSurvivesGrowth) {
    const int kFrames = 3000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Ring ring(16, true);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < kFrames; ++i) {
            EXPECT_GT(writeFrame(ring, payloadOf(static_cast<size_t>(i) % 700, i)), 0u);
        }
        done = true;
    });
    std::string stream;
    while (std::chrono::steady_clock::now() < deadline) {
        const bool finished = done;
        ring.takeRaw(stream);
        if (finished) break;
        std::this_thread::yield();
    }
    producer.join();
    ring.takeRaw(stream);

    size_t pos = 0;
    int frames = 0;
    while (pos + 2 <= stream.size() && frames < kFrames) {
        const size_t length = static_cast<UInt8>(stream[pos]) |
                              (static_cast<size_t>(static_cast<UInt8>(stream[pos + 1])) << 8);
        ASSERT_GE(length, 2u);
        ASSERT_LE(pos + length, stream.size());
        ASSERT_EQ(stream.substr(pos + 2, length - 2),
                  payloadOf(static_cast<size_t>(frames) % 700, frames))
            << "frame " << frames;
        pos += length;
        ++frames;
    }
    EXPECT_EQ(frames, kFrames);
    EXPECT_EQ(pos, stream.size());
}

}  // namespace
