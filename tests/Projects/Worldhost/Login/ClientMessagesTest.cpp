/*
 * Checks the helpers that turn packed message records into bytes and back, and that find the
 * player bound to a client. The tests build a record, flatten it with the local message() helper,
 * hand the bytes to ClientMessages and compare both the result and the output arguments. Output
 * variables and buffers are filled with marker values first, so a write on a refused read, or a
 * byte left over by a copy, becomes visible. Apart from the last test, which needs a player set
 * and a client, the cases work on local data alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/ProtocolData.h"

namespace {

// The bytes of a message: the record, then extra bytes after it.
template <typename T>
std::string message(const T& record, const std::string& extra = "") {
    return ClientMessages::recordBytes(record) + extra;
}

TEST(ClientMessages, ARequestIsTakenAtItsExactLengthOnly) {
    C2SUseRole sent{};
    sent.mProtocol = C2S_UseRole;
    sent.mIndex = 0x01020304;
    const std::string exact = message(sent);
    // Kept in a named string because the table below stores raw pointers into it and into exact,
    // so both must outlive the loop.
    const std::string longer = exact + "x";
    struct Case {
        const char* what;
        const char* data;
        int length;
        bool taken;
    };
    // Length is an int, so -1 must be refused as it stands; converted to an unsigned size it would
    // look enormous. The null row has the right length, so only a check of the pointer can refuse
    // it.
    const Case cases[] = {
        {"exact", exact.data(), static_cast<int>(exact.size()), true},
        {"one short", exact.data(), static_cast<int>(exact.size()) - 1, false},
        {"one long", longer.data(), static_cast<int>(longer.size()), false},
        {"empty", exact.data(), 0, false},
        {"negative", exact.data(), -1, false},
        {"no data", nullptr, static_cast<int>(exact.size()), false},
    };
    for (const Case& c : cases) {
        C2SUseRole read{};
        // Marker: a refused read must leave the caller's record as it was, so -7 has to survive.
        read.mIndex = -7;
        EXPECT_EQ(c.taken, ClientMessages::readRequest(c.data, c.length, read)) << c.what;
        // Packed fields are read by value.
        const Engine::Int32 index = read.mIndex;
        EXPECT_EQ(c.taken ? 0x01020304 : -7, index) << c.what;
    }
}

TEST(ClientMessages, AnActionRequestCarriesExactlyItsDeclaredActionData) {
    struct Case {
        const char* what;
        // Set apart from extra so that the count in the record and the bytes that follow can
        // disagree.
        Engine::Int32 declared;
        std::string extra;
        bool taken;
    };
    // The message must be the record plus exactly the declared count. With 0x7fffffff, adding the
    // record size in 32-bit signed arithmetic would overflow, so the length check must not depend
    // on such a sum.
    const Case cases[] = {
        {"declared bytes", 3, "abc", true}, {"no action data", 0, "", true},
        {"data missing", 3, "ab", false},   {"data beyond", 3, "abcd", false},
        {"negative length", -1, "", false}, {"length past any message", 0x7fffffff, "abc", false},
    };
    for (const Case& c : cases) {
        C2SDoActivityAction sent{};
        sent.mProtocol = C2S_DoActivityAction;
        sent.mActID = 44;
        sent.mActDataLength = c.declared;
        const std::string bytes = message(sent, c.extra);
        C2SDoActivityAction read{};
        // A refused request keeps this text, while an accepted one replaces it even when there are
        // zero bytes of action data.
        std::string action = "untouched";
        EXPECT_EQ(c.taken, ClientMessages::readActionRequest(
                               bytes.data(), static_cast<int>(bytes.size()), read, action))
            << c.what;
        if (c.taken) {
            const Engine::Int32 actID = read.mActID;
            EXPECT_EQ(44, actID) << c.what;
            EXPECT_EQ(c.extra, action) << c.what;
        } else {
            EXPECT_EQ("untouched", action) << c.what;
        }
    }
    C2SDoActivityAction read{};
    std::string action;
    EXPECT_FALSE(ClientMessages::readActionRequest(nullptr, 9, read, action));
    // Five bytes end before the fixed record does, so the declared length can't be read from them.
    EXPECT_FALSE(ClientMessages::readActionRequest("short", 5, read, action));
}

TEST(ClientMessages, ANameFieldHoldsAtMostItsSizeLessOneBytesThenZeros) {
    struct Case {
        const char* what;
        const char* text;
        std::string stored;
    };
    const std::string longest(63, 'n');
    const std::string tooLong = longest + "xyz";
    const Case cases[] = {
        {"short", "Ann", "Ann"},
        {"empty", "", ""},
        {"null", nullptr, ""},
        {"63 bytes", longest.c_str(), longest},
        {"cut to 63", tooLong.c_str(), longest},
    };
    for (const Case& c : cases) {
        char field[64];
        std::memset(field, 'G', sizeof(field));
        // No size is passed: it comes from the array type, so a plain pointer would not do here.
        ClientMessages::copyName(field, c.text);
        EXPECT_EQ(c.stored, std::string(field, c.stored.size())) << c.what;
        // Every byte after the text must be zero, not just the first; for the 63-byte name that
        // leaves index 63 alone.
        for (size_t i = c.stored.size(); i < sizeof(field); ++i)
            ASSERT_EQ('\0', field[i]) << c.what << " at " << i;
    }
    char small[4];
    std::memset(small, 'G', sizeof(small));
    // Four bytes hold three characters and the terminator, so "guild" becomes "gui".
    ClientMessages::copyName(small, "guild");
    EXPECT_EQ(std::string("gui\0", 4), std::string(small, sizeof(small)));
    // A text that holds a NUL keeps its bytes up to the field's limit.
    ClientMessages::copyName(small, std::string("a\0bcd", 5));
    EXPECT_EQ(std::string("a\0b\0", 4), std::string(small, sizeof(small)));
    ClientMessages::copyName(small, std::string());
    // An empty text still overwrites the whole field, including the 'b' left at index 2 by the
    // copy before.
    EXPECT_EQ(std::string(4, '\0'), std::string(small, sizeof(small)));
}

TEST(ClientMessages, ARequestNameEndsAtItsFirstNulOrTheFieldsEnd) {
    char field[8];
    std::memset(field, 'z', sizeof(field));
    // With no NUL in the array, reading has to stop at its eighth byte.
    EXPECT_EQ(std::string(8, 'z'), ClientMessages::fieldText(field));
    field[3] = '\0';
    EXPECT_EQ("zzz", ClientMessages::fieldText(field));
    field[0] = '\0';
    EXPECT_EQ("", ClientMessages::fieldText(field));
}

TEST(ClientMessages, AppendedRecordsKeepTheirPackedBytesInOrder) {
    S2CUseRole first{};
    first.mProtocol = S2C_UseRole;
    first.mIndex = 0x0a0b0c0d;
    ItemBase second{1, 2, 3, -1};
    std::string text = "h";
    ClientMessages::append(text, first);
    ClientMessages::append(text, second);
    std::vector<char> bytes{'h'};
    ClientMessages::append(bytes, first);
    ClientMessages::append(bytes, second);
    // Asserted first because the substr offsets below rely on this length.
    ASSERT_EQ(1 + sizeof(S2CUseRole) + sizeof(ItemBase), text.size());
    EXPECT_EQ(text, std::string(bytes.begin(), bytes.end()));
    // Little-endian, no padding: the id byte, then the index low byte first.
    EXPECT_EQ(std::string("h\x07\x0d\x0c\x0b\x0a", 6), text.substr(0, 6));
    // The second record starts at offset 6, after the 'h' and the five bytes of the first: one
    // byte for 1, then 2 as four bytes, low byte first.
    EXPECT_EQ(std::string("\x01\x02\x00\x00\x00", 5), text.substr(6, 5));
}

TEST(ClientMessages, TheBoundPlayerIsTheOneAtTheClientsPlayerIndex) {
    PlayerSet players;
    ASSERT_TRUE(players.initPlayers(4));
    const Engine::Int32 index = players.addBlankPlayer(1, "uuid-bound", "bound", "Bound");
    ASSERT_GE(index, 0);
    GameClient client;
    // A new client has no player index yet, so both forms find nobody.
    EXPECT_EQ(nullptr, ClientMessages::boundPlayer(&client));
    EXPECT_EQ(nullptr, ClientMessages::boundPlayer(players, &client));
    client.setPlayerIndex(index);
    EXPECT_EQ(players.getPlayer(index), ClientMessages::boundPlayer(&client));
    EXPECT_EQ(players.getPlayer(index), ClientMessages::boundPlayer(players, &client));
    // Rules out the two comparisons above passing merely because both sides were null.
    EXPECT_NE(nullptr, ClientMessages::boundPlayer(&client));
    EXPECT_EQ(nullptr, ClientMessages::boundPlayer(nullptr));
    EXPECT_EQ(nullptr, ClientMessages::boundPlayer(players, nullptr));
    EXPECT_EQ(0, ClientMessages::equippedID(nullptr, 0));
}

}  // namespace
