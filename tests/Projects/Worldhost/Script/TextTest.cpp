/*
 * Checks how text crosses between C++ byte strings and script strings, and how it is cut to
 * fixed-size fields. The first test calls copyTextField on plain buffers and needs no interpreter.
 * The second starts the sample scripts, sends bytes through toPyText and fromPyText, and ends with
 * a name that a script sets on a pooled player.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <cstring>
#include <string>

#include "Projects/Worldhost/Script/PyText.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

TEST(TextFieldTest, CutsAtACharacterBoundary) {
    struct Case {
        const char* text;
        // Counts the terminating zero: a size of 4 leaves room for three bytes of text.
        size_t fieldSize;
        const char* expected;
    };
    const Case cases[] = {
        {"hello", 64, "hello"},
        {"hello", 4, "hel"},
        {"caf\xc3\xa9", 5, "caf"},          // the two-byte character would be split
        {"caf\xc3\xa9", 6, "caf\xc3\xa9"},  // exactly fits
        {"\xe4\xb8\xad\xe6\x96\x87", 5, "\xe4\xb8\xad"},
        {"\xe4\xb8\xad", 3, ""},
        {"", 8, ""},
        {nullptr, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char field[64];
        // The filler leaves no zero byte in the buffer, so the comparison passes only if
        // copyTextField wrote the terminator itself.
        std::memset(field, 'x', sizeof(field));
        copyTextField(field, c.fieldSize, c.text);
        EXPECT_STREQ(field, c.expected);
    }
    char name[64];
    std::string longName(100, 'n');
    copyTextField(name, sizeof(name), longName.c_str());
    EXPECT_EQ(std::strlen(name), 63u);
}

class ScriptTextTest : public ScriptFixture {};

TEST_F(ScriptTextTest, AnyBytesRoundTripThroughTheScripts) {
    startSample();
    const std::string samples[] = {"plain", "caf\xc3\xa9", "bad \xff\xfe bytes", "half \xe4\xb8"};
    for (const std::string& text : samples) {
        SCOPED_TRACE(text);
        bp::object value = toPyText(text);
        EXPECT_TRUE(PyUnicode_Check(value.ptr()));
        std::string back;
        ASSERT_TRUE(fromPyText(value, back));
        EXPECT_EQ(back, text);
    }
    // Starts non-empty to show that a refused conversion clears the output.
    std::string out = "unchanged";
    EXPECT_FALSE(fromPyText(bp::object(5), out));
    EXPECT_EQ(out, "");
    // A lone surrogate that is no escaped byte cannot be written: refused without an error.
    EXPECT_FALSE(fromPyText(eval("'\\ud800'"), out));
    EXPECT_EQ(PyErr_Occurred(), nullptr);

    // A name set by a script is cut to the 63-byte field on a character boundary.
    Player* player = mPlayers->getPlayer(mPlayers->addBlankPlayer(1, "u", "a", "n"));
    bind("player", player->getPyObject());
    run("player.setName('\\u00e9' * 40)");
    // Each of the 40 characters takes two bytes in UTF-8: 31 of them fill 62 bytes, and a 32nd
    // would need 64.
    EXPECT_EQ(std::strlen(player->getName()), 62u);
}
