/*
 * Checks the byte layout, ring handling and error rules of DBPacket, the stream that carries
 * database messages. A frame is written between startPack() and stopPack(), opened with
 * havePacket(), read in the order it was packed and released with stopRead(). Packing or reading
 * past a limit sets an error flag, which makes the closing call report failure. The Stream
 * subclass opens the ring's bytes to the tests, and small helpers place a frame at a chosen offset
 * or build one from raw bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Database/DBPacket.h"
#include "Engine/Types.h"

namespace {

using Engine::Int32;
using Engine::Int64;
using Engine::UInt32;
using Engine::UInt64;
using Engine::UInt8;
using Engine::DB::DBPacket;
using Engine::DB::DBSystemCallback;

// Never called; the tests only need its address as a callback value to pack and compare.
void sampleCallback(bool, unsigned long, int, DBPacket&) {}

// A result stream whose bytes the tests can see.
class Stream : public DBPacket {
public:
    explicit Stream(int size, bool expand = true) : DBPacket(size, expand, true) {}
    // Counts from the ring's head and wraps at its end, so position 0 is the first byte of the
    // oldest frame still held.
    UInt8 byteAt(Int32 pos) const { return static_cast<UInt8>(mData[(pos + mHead) % mSize]); }
};

// Commits and consumes one filler frame so that the next frame starts `shift` bytes later.
void shiftBy(Stream& stream, Int32 shift) {
    if (shift == 0) return;
    ASSERT_TRUE(stream.startPack(0));
    // The length prefix is part of the frame, so the payload is shorter by its width: a shift of
    // 10 packs 6 bytes after the 4-byte prefix. The content doesn't matter, hence the null source.
    stream.packData(nullptr, shift - DBPacket::kLengthWidth);
    ASSERT_GT(stream.stopPack(), 0u);
    // Opening and releasing the filler is what moves the head on; a frame left unread would stay
    // in front of the next one.
    ASSERT_GT(stream.havePacket(nullptr), 0u);
    ASSERT_TRUE(stream.stopRead());
}

TEST(DBPacket, TypedValuesRoundTripFromEveryRingPosition) {
    const Int32 kRingSize = 96;
    // The explicit size keeps the zero bytes; built from the literal alone, the string would end
    // before its first byte.
    const std::string blob("\x00\x01\xff\x00z", 5);
    // Every start position, so that each value in turn straddles the end of the ring.
    for (Int32 shift = 0; shift < kRingSize - 8; shift += 1) {
        // Even an empty frame takes up its length prefix, so shifts of 1 to 3 bytes can't be made.
        if (shift > 0 && shift < DBPacket::kLengthWidth) continue;
        SCOPED_TRACE("shift " + std::to_string(shift));
        Stream stream(kRingSize, false);
        shiftBy(stream, shift);
        ASSERT_TRUE(stream.startPack(0));
        // The values sit at the edges of their types: 4000000000 is beyond Int32, and the minimum
        // and maximum would reveal a lost sign or a cut upper half.
        stream << Int32(-123456789) << std::numeric_limits<Int32>::min() << UInt32(4000000000u)
               << 3.25f << Int64(-9000000000123LL) << std::numeric_limits<UInt64>::max()
               << static_cast<DBSystemCallback>(&sampleCallback) << "hello";
        stream.packBlob(blob.data(), static_cast<unsigned int>(blob.size()));
        stream.packString("");
        ASSERT_FALSE(stream.hasError());
        ASSERT_GT(stream.stopPack(), 0u);

        char buffer[kRingSize];
        ASSERT_GT(stream.havePacket(buffer), 0u);
        Int32 i1 = 0, i2 = 0;
        UInt32 u = 0;
        float f = 0;
        Int64 l = 0;
        UInt64 ul = 0;
        DBSystemCallback cb = nullptr;
        // The frame holds no type tags, so the reads must repeat the order and types of the writes
        // exactly.
        stream >> i1 >> i2 >> u >> f >> l >> ul >> cb;
        EXPECT_EQ(i1, -123456789);
        EXPECT_EQ(i2, std::numeric_limits<Int32>::min());
        EXPECT_EQ(u, 4000000000u);
        EXPECT_EQ(f, 3.25f);
        EXPECT_EQ(l, -9000000000123LL);
        EXPECT_EQ(ul, std::numeric_limits<UInt64>::max());
        EXPECT_EQ(cb, &sampleCallback);
        Int32 length = -1;
        const char* text = stream.readString(&length);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "hello");
        EXPECT_EQ(length, 6);  // the NUL is counted
        const char* bytes = stream.readBlob(&length);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(bytes, length), blob);
        text = stream.readString(&length);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(length, 1);
        // Nothing left over means that the reads took exactly as many bytes as the writes put in.
        EXPECT_EQ(stream.remainSize(), 0);
        EXPECT_FALSE(stream.hasError());
        EXPECT_TRUE(stream.stopRead());
    }
}

TEST(DBPacket, ValuesAreLittleEndianInTheirOwnWidth) {
    Stream stream(128);
    ASSERT_TRUE(stream.startPack(0));
    stream << Int32(0x01020304) << Int64(0x0102030405060708LL) << 1.0f << "";
    stream.packBlob("ab", 2);
    // The total includes the prefix: 4 + 4 (Int32) + 8 (Int64) + 4 (float) + 5 (text) + 6 (blob) =
    // 31.
    const unsigned int total = stream.stopPack();
    const std::vector<UInt8> expected = {
        31,   0,    0,    0,                    // frame length
        4,    3,    2,    1,                    // Int32
        8,    7,    6,    5,    4,   3,  2, 1,  // Int64
        0x00, 0x00, 0x80, 0x3f,                 // 1.0f
        1,    0,    0,    0,    0,              // empty text: n = 1 and the NUL
        2,    0,    0,    0,    'a', 'b'};      // blob
    ASSERT_EQ(total, expected.size() + 0u);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stream.byteAt(static_cast<Int32>(i)), expected[i]);
    }
}

TEST(DBPacket, TypedPairsAreTheBytesOfTheirTwoValues) {
    Stream stream(128);
    ASSERT_TRUE(stream.startPack(0));
    // Each pair is an Int32 type followed by the value in its own width, without padding: 4 + (4 +
    // 4) + (4 + 8) = 24 bytes.
    stream.packTyped(Int32(7), UInt32(0x01020304)).packTyped(Int32(-2), UInt64(0x0102030405060708));
    const unsigned int total = stream.stopPack();
    const std::vector<UInt8> expected = {
        24,   0,    0,    0,                  // frame length
        7,    0,    0,    0,    4, 3, 2, 1,   // type, then the 32-bit value
        0xfe, 0xff, 0xff, 0xff,               // type -2
        8,    7,    6,    5,    4, 3, 2, 1};  // the 64-bit value
    ASSERT_EQ(total, expected.size() + 0u);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stream.byteAt(static_cast<Int32>(i)), expected[i]);
    }
}

// Builds a frame from raw payload bytes and opens it for reading.
void openFrame(Stream& stream, const std::string& payload) {
    ASSERT_TRUE(stream.startPack(0));
    // Taking the size from the string lets payloads contain zero bytes.
    stream.packData(payload.data(), static_cast<int>(payload.size()));
    ASSERT_GT(stream.stopPack(), 0u);
    ASSERT_GT(stream.havePacket(nullptr), 0u);
}

TEST(DBPacket, ZeroCountsGiveEmptyTextAndNullBlob) {
    Stream stream(64);
    // Two counts of zero, one for each read below. Such a text has no NUL at all and reports
    // length 0, unlike packString(""), which stores a count of 1.
    openFrame(stream, std::string("\0\0\0\0\0\0\0\0", 8));
    Int32 length = -1;
    const char* text = stream.readString(&length);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(length, 0);
    length = -1;
    // A null blob alone is no sign of failure; callers have to check hasError() to tell an empty
    // blob from a refused one.
    EXPECT_EQ(stream.readBlob(&length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(stream.hasError());
    EXPECT_TRUE(stream.stopRead());
}

// Reads that would pass the end of the frame: each sets the error flag and leaves its target.
TEST(DBPacket, ReadsNeverPassTheFrame) {
    struct Case {
        const char* name;
        std::string payload;
        int read;  // 0 Int32, 1 Int64, 2 float, 3 string, 4 blob, 5 callback
    };
    // The text cases fail for different reasons: a count of 9 exceeds the 4 bytes that follow it,
    // while a count of 3 fits but its last byte isn't the NUL. The blob's count has all bits set,
    // which is -1 as an Int32, so a check for "too large" on a signed count would not catch it.
    const Case cases[] = {
        {"Int32 from 3 bytes", std::string("\1\2\3", 3), 0},
        {"Int64 from 7 bytes", std::string(7, '\1'), 1},
        {"float from nothing", "", 2},
        {"text longer than frame", std::string("\x09\0\0\0abc\0", 8), 3},
        {"text without its NUL", std::string("\x03\0\0\0abc", 7), 3},
        {"blob longer than frame",
         std::string("\xff\xff\xff\xff"
                     "ab",
                     6),
         4},
        {"callback from 4 bytes", std::string(4, '\1'), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream(64);
        openFrame(stream, c.payload);
        // The marker values must survive, since a refused read may not write to its target.
        Int32 i = 77;
        Int64 l = 77;
        float f = 77;
        DBSystemCallback cb = &sampleCallback;
        Int32 length = 77;
        switch (c.read) {
            case 0:
                stream >> i;
                break;
            case 1:
                stream >> l;
                break;
            case 2:
                stream >> f;
                break;
            case 3:
                EXPECT_EQ(stream.readString(&length), nullptr);
                break;
            case 4:
                EXPECT_EQ(stream.readBlob(&length), nullptr);
                break;
            case 5:
                stream >> cb;
                break;
        }
        EXPECT_TRUE(stream.hasError());
        EXPECT_EQ(i, 77);
        EXPECT_EQ(l, 77);
        EXPECT_EQ(f, 77);
        EXPECT_EQ(cb, &sampleCallback);
        EXPECT_EQ(length, 77);
        // The failure is also reported when the frame is closed, not only by the flag.
        EXPECT_FALSE(stream.stopRead());
    }
}

TEST(DBPacket, RefusedBlobFailsTheFrame) {
    Stream stream(64);
    ASSERT_TRUE(stream.startPack(0));
    stream.packBlob(nullptr, 5);
    EXPECT_TRUE(stream.hasError());
    EXPECT_EQ(stream.stopPack(), 0u);
    // Drops the error along with the frame, so the same stream can pack again.
    stream.clear();
    ASSERT_TRUE(stream.startPack(0));
    stream.packBlob(nullptr, 0);  // an empty blob needs no bytes
    // The 4-byte prefix and a 4-byte count of zero.
    EXPECT_EQ(stream.stopPack(), 8u);
}

// Growth that would pass the largest ring an Int32 can size fails the frame (no overflow, no
// allocation), and the ring keeps its earlier frames once cleared of the error.
TEST(DBPacket, FrameBeyondTheLargestRingFailsInsteadOfOverflowing) {
    Stream stream(1024);
    ASSERT_TRUE(stream.startPack(0));
    stream << Int32(5);
    ASSERT_EQ(stream.stopPack(), 8u);
    ASSERT_TRUE(stream.startPack(0));
    // With the 4-byte prefix and the 8 bytes already used, this needs 2147483651 bytes, 4 more
    // than an Int32 can hold. The null source spares the test a buffer of that size.
    stream.packData(nullptr, std::numeric_limits<Int32>::max() - 8);
    EXPECT_TRUE(stream.hasError());
    EXPECT_EQ(stream.stopPack(), 0u);
    EXPECT_EQ(stream.size(), 1024);
    // Only the first frame still counts; the failed one has left nothing behind.
    EXPECT_EQ(stream.usedSize(), 8);
}

}  // namespace
