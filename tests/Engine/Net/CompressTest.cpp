#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Engine/Compress.h"
#include "support/ReferenceLzw.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kOutCapacity = 262143;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes engineCompress(Engine::Compress& coder, const Bytes& input) {
    Bytes out(input.size() * 2 + 16);
    Engine::Int32 n = coder.compress(input.data(), static_cast<Engine::Int32>(input.size()),
                                     out.data(), static_cast<Engine::Int32>(out.size()));
    EXPECT_GE(n, 0);
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

// Decoded bytes, or an empty vector when the engine refuses the stream.
Bytes engineDecompress(Engine::Compress& coder, const Bytes& stream, bool& ok) {
    Bytes out(kOutCapacity);
    Engine::Int32 n = coder.decompress(stream.data(), static_cast<Engine::Int32>(stream.size()),
                                       out.data(), kOutCapacity);
    ok = n >= 0;
    out.resize(ok ? static_cast<size_t>(n) : 0);
    return out;
}

Bytes engineDecompress(Engine::Compress& coder, const Bytes& stream) {
    bool ok = false;
    Bytes out = engineDecompress(coder, stream, ok);
    EXPECT_TRUE(ok);
    return out;
}

// A code stream assembled by hand, 12 bits per code, dropping the last partial byte.
Bytes codeStream(const std::vector<int>& codes) {
    Bytes out;
    unsigned int acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc = (acc << 12) | static_cast<unsigned int>(code);
        bits += 12;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc >> (bits - 8)));
            bits -= 8;
            acc &= (1u << bits) - 1;
        }
    }
    return out;
}

// Message-like frames: packed little-endian records with ids, counters, names and
// zero padding, mixed with random bytes so that the dictionary fills and is rebuilt.
class FrameMaker {
public:
    explicit FrameMaker(unsigned seed) : mRandom(seed) {}

    Bytes next(size_t size) {
        Bytes frame;
        while (frame.size() < size) {
            switch (mRandom() % 4) {
                case 0: {  // a record: id byte, 32-bit counter, 16-byte name, padding
                    frame.push_back(static_cast<std::uint8_t>(mRandom() % 163));
                    std::uint32_t value = mRandom() % 100000;
                    for (int i = 0; i < 4; ++i) frame.push_back((value >> (8 * i)) & 0xFF);
                    const char* names[] = {"Aldric", "Brenna", "Corwin", "Dagny", "Eamon"};
                    std::string name = names[mRandom() % 5];
                    name.resize(16, '\0');
                    frame.insert(frame.end(), name.begin(), name.end());
                    frame.insert(frame.end(), mRandom() % 24, 0);
                    break;
                }
                case 1:  // random noise
                    for (int i = 0, n = 1 + mRandom() % 96; i < n; ++i)
                        frame.push_back(static_cast<std::uint8_t>(mRandom()));
                    break;
                case 2:  // a long run of one byte
                    frame.insert(frame.end(), 1 + mRandom() % 200,
                                 static_cast<std::uint8_t>(mRandom() % 4));
                    break;
                default: {  // text
                    std::string text = "player_online level=" + std::to_string(mRandom() % 90);
                    frame.insert(frame.end(), text.begin(), text.end());
                }
            }
        }
        frame.resize(size);
        return frame;
    }

    size_t size() { return 1 + mRandom() % 4096; }

private:
    std::mt19937 mRandom;
};

TEST(CompressTest, AbcGivesTheDocumentedBytesAndDictionary) {
    Engine::Compress coder;
    EXPECT_EQ(engineCompress(coder, bytesOf("abc")),
              (Bytes{0x06, 0x10, 0x62, 0x06, 0x3F, 0xFF, 0x00}));
    // The dictionary now holds 257 = "ab" and 258 = "bc": each is one code on its own.
    EXPECT_EQ(engineCompress(coder, bytesOf("ab")), codeStream({257, 4095, 0}));
    EXPECT_EQ(engineCompress(coder, bytesOf("bc")), codeStream({258, 4095, 0}));

    Engine::Compress decoder;
    EXPECT_EQ(engineDecompress(decoder, Bytes{0x06, 0x10, 0x62, 0x06, 0x3F, 0xFF, 0x00}),
              bytesOf("abc"));
    EXPECT_EQ(engineDecompress(decoder, codeStream({258, 4095, 0})), bytesOf("bc"));
}

