/*
 * Packs frames into a ring that lies behind a header in plain memory and reads them back. A frame
 * is a four-byte length, which counts itself, followed by the payload. Writing goes through
 * startPack, packData and stopPack; reading goes through havePacket, readData and stopRead, and
 * the fixture's writeFrame and readFrame wrap those two sequences. The remaining tests break the
 * sequence or the header on purpose, to tell a refused frame, which leaves the ring usable, from
 * an error, which sets a flag.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SharedPacket.h"

namespace {

using Engine::Int32;
using Engine::MsgPacket;

// A ring in ordinary memory, as a segment would hold it.
class SharedPacketTest : public ::testing::Test {
protected:
    // The division by 4 rounds down and the added element makes up for it, so the vector covers
    // header and ring for a capacity such as 13 that is no multiple of 4.
    void makeRing(Int32 capacity) {
        mMemory.assign(static_cast<size_t>(MsgPacket::baseStructSize() + capacity) / 4 + 1, 0);
        ASSERT_TRUE(mRing.attach(mMemory.data(), MsgPacket::baseStructSize() + capacity, true));
    }

    Int32* header() { return reinterpret_cast<Int32*>(mMemory.data()); }

    // Returns the whole frame's size, so "abcdefg" gives 7 + 4 = 11, and 0 when the ring refuses
    // the frame.
    unsigned int writeFrame(const std::string& payload) {
        if (!mRing.startPack(static_cast<Int32>(payload.size()) + 4)) return 0;
        mRing.packData(payload.data(), static_cast<Int32>(payload.size()));
        return mRing.stopPack();
    }

    // The next frame's payload, or "<none>".
    std::string readFrame() {
        char buffer[64];
        if (mRing.havePacket(buffer, sizeof(buffer)) == 0) return "<none>";
        Int32 size = 0;
        // A size of 0 asks for the whole payload and comes back as its length. An empty payload
        // still yields a pointer, which keeps "" apart from "<bad>".
        const char* data = mRing.readData(size, nullptr);
        std::string payload = data ? std::string(data, size) : "<bad>";
        EXPECT_TRUE(mRing.stopRead());
        return payload;
    }

    std::vector<Int32> mMemory;  // Int32 elements keep the header aligned
    MsgPacket mRing;
};

// Frames of 11 and 4 bytes make 15. A sixteenth byte would bring head and tail to the same
// position, which is how an empty ring looks.
TEST_F(SharedPacketTest, RingOfNBytesHoldsAtMostNMinusOneBytesOfFrames) {
    makeRing(16);
    EXPECT_EQ(writeFrame("abcdefg"), 11u);
    EXPECT_EQ(writeFrame("x"), 0u);  // would take the 16th byte
    EXPECT_EQ(writeFrame(""), 4u);
    EXPECT_EQ(mRing.usedSize(), 15);
    EXPECT_EQ(writeFrame(""), 0u);
    EXPECT_FALSE(mRing.errorFlag());  // a refused frame is not an error
    EXPECT_EQ(readFrame(), "abcdefg");
    EXPECT_EQ(readFrame(), "");
    EXPECT_EQ(readFrame(), "<none>");
}

TEST_F(SharedPacketTest, FramesReadBackAtEveryStartPosition) {
    // 9-byte frames in a 13-byte ring start at every position once in 13 rounds, so both the
    // length field and the payload wrap round the end in some round.
    makeRing(13);
    // Round r starts at 9 * r mod 13. Round 2 starts at 5, so its payload runs over positions 9 to
    // 12 and then 0; round 4 starts at 10, so its length field takes 10, 11, 12 and 0. Each frame
    // is read before the next is written, since two would need 18 bytes.
    for (int round = 0; round < 13; ++round) {
        SCOPED_TRACE(round);
        const std::string payload = std::string("p") + static_cast<char>('a' + round) + "xyz";
        ASSERT_EQ(writeFrame(payload), 9u);
        EXPECT_EQ(readFrame(), payload);
    }
}

TEST_F(SharedPacketTest, OverflowSetsTheStickyErrorFlagUntilClear) {
    makeRing(16);
    ASSERT_TRUE(mRing.startPack(4));
    mRing.packData("0123456789abcdef", 16);  // more than the ring holds
    EXPECT_TRUE(mRing.errorFlag());
    EXPECT_EQ(mRing.stopPack(), 0u);
    EXPECT_FALSE(mRing.startPack(0));

    testing::internal::CaptureStdout();
    char buffer[16];
    // With the flag set, havePacket reports no frame and prints one line; the capture keeps it out
    // of the test output and pins its text.
    EXPECT_EQ(mRing.havePacket(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fuck!\n");

    mRing.clear();
    EXPECT_FALSE(mRing.errorFlag());
    EXPECT_EQ(writeFrame("ok"), 6u);
    EXPECT_EQ(readFrame(), "ok");
}

TEST_F(SharedPacketTest, ReadingPastTheFrameSetsTheErrorFlag) {
    makeRing(32);
    ASSERT_EQ(writeFrame("abc"), 7u);
    char buffer[16];
    ASSERT_EQ(mRing.havePacket(buffer, sizeof(buffer)), 7u);
    // A size other than 0 asks for that many bytes; the frame has 7 - 4 = 3, so 4 is one too many.
    Int32 size = 4;
    EXPECT_EQ(mRing.readData(size, nullptr), nullptr);
    EXPECT_TRUE(mRing.errorFlag());
    EXPECT_FALSE(mRing.stopRead());
}

TEST_F(SharedPacketTest, FramesReachingTheLimitAreDropped) {
    // The ring has room for either frame, so the refusal comes from the frame limit: 2097151 bytes
    // pass and 2097152 do not, length field included.
    makeRing(3 * 1024 * 1024);
    const std::string largest(2097151 - 4, 'L');
    const std::string tooLarge(2097152 - 4, 'T');
    EXPECT_EQ(writeFrame(tooLarge), 0u);
    EXPECT_FALSE(mRing.errorFlag());
    EXPECT_EQ(mRing.usedSize(), 0);
    EXPECT_EQ(writeFrame(largest), 2097151u);
    // The buffer needs room for the payload alone, though the returned size counts the four length
    // bytes too.
    std::vector<char> buffer(largest.size());
    EXPECT_EQ(mRing.havePacket(buffer.data(), static_cast<Int32>(buffer.size())), 2097151u);
}

TEST_F(SharedPacketTest, PartialFramesAndBadHeadersAreNotRead) {
    makeRing(32);
    ASSERT_EQ(writeFrame("abcdef"), 10u);
    // A length field that promises more than was committed.
    reinterpret_cast<unsigned char*>(mMemory.data())[MsgPacket::baseStructSize()] = 11;
    char buffer[32];
    EXPECT_EQ(mRing.havePacket(buffer, sizeof(buffer)), 0u);
    // The frame is 4 + 6 = 10 bytes. Putting the true length back makes it readable again at the
    // end, as the failed look consumed nothing.
    reinterpret_cast<unsigned char*>(mMemory.data())[MsgPacket::baseStructSize()] = 10;

    struct Case {
        const char* what;
        int field;  // Int32 index in the header
        Int32 value;
    };
    // The ring has 32 bytes, so positions run from 0 to 31 and 32 is already outside.
    const Case cases[] = {
        {"size", 0, 33},
        {"head past the end", 1, 32},
        {"negative head", 1, -1},
        {"tail past the end", 2, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils one field and puts it back, so no case hides behind the one before it,
        // and the frame must still be there after the last.
        const Int32 saved = header()[c.field];
        header()[c.field] = c.value;
        EXPECT_FALSE(mRing.headerValid());
        EXPECT_EQ(mRing.havePacket(buffer, sizeof(buffer)), 0u);
        EXPECT_FALSE(mRing.startPack(1));
        header()[c.field] = saved;
    }
    EXPECT_EQ(readFrame(), "abcdef");

    MsgPacket other;
    // Attaching with false compares the given size with the 32 in the header, and being one byte
    // short is enough for a refusal.
    EXPECT_FALSE(other.attach(mMemory.data(), MsgPacket::baseStructSize() + 31, false));
    EXPECT_TRUE(other.attach(mMemory.data(), MsgPacket::baseStructSize() + 32, false));
}

}  // namespace
