/*
 * Tests the text protocol's conversion between Python values and client frames in both directions.
 * Expected frames are built by hand from tagged values and a 3-byte header, so the encoder is
 * never checked against the decoder. Encoding covers messages and menus up to the frame limit, and
 * the result on both sides of that limit. Decoding passes through checkFrame first, as the helper
 * does, and looks at the values or at the exact kind of refusal. A running interpreter is needed
 * throughout, because the values are Python objects.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/TextProtocol.h"
#include "support/Bytes.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

constexpr Engine::Int32 kFrameLimit = Engine::Net::Server::kMaxPackData;

// The values of a text-protocol message, each after its type tag.
class TextValues : public Bytes {
public:
    TextValues& integer(Engine::Int64 value) {
        u8(TPDT_Integer).i32(value);
        return *this;
    }
    TextValues& real(float value) {
        // f32 is inherited, so returning *this, not the chain's result, keeps the type that lets
        // further tagged values follow.
        u8(TPDT_Float).f32(value);
        return *this;
    }
    TextValues& text(const std::string& value) {
        // The length counts bytes, including zeros inside the text, and no terminator is written.
        u8(TPDT_String).i32(static_cast<Engine::Int64>(value.size())).raw(value);
        return *this;
    }
    // The plain fields, kept in the chain so that typed values may follow them.
    TextValues& u8(Engine::Int64 value) {
        // The base class must be named here, since a plain u8 would call this function again.
        Bytes::u8(value);
        return *this;
    }
    TextValues& i32(Engine::Int64 value) {
        Bytes::i32(value);
        return *this;
    }
    TextValues& raw(const std::string& bytes) {
        Bytes::raw(bytes);
        return *this;
    }
};

// A client message 8 around a payload; the size field says the payload's size.
std::string message(const Bytes& payload) {
    return Bytes().u8(8).i16(static_cast<int>(payload.str().size())).raw(payload.str()).str();
}

class TextProtocolTest : public ScriptFixture {
protected:
    void SetUp() override { ASSERT_TRUE(startScripts(sampleScriptRoot())); }

    // Runs the frame check before decoding and returns its verdict if it refuses, in which case
    // name and values stay untouched. A refusal therefore does not tell which of the two steps it
    // came from.
    TextProtocol::Decoded decode(const std::string& bytes, std::string& name, bp::list& values) {
        const Engine::Int32 length = static_cast<Engine::Int32>(bytes.size());
        TextProtocol::Decoded checked = TextProtocol::checkFrame(bytes.data(), length);
        if (checked != TextProtocol::TPD_Ok) return checked;
        return TextProtocol::decode(bytes.data(), length, name, values);
    }
    // Comparing the printed form also compares types: 1, 1.0 and True are equal in Python but
    // print differently.
    std::string repr(const bp::object& value) {
        return bp::extract<std::string>(bp::str(value.attr("__repr__")()))();
    }
};

TEST_F(TextProtocolTest, EncodesEachValueByItsKind) {
    std::string out;
    ASSERT_TRUE(TextProtocol::encode("demo", eval("[1, 2.5, 'ab', None, True]"), kFrameLimit, out));
    // Five values go in and four come out: None is skipped and True is sent as the integer 1.
    const TextValues payload =
        TextValues().text("demo").integer(1).real(2.5f).text("ab").integer(1);
    EXPECT_EQ(out, message(payload));

    // A text with a zero inside keeps its declared length, with zeros after the zero.
    ASSERT_TRUE(TextProtocol::encode("z", eval("['a\\x00bc', -7, [1], {}]"), kFrameLimit, out));
    // The list and the dict are left out without failing the message, so -7 is the last value. The
    // text keeps its 4 bytes, but the b and c behind the zero are replaced by zeros.
    EXPECT_EQ(out, message(TextValues()
                               .text("z")
                               .u8(TPDT_String)
                               .i32(4)
                               .raw(std::string("a\0\0\0", 4))
                               .integer(-7)));

    // Bytes that are not UTF-8 go out as they came in.
    ASSERT_TRUE(TextProtocol::encode("n", bp::make_tuple(toPyText(std::string("\xff\xfe"))),
                                     kFrameLimit, out));
    EXPECT_EQ(out, message(TextValues().text("n").text("\xff\xfe")));
}

TEST_F(TextProtocolTest, RefusesWhatCannotBeSent) {
    // Header 3 + name "n" 6 + one text 5 + L: the frame takes 32,751 bytes.
    struct SizeCase {
        size_t mTextLength;
        bool mSent;
    };
    // The fixed parts take 14 bytes, so the longest text that fits has 32,751 - 14 = 32,737 bytes.
    const SizeCase sizes[] = {{kFrameLimit - 14, true}, {kFrameLimit - 13, false}, {100000, false}};
    std::string out;
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.mTextLength);
        bp::list data;
        data.append(toPyText(std::string(c.mTextLength, 'x')));
        testing::internal::CaptureStdout();
        EXPECT_EQ(TextProtocol::encode("n", data, kFrameLimit, out), c.mSent);
        const std::string log = testing::internal::GetCapturedStdout();
        // The string is reused from case to case, so the size 0 after a refusal shows that the
        // frame left by the earlier success was removed.
        EXPECT_EQ(out.size(), c.mSent ? static_cast<size_t>(kFrameLimit) : 0u);
        if (!c.mSent) {
            EXPECT_NE(log.find("longer than"), std::string::npos) << log;
        }
    }
    // Many small values past the limit are refused as well.
    EXPECT_FALSE(TextProtocol::encode("n", eval("[1] * 7000"), kFrameLimit, out));

    // Script errors: not a sequence, an int outside 32 bits.
    const char* const broken[] = {"5", "[2**31]", "[-2**31 - 1]"};
    // 2**31 is one above the largest 32-bit integer and -2**31 - 1 one below the smallest, so both
    // edges are tested just outside the range.
    for (const char* data : broken) {
        SCOPED_TRACE(data);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(TextProtocol::encode("n", eval(data), kFrameLimit, out));
        testing::internal::GetCapturedStderr();
        EXPECT_NE(testing::internal::GetCapturedStdout().find("TextProtocol.cpp_"),
                  std::string::npos);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(PyErr_Occurred(), nullptr);
    }
}

TEST_F(TextProtocolTest, EncodesMenusWithCaptionsOfAtMost63Bytes) {
    std::string out;
    ASSERT_TRUE(TextProtocol::encodeMenu(
        7, "Pick", eval("[['" + std::string(100, 'c') + "', 1], ('No',)]"), kFrameLimit, out));
    // A caption field is always 64 bytes: at most 63 of text, then zeros up to the end. The 100
    // letters are therefore cut to 63 and one zero remains.
    std::string first(64, '\0');
    first.replace(0, 63, std::string(63, 'c'));
    std::string second(64, '\0');
    second.replace(0, 2, "No");
    // After the id come the menu number 7, two captions and a message length of 4, which makes a
    // 9-byte header. The message ends the frame without a terminator, and the 1 beside the first
    // caption is not sent.
    EXPECT_EQ(out, Bytes().u8(49).i32(7).i16(2).i16(4).raw(first).raw(second).raw("Pick").str());

    // 9 + 64n + m must fit the frame.
    struct SizeCase {
        int mItems;
        size_t mMessageLength;
        bool mSent;
    };
    // With 511 items the captions and header take 9 + 64 * 511 = 32,713 bytes, leaving exactly 38
    // for the message. 512 items need 32,777 and fail even without one.
    const SizeCase sizes[] = {
        {511, 38, true}, {511, 39, false}, {512, 0, false}, {0, 40000, false}};
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.mItems);
        testing::internal::CaptureStdout();
        const std::string text(c.mMessageLength, 'm');
        EXPECT_EQ(
            TextProtocol::encodeMenu(1, text.c_str(), eval("[['a']] * " + std::to_string(c.mItems)),
                                     kFrameLimit, out),
            c.mSent);
        testing::internal::GetCapturedStdout();
    }

    // Every one of these is a script error, not a size problem: no sequence at all, a caption that
    // is no text, an item without a caption, and an element that is no item.
    const char* const broken[] = {"3", "[[1]]", "[[]]", "['ab', 5]"};
    for (const char* items : broken) {
        SCOPED_TRACE(items);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(TextProtocol::encodeMenu(1, "m", eval(items), kFrameLimit, out));
        testing::internal::GetCapturedStderr();
        EXPECT_NE(testing::internal::GetCapturedStdout().find("TextProtocol.cpp_"),
                  std::string::npos);
        EXPECT_EQ(PyErr_Occurred(), nullptr);
    }
}

TEST_F(TextProtocolTest, DecodesEveryValueInsideTheMessage) {
    TextValues many = TextValues().text("big");
    std::string manyValues = "[";
    // Sixty integers of 5 bytes and the 8-byte name make 308 bytes, so the size needs both bytes
    // of its field. The values run up to 59,000, more than 16 signed bits can hold.
    for (int i = 0; i < 60; ++i) {
        many.integer(i * 1000);
        manyValues += std::to_string(i * 1000) + ", ";
    }
    manyValues += "]";
    struct Accepted {
        const char* mWhat;
        TextValues mPayload;
        const char* mName;
        std::string mValues;
    };
    // The text "ab\0cd" yields 'ab', yet decoding moves on by all 5 declared bytes, or the 3
    // behind it would be misread. The 1 MiB text is just a tag and a length with no bytes after
    // it; it adds no value, and reading continues right behind the length with 7.
    const Accepted accepted[] = {
        {"payload over 255 bytes", many, "big", manyValues},
        {"a float", TextValues().text("f").real(2.5f).real(-0.125f), "f", "[2.5, -0.125]"},
        {"a text cut at its zero", TextValues().text("t").text(std::string("ab\0cd", 5)).integer(3),
         "t", "['ab', 3]"},
        {"a name cut at its zero", TextValues().text(std::string("na\0me", 5)), "na", "[]"},
        {"an empty name", TextValues().text("").integer(1), "", "[1]"},
        {"a text of 1 MiB is skipped",
         TextValues().text("s").u8(TPDT_String).i32(1048576).integer(7), "s", "[7]"},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.mWhat);
        std::string name;
        bp::list values;
        ASSERT_EQ(decode(message(c.mPayload), name, values), TextProtocol::TPD_Ok);
        EXPECT_EQ(name, c.mName);
        EXPECT_EQ(repr(values), repr(eval(c.mValues)));
    }
    // The float arrives as a script float.
    std::string name;
    bp::list values;
    decode(message(TextValues().text("f").real(2.0f)), name, values);
    // 2.0 is a whole number, so this would catch a decoder that turned it into an int.
    EXPECT_TRUE(PyFloat_Check(bp::object(values[0]).ptr()));
}

TEST_F(TextProtocolTest, RefusesMessagesThatBreakTheirBounds) {
    const std::string good = message(TextValues().text("ok").integer(1));
    struct Refused {
        const char* mWhat;
        std::string mBytes;
        TextProtocol::Decoded mDecoded;
    };
    // Three verdicts are told apart. Out of bounds covers a missing header or value, a negative
    // length and data running past the end. Dropped covers a frame size that does not match, a
    // first value that is no text and a name of 10,240 bytes, which would still fit the frame. An
    // unknown tag has a verdict of its own, even after valid values.
    const Refused refused[] = {
        {"no header", std::string("\x08\x01", 2), TextProtocol::TPD_OutOfBounds},
        {"negative size", Bytes().u8(8).i16(-1).raw(good.substr(3)).str(),
         TextProtocol::TPD_OutOfBounds},
        {"size larger than the message", Bytes().u8(8).i16(100).raw(good.substr(3)).str(),
         TextProtocol::TPD_Dropped},
        {"size smaller than the message", good + "x", TextProtocol::TPD_Dropped},
        {"empty payload", message(Bytes()), TextProtocol::TPD_OutOfBounds},
        {"first value not a text", message(TextValues().integer(1).text("x")),
         TextProtocol::TPD_Dropped},
        {"name of 10,240 bytes", message(TextValues().text(std::string(10240, 'n'))),
         TextProtocol::TPD_Dropped},
        {"negative name length", message(TextValues().u8(TPDT_String).i32(-1).integer(1)),
         TextProtocol::TPD_OutOfBounds},
        {"name past the end", message(Bytes().u8(TPDT_String).i32(5).raw("abc")),
         TextProtocol::TPD_OutOfBounds},
        {"negative text length",
         message(TextValues().text("n").u8(TPDT_String).i32(-5).raw("abcde")),
         TextProtocol::TPD_OutOfBounds},
        {"text past the end", message(TextValues().text("n").u8(TPDT_String).i32(10).raw("abc")),
         TextProtocol::TPD_OutOfBounds},
        {"integer past the end", message(TextValues().text("n").u8(TPDT_Integer).raw("ab")),
         TextProtocol::TPD_OutOfBounds},
        {"float past the end", message(TextValues().text("n").u8(TPDT_Float)),
         TextProtocol::TPD_OutOfBounds},
        {"tag 3", message(TextValues().text("n").integer(1).u8(3).i32(0)),
         TextProtocol::TPD_InvalidType},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.mWhat);
        std::string name;
        bp::list values;
        // The verdict alone is compared; nothing is promised about what name and values hold after
        // a refusal.
        EXPECT_EQ(decode(c.mBytes, name, values), c.mDecoded);
    }
}

}  // namespace