TEST(CompressTest, OneByteBufferGivesFourBytes) {
    Engine::Compress coder;
    Bytes out = engineCompress(coder, Bytes{0x41});
    EXPECT_EQ(out, codeStream({0x41, 4095, 0}));
    EXPECT_EQ(out.size(), 4u);
    Engine::Compress decoder;
    EXPECT_EQ(engineDecompress(decoder, out), Bytes{0x41});
}

TEST(CompressTest, BadArgumentsAreRefusedWithoutTouchingTheCoder) {
    Engine::Compress coder;
    char src[4] = {'a', 'b', 'c', 'd'};
    char dst[64];
    EXPECT_EQ(coder.compress(src, 0, dst, sizeof dst), -1);
    EXPECT_EQ(coder.compress(nullptr, 4, dst, sizeof dst), -1);
    EXPECT_EQ(coder.compress(src, 4, nullptr, sizeof dst), -1);
    EXPECT_EQ(coder.compress(src, 4, dst, -1), -1);
    EXPECT_EQ(coder.decompress(src, 0, dst, sizeof dst), -1);
    EXPECT_EQ(coder.decompress(nullptr, 4, dst, sizeof dst), -1);
    EXPECT_EQ(coder.decompress(src, 4, dst, -1), -1);
    // Still in the initial state: "abc" codes exactly as on a fresh coder.
    EXPECT_EQ(engineCompress(coder, bytesOf("abc")),
              (Bytes{0x06, 0x10, 0x62, 0x06, 0x3F, 0xFF, 0x00}));
}

TEST(CompressTest, CodeThatRepeatsItsOwnFirstByteDecodes) {
    // "aaaa": 97, then 257 ("aa") before the decoder has defined it, then 97.
    Engine::Compress coder;
    Bytes stream = engineCompress(coder, bytesOf("aaaa"));
    EXPECT_EQ(stream, codeStream({97, 257, 97, 4095, 0}));
    Engine::Compress decoder;
    EXPECT_EQ(engineDecompress(decoder, stream), bytesOf("aaaa"));

    RefLzw::Coder reference;
    auto decoded = reference.decode(stream);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, bytesOf("aaaa"));
}

