/*
 * Checks the MD5 and SHA-1 code against known digests, then checks that feeding a message in parts
 * gives the same result as feeding it whole. The one-call helpers in StringUtils are pinned to
 * fixed hex strings first, so later tests can use calMD5 as the reference for the incremental MD5
 * class. Those tests concentrate on the 64-byte block size, on taking a digest in mid-message, on
 * reading from a stream and on reuse after reset.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Engine/MD5.h"
#include "Engine/Sha1.h"
#include "Engine/StringUtils.h"
#include "support/ScratchDir.h"

namespace {

using Engine::StringUtils;

// An input with its expected digest in lowercase hex. The input is a std::string so that long
// messages can be built by repetition.
struct Vector {
    std::string input;
    const char* digest;
};

TEST(Digest, MD5Rfc1321Suite) {
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.input);
        EXPECT_EQ(StringUtils::calMD5(v.input), v.digest);
    }
}

TEST(Digest, Sha1Fips180Examples) {
    const Vector vectors[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // 55, 56 and 64 bytes: the padding fits, just misses, or needs a block of its own.
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    };
    for (const Vector& v : vectors) {
        // Traces the length, since one input is a million bytes long and would swamp a failure
        // report.
        SCOPED_TRACE(v.input.size());
        EXPECT_EQ(StringUtils::sha1(v.input), v.digest);
    }
}

TEST(Digest, MD5CanBeExtendedAfterADigest) {
    Engine::MD5 md5;
    md5.update("ab");
    EXPECT_EQ(md5.toString(), StringUtils::calMD5("ab"));
    // toString must leave the running state as it was: "ab", a digest, then "c" has to give the
    // digest of "abc".
    md5.update("c");
    EXPECT_EQ(md5.toString(), "900150983cd24fb0d6963f7d28e17f72");
    md5.reset();
    EXPECT_EQ(md5.toString(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Digest, MD5DigestMidBlockKeepsTheBufferedBytes) {
    // A digest taken with 56 or more bytes in the partial block pads through a second block;
    // the bytes already buffered must still count when the message goes on.
    std::string data;
    for (int i = 0; i < 140; ++i) data.push_back(static_cast<char>('a' + i % 26));
    // With 55 bytes buffered, the 0x80 marker and the 8-byte length just fill a block (55 + 1 + 8
    // = 64); from 56 on they spill into another. 120 and 127 leave 56 and 63 bytes in the second
    // block.
    for (size_t cut : {50u, 55u, 56u, 60u, 63u, 64u, 120u, 127u}) {
        Engine::MD5 md5;
        md5.update(data.substr(0, cut));
        EXPECT_EQ(md5.toString(), StringUtils::calMD5(data.substr(0, cut))) << cut;
        md5.update(data.substr(cut));
        EXPECT_EQ(md5.toString(), StringUtils::calMD5(data)) << cut;
    }
}

TEST(Digest, MD5BlockBoundaries) {
    // Fed in uneven pieces, long input must give the same digest as in one piece.
    std::string data;
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>(i * 31 + 7));
    Engine::MD5 whole(data);
    Engine::MD5 pieces;
    // Steps run 1, 4, 13, 40, 121, 102, 45 and so on, staying within 1..131, so pieces fall short
    // of a block, span one or cover two. substr shortens the last piece.
    for (size_t pos = 0, step = 1; pos < data.size(); pos += step, step = step * 3 % 131 + 1) {
        pieces.update(data.substr(pos, step));
    }
    EXPECT_EQ(pieces.toString(), whole.toString());
    EXPECT_EQ(Engine::MD5(data.data(), data.size()).toString(), whole.toString());
}

TEST(Digest, MD5OfStreamReadsWholeFileAndClosesIt) {
    ScratchDir dir;
    std::string data(3000, 'q');  // several 1024-byte chunks
    std::ifstream in(dir.write("data.bin", data), std::ios::binary);
    Engine::MD5 md5(in);
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(md5.toString(), StringUtils::calMD5(data));

    // A stream that failed to open must count as an empty message.
    std::ifstream absent(dir.path() + "/absent.bin", std::ios::binary);
    Engine::MD5 empty(absent);
    EXPECT_EQ(empty.toString(), StringUtils::calMD5(""));
}

TEST(Digest, Sha1ResetStartsANewMessage) {
    Engine::Sha1 sha;
    const std::string first = "first message";
    sha.processBytes(first.data(), first.size());
    Engine::Sha1::DigestType digest;
    sha.get_digest(digest);
    sha.reset();
    sha.processBlock("abc", "abc" + 3);
    sha.get_digest(digest);
    // The first and last 32-bit words of the SHA-1 of "abc", a9993e36...9cd0d89d; anything left
    // over from the first message would change them.
    EXPECT_EQ(digest[0], 0xa9993e36u);
    EXPECT_EQ(digest[4], 0x9cd0d89du);
}

}  // namespace
