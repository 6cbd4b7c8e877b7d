// Activities through the real world on the sample scripts and schedule: the sample activities
// register at start-up, the first schedule update hands them their windows, and a bot lists
// them, asks for information and acts, for player and guild activities alike.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "support/RoadWorld.h"

namespace {

std::string i32(Engine::Int32 value) { return std::string(reinterpret_cast<char*>(&value), 4); }
std::string id(Engine::UInt8 protocol) { return std::string(1, static_cast<char>(protocol)); }
Engine::Int32 at(const char* time) { return Engine::StringUtils::buildTime(time); }

class ActivityRoadTest : public RoadWorld {
protected:
    // The bot's next message of that id after the first seen ones; "" when none comes.
    static std::string next(BotPool& bots, Engine::UInt8 protocol, size_t seen) {
        return bots.waitForSocialMessage(
            0, seen,
            [protocol](const std::string& message) {
                return !message.empty() && static_cast<Engine::UInt8>(message[0]) == protocol;
            },
            kRoadWaitMs);
    }
    // Sends a message and answers the reply of the same id.
    static std::string ask(BotPool& bots, const std::string& message) {
        const size_t seen = bots.socialMessages(0).size();
        bots.sendScriptMessage(0, message);
        return next(bots, static_cast<Engine::UInt8>(message[0]), seen);
    }
};

TEST_F(ActivityRoadTest, ABotListsAsksAndActsOnTheSampleActivities) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = logIn("act");

    // The schedule's third activity has no window in force: order 0, no times; the second is
    // in its first window (order 1), the first in its only one (order 2).
    EXPECT_EQ(id(S2C_GetActivityList) + i32(3) + i32(3) + i32(0) + i32(0) + i32(10) +
                  "First week" + i32(2) + i32(at("2020;1;1;0;0;0")) +
                  i32(at("2029;12;31;23;59;59")) + i32(11) + "Lucky wheel" + i32(1) +
                  i32(at("2020;1;1;0;0;0")) + i32(at("2037;12;31;23;59;59")) + i32(7) +
                  "Sign-in",
              ask(*bots, id(C2S_GetActivityList)))
        << allOutput();
    EXPECT_EQ(id(S2C_GetActivityInfo) + i32(1) + i32(18) + "{\"name\":\"Sign-in\"}",
              ask(*bots, id(C2S_GetActivityInfo) + i32(1)));
    EXPECT_EQ(id(S2C_GetActivityInfo) + i32(42) + i32(2) + "{}",
              ask(*bots, id(C2S_GetActivityInfo) + i32(42)));
    EXPECT_EQ(id(S2C_DoActivityAction) + i32(2) + i32(4) + "spin",
              ask(*bots, id(C2S_DoActivityAction) + i32(2) + i32(4) + "spin"));

    EXPECT_EQ(id(S2C_GetGuildActivityList) + i32(2) + i32(1) + i32(10) + "Guild boss" + i32(2) +
                  i32(11) + "Guild feast",
              ask(*bots, id(C2S_GetGuildActivityList)));
    EXPECT_EQ(id(S2C_GetGuildActivityInfo) + i32(2) + i32(22) + "{\"name\":\"Guild feast\"}",
              ask(*bots, id(C2S_GetGuildActivityInfo) + i32(2)));
    EXPECT_EQ(id(S2C_DoGuildActivityAction) + i32(1) + i32(3) + "hit",
              ask(*bots, id(C2S_DoGuildActivityAction) + i32(1) + i32(3) + "hit"));
    EXPECT_EQ(0, bots->stats().mBadFrames);
}

}  // namespace