TEST(CompressTest, BrokenStreamsAreRefused) {
    struct Case {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {
        {"code above the next code", codeStream({97, 300, 4095, 0})},
        {"next code without a previous code", codeStream({257, 4095, 0})},
        {"no end code", codeStream({97, 98, 99})},
        {"cut inside the end code", Bytes{0x06, 0x10, 0x62, 0x06, 0x3F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Compress decoder;
        bool ok = true;
        engineDecompress(decoder, c.stream, ok);
        EXPECT_FALSE(ok);
    }
}

TEST(CompressTest, OutputBeyondTheBufferIsRefused) {
    Engine::Compress coder;
    Bytes input = bytesOf("abcdefgh");
    char small[5];
    EXPECT_EQ(coder.compress(input.data(), 8, small, sizeof small), -1);

    Engine::Compress fresh;
    Bytes stream = engineCompress(fresh, input);
    Engine::Compress decoder;
    EXPECT_EQ(decoder.decompress(stream.data(), static_cast<Engine::Int32>(stream.size()), small,
                                 sizeof small),
              -1);
}

TEST(CompressTest, SecondCodingOfABufferIsShorterAndNeedsTheFirst) {
    Bytes input =
        bytesOf("the quick brown fox jumps over the lazy dog; the quick brown fox jumps again");
    Engine::Compress coder;
    Bytes first = engineCompress(coder, input);
    Bytes second = engineCompress(coder, input);
    EXPECT_LT(second.size(), first.size());

    Engine::Compress inStep;
    EXPECT_EQ(engineDecompress(inStep, first), input);
    EXPECT_EQ(engineDecompress(inStep, second), input);

    Engine::Compress missedFirst;
    bool ok = false;
    Bytes out = engineDecompress(missedFirst, second, ok);
    EXPECT_FALSE(ok && out == input);
}

// Hundreds of frames on one connection, through several rebuilds: the engine and the
// reference coder produce the same bytes, and each decodes the other's stream.
TEST(CompressTest, StreamsMatchTheReferenceCoderOverManyFrames) {
    Engine::Compress engineEncoder;
    Engine::Compress engineDecoder;
    RefLzw::Coder referenceEncoder;
    RefLzw::Coder referenceDecoder;
    FrameMaker maker(20261213);

    const int kFrames = 600;
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        Bytes frame = maker.next(maker.size());
        Bytes fromEngine = engineCompress(engineEncoder, frame);
        Bytes fromReference = referenceEncoder.encode(frame);
        ASSERT_EQ(fromEngine, fromReference);

        ASSERT_EQ(engineDecompress(engineDecoder, fromReference), frame);
        auto decoded = referenceDecoder.decode(fromEngine);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(*decoded, frame);
    }
    EXPECT_GE(referenceEncoder.rebuilds(), 5);
    EXPECT_EQ(referenceDecoder.rebuilds(), referenceEncoder.rebuilds());
}

// The one-byte, "abc" and repeated-first-byte cases in the middle of a long-lived
// connection, where codes are renumbered by rebuilds.
TEST(CompressTest, SmallBuffersStayInStepAcrossRebuilds) {
    Engine::Compress engineEncoder;
    Engine::Compress engineDecoder;
    RefLzw::Coder referenceEncoder;
    FrameMaker maker(7);
    const Bytes small[] = {Bytes{0x00}, bytesOf("abc"), bytesOf("aaaaaaaaaaa"), Bytes{0xFF},
                           bytesOf("abababababab")};
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        Bytes frame = i % 3 == 0 ? small[(i / 3) % 5] : maker.next(maker.size());
        Bytes fromEngine = engineCompress(engineEncoder, frame);
        ASSERT_EQ(fromEngine, referenceEncoder.encode(frame));
        ASSERT_EQ(engineDecompress(engineDecoder, fromEngine), frame);
    }
    EXPECT_GE(referenceEncoder.rebuilds(), 3);
}

// Frames that are runs of 'a' and of 'b' by turns, each ending just after the newest string
// has been used, fill the dictionary with strings that are all in use: the rebuild keeps every
// one and leaves the dictionary full. The encoder then rebuilds again at its next new string,
// keeping only the 'a' strings and renumbering them; the decoder must rebuild at the same code
// or it reads the following codes with the old numbers.
TEST(CompressTest, RebuildThatKeepsEveryStringStaysInStep) {
    Engine::Compress encoder;
    Engine::Compress decoder;
    RefLzw::Coder referenceEncoder;
    FrameMaker maker(99);
    // A run of one byte whose longest known string has m bytes codes as strings of m, m + 1,
    // ..., m + k bytes, adding k strings; stopping there uses the newest one.
    const int kStringsPerFrame = 10;
    int longest[2] = {1, 1};
    for (int i = 0; i < 440; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        Bytes frame;
        if (i < 400) {
            const int letter = i % 2;
            const int m = longest[letter];
            frame.assign(static_cast<size_t>((kStringsPerFrame + 1) * m +
                                             kStringsPerFrame * (kStringsPerFrame + 1) / 2),
                         letter ? 'b' : 'a');
            longest[letter] += kStringsPerFrame;
        } else {
            frame = maker.next(maker.size());
        }
        Bytes stream = engineCompress(encoder, frame);
        ASSERT_EQ(stream, referenceEncoder.encode(frame));
        ASSERT_EQ(engineDecompress(decoder, stream), frame);
    }
    EXPECT_GE(referenceEncoder.fullRebuilds(), 1);
}

// Short strings are copied in blocks that may run past the string; never past dstLength.
// Each frame is decoded into a heap buffer of exactly its size (a write past it is an address
// error); every tenth also into one byte less, by a coder brought to the same state, which
// refuses it.
TEST(CompressTest, OutputFillsAnExactBufferAndNoMore) {
    Engine::Compress encoder;
    Engine::Compress decoder;
    FrameMaker maker(77);
    std::vector<Bytes> streams;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        Bytes frame = maker.next(1 + maker.size() % 64);
        streams.push_back(engineCompress(encoder, frame));
        const Bytes& stream = streams.back();
        const auto streamLength = static_cast<Engine::Int32>(stream.size());
        const auto frameLength = static_cast<Engine::Int32>(frame.size());

        auto exact = std::make_unique<std::uint8_t[]>(frame.size());
        ASSERT_EQ(decoder.decompress(stream.data(), streamLength, exact.get(), frameLength),
                  frameLength);
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), exact.get()));

        if (i % 10 != 0) continue;
        Engine::Compress sameState;
        Bytes scratch(64);
        for (size_t k = 0; k + 1 < streams.size(); ++k) {
            ASSERT_GE(sameState.decompress(
                          streams[k].data(), static_cast<Engine::Int32>(streams[k].size()),
                          scratch.data(), static_cast<Engine::Int32>(scratch.size())),
                      0);
        }
        auto small = std::make_unique<std::uint8_t[]>(frame.size());
        EXPECT_EQ(sameState.decompress(stream.data(), streamLength, small.get(), frameLength - 1),
                  -1);
    }
}

