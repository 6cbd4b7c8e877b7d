#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Projects/Worldhost/Social/ChatSystem.h"
#include "support/ScratchDir.h"

namespace {

struct Utf8Case {
    std::string mBytes;
    std::vector<Engine::UInt32> mCodes;  // completed code points in order
};

std::vector<Engine::UInt32> codesOf(const std::string& bytes) {
    std::vector<Engine::UInt32> codes;
    Engine::UInt32 code = 0;
    Engine::Int32 left = 0;
    Engine::Int32 count = 0;
    for (char byte : bytes)
        if (ChatSystem::checkUTF8(static_cast<unsigned char>(byte), code, left, count))
            codes.push_back(code);
    return codes;
}

TEST(ChatText, CodePointsPackTheirBytesBigEndian) {
    const Utf8Case cases[] = {
        {"a", {'a'}},
        {"\xC3\xA9", {0xC3A9}},
        {"\xE5\x9D\x8F", {0xE59D8F}},
        {"\xF0\x9F\x98\x80", {0xF09F9880}},
        // A stray continuation byte leads a three-byte sequence; F8-FF are skipped.
        {"\x80" "ab", {0x806162}},
        {"\xF8" "a\xFF" "b", {'a', 'b'}},
        // An incomplete last sequence completes nothing.
        {"a\xE5\x9D", {'a'}},
    };
    for (const Utf8Case& entry : cases) EXPECT_EQ(entry.mCodes, codesOf(entry.mBytes));
}

TEST(ChatText, WordsAreMaskedWhereTheWalkReachesALeaf) {
    ScratchDir dir;
    ChatSystem chat;
    ASSERT_TRUE(chat.loadFilterTable(
        dir.write("words.txt", "word\tnote\nab\t1\nabc\t2\n\xE5\x9D\x8F\t3\n").c_str()));
    // The tree is built from the same rows: mask through a private copy of the loader.
    ChatSystem::FilterMap root;
    auto add = [&root](const std::string& word) {
        ChatSystem::FilterMap* node = &root;
        for (Engine::UInt32 code : codesOf(word)) {
            auto& child = node->mMap[code];
            if (!child) child = std::make_unique<ChatSystem::FilterMap>();
            node = child.get();
        }
    };
    add("ab");
    add("abc");
    add("\xE5\x9D\x8F");
    struct Case {
        const char* mIn;
        const char* mOut;
    };
    const Case cases[] = {
        {"xaby", "xaby"},          // "ab" is a prefix of "abc": never masked alone
        {"xabcy", "x***y"},
        {"a/abc abc", "a/abc ***"},  // from the first slash up to the space: untouched
        {"/abc abc/abc", "/abc ***/***"},  // later slashes do nothing
        {"aabc", "a***"},          // the miss restarts at the root with the failing letter
        {"x\xE5\x9D\x8Fy", "x***y"},  // each byte of a masked character
        {"", ""},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(entry.mOut, ChatSystem::maskText(&root, entry.mIn)) << entry.mIn;
    // Without a tree every text passes unchanged.
    EXPECT_EQ("abc", ChatSystem::maskText(nullptr, "abc"));

    // Missing file: false, logged.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(chat.loadFilterTable(dir.file("missing.txt").c_str()));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                     "Load " + dir.file("missing.txt") + " failed."));
}

TEST(ChatText, PrivateLinesNameTheirReceiver) {
    struct Case {
        std::string mText;
        bool mValid;
        std::string mReceiver;
        std::string mMessage;
    };
    const std::string longName(63, 'n');
    const Case cases[] = {
        {"/Bob hello", true, "Bob", " hello"},
        {"/" + longName + " hi", true, longName, " hi"},
        {"/" + longName + "n hi", false, "", ""},
        {"/Bob", false, "", ""},
        {"/Bob ", false, "", ""},
        {"/ hello", false, "", ""},
        {"hello /Bob x", true, "", "hello /Bob x"},
    };
    for (const Case& entry : cases) {
        ChatSystem::ChatContent content;
        content.mMessage = entry.mText;
        EXPECT_EQ(entry.mValid, ChatSystem::readPrivateLine(content)) << entry.mText;
        if (!entry.mValid) continue;
        EXPECT_EQ(entry.mReceiver, content.mReceiverName) << entry.mText;
        EXPECT_EQ(entry.mMessage, content.mMessage) << entry.mText;
    }
}

}  // namespace
