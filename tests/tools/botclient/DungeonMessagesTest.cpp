/*
 * Checks that BotPool::dungeonMessageLength finds where the first message of a frame ends, so that
 * what is packed behind it can be read next. Frames are built field by field, and one zero byte
 * after a whole message shows that the length stops at the counted records. A damaged dungeon
 * message gives the whole frame size, and any other id tested gives 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "Projects/Worldhost/ProtocolData.h"
#include "support/Bytes.h"
#include "tools/botclient/BotPool.h"

namespace {

Engine::Int32 lengthOf(const std::string& frame) {
    return BotPool::dungeonMessageLength(frame.data(), static_cast<Engine::Int32>(frame.size()));
}

TEST(BotDungeonMessages, FinishRepliesAndDungeonListsAreSplitByTheirCounts) {
    // A finish reply with one resource and two items, then a ping.
    const std::string finish = Bytes()
                                   .i8(S2C_FinishScene)
                                   .i32(100)
                                   .i32(200)
                                   .i32(1)
                                   .i32(2)
                                   .i32(0)
                                   .i32(1)
                                   .i32(5)
                                   .i8(4)
                                   .i32(44011001)
                                   .i32(3)
                                   .i32(-1)
                                   .i8(3)
                                   .i32(5001)
                                   .i32(2)
                                   .i32(-1);
    // The id and five 32-bit fields take 21 bytes, the resource 8, and each item 13 (one 8-bit and
    // three 32-bit fields): 55 in all.
    ASSERT_EQ(finish.size(), 21u + 8 + 2 * 13);
    EXPECT_EQ(lengthOf(finish + std::string(1, '\0')), static_cast<Engine::Int32>(finish.size()));

    // Two dungeons (the first with two loot ids) and one taken reward, then a ping.
    const std::string list = Bytes()
                                 .i8(S2C_GetDungeonList)
                                 .i32(1)
                                 .i32(1)
                                 .i16(2)
                                 .i16(1)
                                 .i32(20101)
                                 .i8(0)
                                 .i8(3)
                                 .i8(-1)
                                 .i32(2)
                                 .i32(7001)
                                 .i32(7002)
                                 .i32(20102)
                                 .i8(1)
                                 .i8(0)
                                 .i8(0)
                                 .i32(0)
                                 .i32(1)
                                 .i32(2)
                                 .i32(3);
    // The last two 16-bit fields of the 13-byte head count dungeons and rewards. A dungeon takes
    // 11 bytes plus 4 for each loot id, so 19 and 11 here, and the reward takes 12.
    ASSERT_EQ(list.size(), 13u + 11 + 8 + 11 + 12);
    EXPECT_EQ(lengthOf(list + std::string(1, '\0')), static_cast<Engine::Int32>(list.size()));

    // Counts that announce more than the frame holds, or negative ones, take the rest.
    const std::string cut = list.substr(0, list.size() - 5);
    // The cut leaves 7 of the reward's 12 bytes, so the result is all 50 that remain.
    EXPECT_EQ(lengthOf(cut), static_cast<Engine::Int32>(cut.size()));
    std::string negative = finish;
    // Bytes 9 to 12 hold the resource count; all at 0xff they make it -1.
    negative[9] = '\xff', negative[10] = '\xff', negative[11] = '\xff', negative[12] = '\xff';
    EXPECT_EQ(lengthOf(negative), static_cast<Engine::Int32>(negative.size()));
    EXPECT_EQ(lengthOf(std::string(1, static_cast<char>(S2C_FinishScene))), 1);
    EXPECT_EQ(lengthOf(Bytes().i8(S2C_Ping).i32(1)), 0) << "other ids are not dungeon messages";
}

}  // namespace