// The decoder keeps recent output across frames to copy strings from. Frames larger than
// all it keeps, and small frames after them that reuse their strings, decode as the reference
// coder codes them.
TEST(CompressTest, FramesLargerThanTheKeptOutputStayInStep) {
    Engine::Compress encoder;
    Engine::Compress decoder;
    RefLzw::Coder reference;
    FrameMaker maker(31337);
    const size_t sizes[] = {150000, 20, 70000, 300, 40000, 40000, 5, 100000, 64};
    for (int round = 0; round < 3; ++round) {
        for (size_t size : sizes) {
            SCOPED_TRACE("round " + std::to_string(round) + ", size " + std::to_string(size));
            Bytes frame = maker.next(size);
            Bytes stream = engineCompress(encoder, frame);
            ASSERT_EQ(stream, reference.encode(frame));
            ASSERT_EQ(engineDecompress(decoder, stream), frame);
        }
    }
}

// Strings are copied from earlier output, also from output of earlier frames, while use
// counts are summed only when a rebuild needs them. A coder that has decoded a stream holds
// the same dictionary, counts and hash table as the coder that encoded it, so it can take over
// encoding mid-connection and code exactly as the encoder would; and back again.
TEST(CompressTest, DecoderThatTurnsEncoderCodesLikeTheEncoder) {
    Engine::Compress encoder;
    Engine::Compress decoder;
    FrameMaker maker(4242);
    auto decodeFrames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            Bytes frame = maker.next(maker.size());
            ASSERT_EQ(engineDecompress(decoder, engineCompress(encoder, frame)), frame);
        }
    };
    // Enough frames to pass through rebuilds on both sides before each switch.
    decodeFrames(150);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        Bytes frame = maker.next(maker.size());
        ASSERT_EQ(engineCompress(decoder, frame), engineCompress(encoder, frame));
    }
    // The two coders are in step, so either one decodes what the other codes next.
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        Bytes frame = maker.next(maker.size());
        ASSERT_EQ(engineDecompress(encoder, engineCompress(decoder, frame)), frame);
    }
}

