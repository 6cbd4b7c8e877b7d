/*
 * Checks that Utf8Text::valid turns arbitrary bytes into well-formed text within a byte limit, and
 * that characterCount counts characters rather than bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/StringUtils.h"
#include "Engine/Utf8Text.h"

namespace {

TEST(Utf8Text, StrayBytesBecomeOneQuestionMarkEachAndACutKeepsWholeCharacters) {
    struct Case {
        std::string text;
        size_t maxBytes;
        std::string expected;
    };
    // Each byte that can't be part of a character gives its own question mark, so the three-byte
    // surrogate gives three. The limit is in bytes: "ab" plus a three-byte character needs 5, and
    // with 4 the whole character is dropped, leaving "ab".
    const Case cases[] = {
        {"plain\n[tab]\t", 64, "plain\n[tab]\t"},
        {"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80", 64,
         "caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80"},
        // Invalid bytes, an overlong form, a surrogate, a cut sequence, a C1 control.
        {"a\xff\xfe"
         "b",
         64, "a??b"},
        {"\xc0\xaf", 64, "??"},
        {"\xed\xa0\x80", 64, "???"},
        {"end\xe4\xb8", 64, "end??"},
        {"\xc3(", 64, "?("},
        {"a\xc2\x85"
         "b",
         64, "a??b"},
        {std::string("nul\0in", 6), 64, std::string("nul\0in", 6)},
        // The bound keeps whole characters only.
        {"ab\xe4\xb8\xad", 4, "ab"},
        {"ab\xe4\xb8\xad", 5, "ab\xe4\xb8\xad"},
        {"ab\xff\xff", 3, "ab?"},
        {"", 8, ""},
    };
    for (const Case& c : cases) {
        // The raw text may hold invalid bytes or a NUL, so the trace shows it through logText.
        SCOPED_TRACE(Engine::StringUtils::logText(c.text));
        EXPECT_EQ(Engine::Utf8Text::valid(c.text.data(), c.text.size(), c.maxBytes), c.expected);
    }
    // A null pointer gives empty text even with a size of 4.
    EXPECT_EQ(Engine::Utf8Text::valid(nullptr, 4, 8), "");
}

TEST(Utf8Text, CharactersAreCountedAsAColumnCountsThem) {
    EXPECT_EQ(Engine::Utf8Text::characterCount("", 0), 0u);
    EXPECT_EQ(Engine::Utf8Text::characterCount("abc", 3), 3u);
    EXPECT_EQ(Engine::Utf8Text::characterCount("caf\xc3\xa9", 5), 4u);
    // Seven bytes are one three-byte and one four-byte character, hence 2.
    EXPECT_EQ(Engine::Utf8Text::characterCount("\xe4\xb8\xad\xf0\x9f\x98\x80", 7), 2u);
}

}  // namespace
