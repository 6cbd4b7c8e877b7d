/*
 * Checks the text helpers against tables of inputs and results: splitting, Base64, UTF-8 checking,
 * local time, identifiers, integer formatting and parsing, hashing and escaping for the log. Each
 * loop sets a SCOPED_TRACE, so a failure names its table row. Several helpers add to what the
 * caller passes in, such as tokens, a text or a length, and the tests start from non-empty values
 * where that matters. The time tests change the process-wide time zone and therefore use a fixture
 * that puts it back.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Engine/StringUtils.h"

namespace {

using Engine::StringUtils;
using Tokens = std::vector<std::string>;

TEST(StringUtils, SplitTable) {
    struct Case {
        const char* text;
        const char* delimiters;
        Tokens expected;
    };
    // Each character of delimiters splits by itself, and n hits give n + 1 tokens, empty ones
    // included: "a;;b;" has three and gives four. Empty text thus gives one empty token, and
    // without delimiters the text stays whole.
    const Case cases[] = {
        {"", ";", {""}},
        {"a;;b;", ";", {"a", "", "b", ""}},
        {"1,2;3", ",;", {"1", "2", "3"}},
        {"abc", ";", {"abc"}},
        {";", ";", {"", ""}},
        {"a;b", "", {"a;b"}},
        {"1,2;3,4;", ";", {"1,2", "3,4", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at \"" << c.delimiters << '"');
        Tokens tokens;
        StringUtils::splitString(c.text, c.delimiters, tokens);
        EXPECT_EQ(tokens, c.expected);
    }
}

// The caller's tokens are not cleared, so a vector that is used again must be emptied first.
TEST(StringUtils, SplitAppendsAfterWhatTokensHeld) {
    Tokens tokens = {"kept"};
    StringUtils::splitString("x;y", ";", tokens);
    EXPECT_EQ(tokens, (Tokens{"kept", "x", "y"}));
}

TEST(StringUtils, CustomRemoveLeavesArgument) {
    std::string src = "a-b-c";
    EXPECT_EQ(StringUtils::customRemove(src, '-'), "abc");
    EXPECT_EQ(src, "a-b-c");
    std::string none = "abc";
    EXPECT_EQ(StringUtils::customRemove(none, '\r'), "abc");
}

// RFC 4648 section 10 vectors.
struct Base64Case {
    std::string bytes;
    std::string text;
};
// The last row needs its explicit length because it starts with a zero byte. Its 24 bits split
// into 0, 15, 60 and 16, which are A, P, 8 and Q, and its 0xff shows whether bytes are taken as
// unsigned.
const Base64Case kBase64Vectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\0\xff\x10", 3), "AP8Q"},
};

// The pointer belongs to s and lasts only as long as s is alive and unchanged, so callers pass a
// named string and give the length separately.
const unsigned char* bytesOf(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(StringUtils, Base64Vectors) {
    for (const Base64Case& c : kBase64Vectors) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            StringUtils::b64Encode(bytesOf(c.bytes), static_cast<Engine::Int32>(c.bytes.size())),
            c.text);
        // Reset for each row, because the decoder adds to this value instead of setting it.
        Engine::Int32 outLength = 0;
        EXPECT_EQ(StringUtils::b64Decode(c.text.data(), static_cast<Engine::Int32>(c.text.size()),
                                         outLength),
                  c.bytes);
        EXPECT_EQ(outLength, static_cast<Engine::Int32>(c.bytes.size()));
    }
}

TEST(StringUtils, Base64LineBreaks) {
    const std::string bytes57(57, 'x');
    const std::string bytes58(58, 'x');
    const std::string line = StringUtils::b64Encode(bytesOf(bytes57), 57);
    // 57 bytes make 19 groups of three, or 76 characters, and the line break is written even
    // though nothing follows: 76 + 2 = 78.
    ASSERT_EQ(line.size(), 78u);
    EXPECT_EQ(line.substr(76), "\r\n");
    EXPECT_EQ(line.substr(0, 4), "eHh4");

    const std::string longer = StringUtils::b64Encode(bytesOf(bytes58), 58);
    // The 58th byte opens a new line, which is not full and so ends without a break.
    EXPECT_EQ(longer, line + "eA==");

    // Line breaks are skipped when decoding, so long texts round-trip.
    std::string big;
    // 7 and 256 share no factor, so the first 256 steps pass through each byte value once. The 300
    // bytes fill five lines of 57 and leave 15 for a sixth.
    for (int i = 0; i < 300; ++i) big.push_back(static_cast<char>(i * 7));
    const std::string text =
        StringUtils::b64Encode(bytesOf(big), static_cast<Engine::Int32>(big.size()));
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    Engine::Int32 outLength = 0;
    EXPECT_EQ(
        StringUtils::b64Decode(text.data(), static_cast<Engine::Int32>(text.size()), outLength),
        big);
    EXPECT_EQ(outLength, 300);
}

TEST(StringUtils, Base64DecodeAddsToOutLength) {
    Engine::Int32 outLength = 10;
    EXPECT_EQ(StringUtils::b64Decode("Zm9v", 4, outLength), "foo");
    EXPECT_EQ(outLength, 13);
}

TEST(StringUtils, Base64DecodeNeverReadsPastLength) {
    // Exactly sized heap buffers without a terminator: AddressSanitizer reports any read
    // beyond them.
    struct Case {
        std::string text;
        std::string bytes;
    };
    // Without padding, two left-over characters still give one byte and three give two. A single
    // one holds 6 bits, too few for a byte, and is dropped, so "Zm9vY" gives "foo".
    const Case cases[] = {
        {"Zm9vYg", "foob"},  {"Zm9vYmE", "fooba"}, {"Zm9vY", "foo"},
        {"Zm9v\r\n", "foo"}, {"Zm", "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<char> exact(c.text.begin(), c.text.end());
        Engine::Int32 outLength = 0;
        EXPECT_EQ(StringUtils::b64Decode(exact.data(), static_cast<Engine::Int32>(exact.size()),
                                         outLength),
                  c.bytes);
        EXPECT_EQ(outLength, static_cast<Engine::Int32>(c.bytes.size()));
    }
    Engine::Int32 outLength = 0;
    // The length ends the reading although more text follows. The negative length gives an empty
    // result and adds nothing, so the sum stays at 3.
    EXPECT_EQ(StringUtils::b64Decode("Zm9vYmFy", 4, outLength), "foo");
    EXPECT_EQ(StringUtils::b64Decode("Zm9v", -1, outLength), "");
    EXPECT_EQ(outLength, 3);
}

TEST(StringUtils, Base64DecodeCountsForeignCharactersAsZero) {
    Engine::Int32 outLength = 0;
    // Four characters counted as zero make 24 zero bits, hence three zero bytes.
    EXPECT_EQ(StringUtils::b64Decode("!!!!", 4, outLength), std::string(3, '\0'));
    // These bytes are negative where char is signed, so the decoder must not use them directly as
    // an index into a table.
    EXPECT_EQ(StringUtils::b64Decode("\xff\xff\xff\xff", 4, outLength), std::string(3, '\0'));
    EXPECT_EQ(outLength, 6);
}

TEST(StringUtils, UTF8Accepted) {
    // Tab, carriage return and line feed pass, unlike the other control characters tried in the
    // refused table. The multi-byte rows sit on the edges of the permitted ranges.
    const char* accepted[] = {
        "",
        "plain text ~",
        "tab\there\r\nline",
        "\xe4\xb8\xad\xe6\x96\x87",  // two CJK characters
        "\xc2\x80\xdf\xbf",          // two-byte bounds
        "\xe0\xa0\x80",              // smallest three-byte form
        "\xed\x9f\xbf",              // last before the surrogates
        "\xee\x80\x80\xef\xbf\xbf",
        "\xf0\x90\x80\x80",  // smallest four-byte form
        "\xf3\xbf\xbf\xbf",
        "\xf4\x8f\xbf\xbf",  // U+10FFFF
    };
    for (const char* text : accepted) {
        // PrintToString writes raw bytes as escapes, so the trace stays readable for rows that are
        // not plain text.
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_TRUE(StringUtils::isUTF8String(text));
    }
}

TEST(StringUtils, UTF8Refused) {
    // In the cut-off rows the terminator stands where a continuation byte is due. It has to count
    // as a mismatch, since a checker that skipped ahead by the expected length would read beyond
    // the string.
    const char* refused[] = {
        "a\x01",
        "\x7f",
        "bell\x07",
        "\xc0\x80",  // overlong two-byte forms
        "\xc1\xbf",
        "\xe0\x9f\xbf",      // overlong three-byte form
        "\xed\xa0\x80",      // surrogate
        "\xf0\x8f\xbf\xbf",  // overlong four-byte form
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "\xf5\x80\x80\x80",
        "\xff",
        "\x80",  // lone continuation byte
        "\xc2",  // cut off by the terminator
        "\xe4\xb8",
        "\xf0\x90\x80",
        "\xe4\x41\x80",  // continuation expected
    };
    for (const char* text : refused) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_FALSE(StringUtils::isUTF8String(text));
    }
    EXPECT_FALSE(StringUtils::isUTF8String(nullptr));
}

// Runs a test in a fixed time zone and restores the caller's afterwards.
class BuildTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        // Kept apart from the value, since an unset TZ and an empty one mean different zones.
        mHadTz = tz != nullptr;
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        if (mHadTz) mSavedTz = tz;
    }
    void TearDown() override {
        if (mHadTz) {
            setenv("TZ", mSavedTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    void useZone(const char* tz) {
        setenv("TZ", tz, 1);
        // Makes the C library take up the new value; changing the environment alone need not reach
        // conversions such as localtime_r.
        tzset();
    }

    bool mHadTz = false;
    std::string mSavedTz;
};

TEST_F(BuildTimeTest, Table) {
    struct Case {
        const char* zone;
        const char* text;
        Engine::Int32 expected;
    };
    // In a POSIX zone the sign is turned round, so CST-8 is eight hours ahead of UTC, and the same
    // wall clock time comes 8 * 3600 = 28800 seconds earlier. A wrong number of fields gives 0,
    // which is also the answer for the epoch, so a caller cannot tell the two apart.
    const Case cases[] = {
        {"UTC0", "2015;3;1;12;0;0", 1425211200},
        {"CST-8", "2015;3;1;12;0;0", 1425182400},  // UTC+8
        {"UTC0", "1970;1;1;0;0;0", 0},
        {"UTC0", "2015;3;1;12;0;5", 1425211205},
        {"UTC0", "2015;3;1;12;0", 0},      // five fields
        {"UTC0", "2015;3;1;12;0;0;0", 0},  // seven fields
        {"UTC0", "", 0},
        {"UTC0", "2015;3;1;12;x;0", 1425211200},  // not a number reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.text);
        useZone(c.zone);
        EXPECT_EQ(StringUtils::buildTime(c.text), c.expected);
    }
    EXPECT_EQ(StringUtils::buildTime(nullptr), 0);
}

// Ids of several threads, more than one random pool each: 32 lower-case hexadecimal digits
// with the version 4 and RFC 4122 variant marks, never repeated.
TEST(StringUtils, UUIDsAre32LowerHexDigitsAndDistinct) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1000;
    // Sized before the threads start, so the outer vector never moves; each thread appends to its
    // own element and needs no lock.
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kPerThread; ++i) made[t].push_back(StringUtils::genUUID());
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<std::string> seen;
    for (const std::vector<std::string>& ids : made) {
        for (const std::string& id : ids) {
            ASSERT_EQ(id.size(), 32u);
            EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
            // Digit 12 carries the version. Digit 16 carries the variant in its two top bits, 10,
            // which leaves 8, 9, a or b.
            EXPECT_EQ(id[12], '4') << id;
            EXPECT_NE(std::string("89ab").find(id[16]), std::string::npos) << id;
            // insert() reports false for an id already in the set, so this finds repeats within a
            // thread as well as between threads.
            EXPECT_TRUE(seen.insert(id).second) << id;
        }
    }
}

// A forked child does not hand out the ids its parent's pool holds next.
TEST(StringUtils, AForkedChildMakesOtherUUIDsThanItsParent) {
    (void)StringUtils::genUUID();  // the parent's pool is filled
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // The child gets a copy of the filled pool. If it simply went on from there, its next id would
    // be the same as the parent's next one.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string id = StringUtils::genUUID();
        const ssize_t written = write(pipeEnds[1], id.data(), id.size());
        // _exit leaves without running the exit handlers or flushing the output buffers that the
        // child copied from the test process.
        _exit(written == static_cast<ssize_t>(id.size()) ? 0 : 1);
    }
    // While the parent held a write end, its read could never see the end of the pipe, and a child
    // that failed to write would leave the loop below waiting.
    close(pipeEnds[1]);
    const std::string parentNext = StringUtils::genUUID();
    char text[32] = {};
    size_t got = 0;
    // A read from a pipe may return fewer bytes than asked, so the loop goes on until 32 have
    // arrived, the pipe ends or an error stops it.
    while (got < sizeof(text)) {
        const ssize_t n = read(pipeEnds[0], text + got, sizeof(text) - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, sizeof(text));
    EXPECT_NE(std::string(text, sizeof(text)), parentNext);
}

TEST(StringUtils, ConvertToString) {
    EXPECT_EQ(StringUtils::ConvertToString(0), "0");
    EXPECT_EQ(StringUtils::ConvertToString(-42), "-42");
    EXPECT_EQ(StringUtils::ConvertToString(2147483647), "2147483647");
}

// Saved lists are read back by other code: the digits must be what "%lld" prints.
TEST(StringUtils, AppendedIntegersReadAsPrintfWritesThem) {
    // The smallest value is written as a subtraction because 9223372036854775808 does not fit long
    // long. It also has no positive counterpart, so turning the sign before printing digits would
    // overflow.
    const long long values[] = {0, 7, -1, 2147483647, -2147483648LL, 9223372036854775807LL,
                                -9223372036854775807LL - 1};
    for (const long long value : values) {
        // The leading x shows that the digits are added behind existing text.
        std::string text = "x";
        StringUtils::appendInt(text, value);
        char expected[32];
        std::snprintf(expected, sizeof(expected), "x%lld", value);
        EXPECT_EQ(text, expected);
    }
    // The width is a minimum that includes the sign: -5 at width 4 gives "-005", while 12345 at
    // width 4 keeps its five digits.
    const int widths[] = {0, 1, 4, 12};
    const int small[] = {0, 5, -5, 123, -123, 1234, -1234, 12345, -12345};
    for (const int width : widths) {
        for (const int value : small) {
            std::string text;
            StringUtils::appendInt(text, value, width);
            char expected[32];
            std::snprintf(expected, sizeof(expected), "%0*d", width, value);
            EXPECT_EQ(text, expected) << width << " " << value;
        }
    }
    std::string records;
    // Commas stand between the numbers and a semicolon closes each record, the last one too, so
    // records can be added one after another with no separator of their own.
    StringUtils::appendIntRecord(records, {1, -2, 3});
    StringUtils::appendIntRecord(records, {40});
    EXPECT_EQ(records, "1,-2,3;40;");
}

}  // namespace

namespace {

// As a signed byte 0xe5 adds 229 - 256 = -27. A hash that took it as 229 would agree on the ASCII
// rows and differ on the last one.
TEST(HashString, OneAtATimeValuesWithSignedBytes) {
    struct Case {
        std::string text;
        Engine::UInt32 expected;
    } cases[] = {
        {"", 0x0u},
        {"a", 0xca2e9442u},
        {"The quick brown fox jumps over the lazy dog", 0x519e91f5u},
        {"\xe5\x90\x8d\xe5\xad\x97", 0xa35dc60fu},  // bytes above 127 count as negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Engine::hashString(c.text), c.expected);
    }
}

}  // namespace

namespace {

TEST(LogText, EscapesWhatCouldForgeOrHideALine) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Some literals are split because a hexadecimal escape takes in each hex digit that follows,
    // so "\x85b" would be read as one number. Percent signs stay as they are, so the result must
    // go to a logger as an argument for %s and not as the format. U+00A0 comes right after the C1
    // range and is kept.
    const Case cases[] = {
        {"plain account_1", "plain account_1"},
        {"admin\n[2026-01-01 00:00:00][ LOG ][Gatehost] Account admin login.",
         "admin\\x0A[2026-01-01 00:00:00][ LOG ][Gatehost] Account admin login."},
        {"a\rb", "a\\x0Db"},
        {"\x1b[2J\x1b[31mred", "\\x1B[2J\\x1B[31mred"},
        {"tab\there\x7f", "tab\\x09here\\x7F"},
        {std::string("nul\0after", 9), "nul\\x00after"},
        // The backslash is escaped too, so that "\x0A" written by a peer stays tellable
        // from an escaped line break.
        {"\\x0A", "\\x5Cx0A"},
        {"100% %s %n", "100% %s %n"},
        // Well-formed UTF-8 stays; invalid bytes, overlong forms, surrogates and cut
        // sequences are escaped byte by byte.
        {"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80"},
        {"\xc3(", "\\xC3("},
        {"\xc0\xaf", "\\xC0\\xAF"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"\xff\xfe", "\\xFF\\xFE"},
        {"end\xe4\xb8", "end\\xE4\\xB8"},
        // C1 controls (U+0085 next line, U+009B control sequence introducer).
        {"a\xc2\x85"
         "b\xc2\x9b"
         "31m",
         "a\\xC2\\x85b\\xC2\\x9B31m"},
        {"\xc2\xa0", "\xc2\xa0"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.expected << '"');
        EXPECT_EQ(Engine::StringUtils::logText(c.text), c.expected);
    }
}

TEST(LogText, LongTextIsCutAtAWholeCharacterAndSaysHowLongItWas) {
    const std::string big(10 * 1024, 'x');
    const std::string cut = Engine::StringUtils::logText(big);
    // The note gives the length before the cut, 10 * 1024 = 10240, and is not counted in the
    // limit.
    EXPECT_EQ(cut, std::string(Engine::StringUtils::kLogTextLimit, 'x') + "...(10240 bytes)");

    // An escape or a multi-byte character that would cross the bound is left out whole.
    const std::string breaks(10, '\n');
    // Each line break grows to four characters. Two make 8, and a third would make 12 against a
    // limit of 10, so the limit applies to the escaped text while the note counts the original 10
    // bytes.
    const std::string escapes = Engine::StringUtils::logText(breaks.data(), breaks.size(), 10);
    EXPECT_EQ(escapes, "\\x0A\\x0A...(10 bytes)");
    // The character needs three bytes behind "ab", 5 in total against a limit of 4, and is dropped
    // whole instead of leaving half a sequence.
    const std::string wide = Engine::StringUtils::logText("ab\xe4\xb8\xad", 5, 4);
    EXPECT_EQ(wide, "ab...(5 bytes)");
    // Text that just fills the limit is not cut and gets no note. A null pointer gives empty text
    // whatever length comes with it.
    EXPECT_EQ(Engine::StringUtils::logText("abcd", 4, 4), "abcd");
    EXPECT_EQ(Engine::StringUtils::logText(nullptr, 5), "");
}

}  // namespace

TEST(StringUtils, ParseInt32TakesOnlyAWholeNumberInRange) {
    struct Case {
        const char* text;
        Engine::Int32 value;
    };
    // Blanks around the number are allowed, while a blank inside it is refused below. The lowest
    // value is written as a subtraction because 2147483648 does not fit an int.
    const Case accepted[] = {{"0", 0},
                             {" 42\t", 42},
                             {"-7", -7},
                             {"2147483647", 2147483647},
                             {"-2147483648", -2147483647 - 1}};
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.text);
        Engine::Int32 out = 99;
        EXPECT_TRUE(Engine::parseInt32(c.text, out));
        EXPECT_EQ(c.value, out);
    }
    // The two long numbers lie one beyond each end of the range, so they must be refused and not
    // wrapped or clamped.
    const char* refused[] = {"", "  ", "12a", "1 2", "0x10", "2147483648", "-2147483649", "1.5"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // Starts at 99 to show that a refusal leaves the caller's value alone, so a default put
        // there beforehand survives.
        Engine::Int32 out = 99;
        EXPECT_FALSE(Engine::parseInt32(text, out));
        EXPECT_EQ(99, out);
    }
}