// The 16-bit use count of "ab" wraps to 0 while its extension "abc" is in use, so the rebuild
// drops "ab" and keeps "abc" with a stale prefix that is not a lower code. Both ends must
// still agree with the reference coder through that rebuild, which falls in the middle of a
// frame, and after it.
TEST(CompressTest, UseCountThatWrapsToZeroStaysInStep) {
    Engine::Compress encoder;
    Engine::Compress decoder;
    RefLzw::Coder referenceEncoder;
    RefLzw::Coder referenceDecoder;
    // Tens of thousands of frames: one output buffer for all of them.
    Bytes out(16 * 1024);
    auto step = [&](const Bytes& frame) {
        Bytes stream = engineCompress(encoder, frame);
        ASSERT_EQ(stream, referenceEncoder.encode(frame));
        const Engine::Int32 n =
            decoder.decompress(stream.data(), static_cast<Engine::Int32>(stream.size()), out.data(),
                               static_cast<Engine::Int32>(out.size()));
        auto expected = referenceDecoder.decode(stream);
        ASSERT_EQ(n >= 0, expected.has_value());
        if (n >= 0) {
            ASSERT_EQ(Bytes(out.begin(), out.begin() + n), *expected);
        }
    };
    // "abc" twice defines 257 = ab and 259 = abc and counts ab once; the third counts ab and
    // abc; then "ab" alone until ab has been counted 65,536 times.
    for (int i = 0; i < 3; ++i) step(bytesOf("abc"));
    const int kWrap = 65536;
    for (int i = 2; i < kWrap; ++i) step(bytesOf("ab"));
    // Noise without 'a', 'b' or 'c' fills the dictionary and forces the rebuild mid-frame;
    // then "abc" again and more noise, through the next rebuilds.
    std::mt19937 random(5);
    auto noise = [&]() {
        Bytes frame(1 + random() % 3000);
        for (auto& byte : frame) byte = static_cast<std::uint8_t>('d' + random() % 150);
        return frame;
    };
    const int before = referenceEncoder.rebuilds();
    for (int i = 0; i < 10 && referenceEncoder.rebuilds() == before; ++i) step(noise());
    ASSERT_GT(referenceEncoder.rebuilds(), before);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        step(i % 2 == 0 ? bytesOf("abcabc") : noise());
    }
    EXPECT_GT(referenceEncoder.rebuilds(), before + 1);
}

// A decoder fed by hand: the count of "ab" (code 300) wraps to 0 while "abc" (302) is in use,
// and the rebuild renumbers "abc" as 257 with the stale prefix 300, a code not yet defined.
// Code 300 is then defined afresh as a three-byte string, so 257 now stands for those three
// bytes and 'c'. The decoder must follow the chain as it stands, as the reference does, also
// for the rest of the frame in which the rebuild falls.
TEST(CompressTest, StalePrefixAfterACountWrapsDecodesByItsChain) {
    Engine::Compress decoder;
    RefLzw::Coder reference;
    Bytes out(16 * 1024);
    auto decodeBoth = [&](const std::vector<int>& codes) {
        std::vector<int> withEnd = codes;
        withEnd.push_back(4095);
        withEnd.push_back(0);
        Bytes stream = codeStream(withEnd);
        const Engine::Int32 n =
            decoder.decompress(stream.data(), static_cast<Engine::Int32>(stream.size()), out.data(),
                               static_cast<Engine::Int32>(out.size()));
        auto expected = reference.decode(stream);
        ASSERT_TRUE(expected.has_value());
        ASSERT_EQ(n, static_cast<Engine::Int32>(expected->size()));
        ASSERT_EQ(Bytes(out.begin(), out.begin() + n), *expected);
    };
    std::vector<int> codes;
    for (int byte = 0; byte <= 43; ++byte) codes.push_back(byte);  // defines 257-299
    decodeBoth(codes);
    decodeBoth({'a', 'b', 'c'});                        // 300 = ab, 301 = bc
    decodeBoth({300, 'c'});                             // 302 = abc; ab counted once
    decodeBoth({302});                                  // abc once, ab twice
    for (int i = 2; i < 65536; ++i) decodeBoth({300});  // ab wraps to 0

    // Single bytes fill the dictionary (303-4094) without counting anything, so the rebuild
    // keeps "abc" alone. The same frame goes on: 258-299 are pairs, and 300 is 258 followed by
    // a byte.
    codes.clear();
    for (int i = 0; i < 4095 - 303 + 1; ++i) codes.push_back(100 + i % 100);
    for (int i = 0; i < 42; ++i) codes.push_back(100 + i);
    codes.push_back(258);
    codes.push_back('x');
    decodeBoth(codes);
    decodeBoth({257, 300, 257});
}

// Code streams made up at random, as a broken or hostile peer might send them: single bytes
// (256 too), dictionary codes, the next code before it is defined, codes beyond it, an end
// code missing. Frame after frame the decoder answers as the reference does, with the same
// bytes or a refusal; a refusal ends the connection.
TEST(CompressTest, RandomCodeStreamsDecodeAsTheReferenceDoes) {
    std::mt19937 random(2026);
    Bytes out(64 * 1024);
    int decoded = 0;
    int refused = 0;
    int rebuilds = 0;
    for (int connection = 0; connection < 30; ++connection) {
        SCOPED_TRACE("connection " + std::to_string(connection));
        Engine::Compress decoder;
        RefLzw::Coder reference;
        for (int frame = 0; frame < 200; ++frame) {
            // Codes below the next free one are defined, and each code after the first defines
            // one more. Once the dictionary fills, the rebuild renumbers, so the rest of the
            // frame is single bytes.
            int next = reference.nextCode();
            bool rebuilt = false;
            std::vector<int> codes;
            const int count = 1 + static_cast<int>(random() % 600);
            for (int i = 0; i < count; ++i) {
                const int pick = static_cast<int>(random() % 100);
                if (rebuilt || pick < 40 || next == 257) {
                    codes.push_back(static_cast<int>(random() % 257));
                } else if (pick < 99 || i == 0) {
                    codes.push_back(257 + static_cast<int>(random() % (next - 257)));
                } else {
                    codes.push_back(next);  // the string that repeats its first byte
                }
                if (i > 0 && !rebuilt && ++next == 4095) rebuilt = true;
            }
            // One frame in twenty is broken: a code beyond the next one, the next code with no
            // code before it, or no end code.
            bool withEnd = true;
            if (random() % 20 == 0) {
                switch (random() % 3) {
                    case 0:
                        codes.push_back(std::min(next + 1 + static_cast<int>(random() % 8), 4094));
                        break;
                    case 1:
                        codes.insert(codes.begin(), reference.nextCode());
                        break;
                    default:
                        withEnd = false;
                }
            }
            if (withEnd) {
                codes.push_back(4095);
                codes.push_back(0);
            }
            Bytes stream = codeStream(codes);
            if (stream.empty()) continue;
            const Engine::Int32 n =
                decoder.decompress(stream.data(), static_cast<Engine::Int32>(stream.size()),
                                   out.data(), static_cast<Engine::Int32>(out.size()));
            auto expected = reference.decode(stream);
            ASSERT_EQ(n >= 0, expected.has_value()) << "frame " << frame;
            if (n < 0) {
                ++refused;
                break;
            }
            ASSERT_EQ(Bytes(out.begin(), out.begin() + n), *expected) << "frame " << frame;
            ++decoded;
        }
        rebuilds += reference.rebuilds();
    }
    EXPECT_GT(decoded, 300);
    EXPECT_GT(refused, 20);
    EXPECT_GT(rebuilds, 20);
}

}  // namespace
