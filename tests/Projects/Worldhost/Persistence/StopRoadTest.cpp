// The real world stopped the ways it is stopped in service: signal 31, and the SIGTERM and
// SIGINT of operators and service managers. Each ends it in order, with status 0, and what a
// player did since his last save is in the database afterwards.

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/KeepScript.h"
#include "support/RoadWorld.h"
#include "tools/botclient/TextMessage.h"

namespace {

// An activity object of each registry that the scripts keep no reference to: the registry's
// is the only one, so releasing it at shutdown runs script code.
constexpr Engine::Int32 kUnkeptActivity = 90;
const char* const kUnkeptActivities = R"(

class _UnkeptActivity(object):
    def __init__(self, name):
        self.name = name

    def getName(self):
        return self.name

    def getInfo(self, player):
        return self.name

MMain.registerActivity(90, _UnkeptActivity("unkept"))
MMain.registerGuildActivity(90, _UnkeptActivity("unkept guild"))
)";

std::string i32(Engine::Int32 value) { return std::string(reinterpret_cast<char*>(&value), 4); }
std::string id(Engine::UInt8 protocol) { return std::string(1, static_cast<char>(protocol)); }

class StopRoadTest : public RoadWorld {
protected:
    void SetUp() override {
        RoadWorld::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        appendScript("engine.py", kKeepHandler);
    }

    // The bot keeps colour = value in his script state (answered, so it is in memory).
    void keepColour(BotPool& bots, const std::string& value) {
        const std::string keep = TextMessage("keep").text("colour").text(value).bytes();
        const size_t seen = bots.scriptMessages(0).size();
        bots.sendScriptMessage(0, keep);
        EXPECT_EQ(keep, bots.waitForScriptMessage(0, seen, kRoadWaitMs)) << allOutput();
    }

    // Sends the world a signal and answers the status it ends with; its output is kept.
    int stopWith(int signo) {
        mWorld->signal(signo);
        const int status = mWorld->waitExit();
        mEarlierOutput += mWorld->output();
        mWorld.reset();
        return status;
    }

    // Whether the saved script state of the player named name holds the text ("1" or "0"; a
    // character saved before he had a script state has none).
    std::vector<std::string> savedStateHolds(const std::string& name, const std::string& text) {
        return rows("SELECT IFNULL(LOCATE('" + text + "', pythonData), 0) > 0 FROM Player " +
                    "WHERE name = '" + name + "'");
    }

    // The bot's reply of the message's id to the message; "" when none comes.
    static std::string ask(BotPool& bots, const std::string& message) {
        const size_t seen = bots.socialMessages(0).size();
        const Engine::UInt8 protocol = static_cast<Engine::UInt8>(message[0]);
        bots.sendScriptMessage(0, message);
        return bots.waitForSocialMessage(
            0, seen,
            [protocol](const std::string& reply) {
                return !reply.empty() && static_cast<Engine::UInt8>(reply[0]) == protocol;
            },
            kRoadWaitMs);
    }
};

// With activities that only the registries hold, the orderly stop releases them and goes on
// to its last step: the world ends with status 0, takes no core dump, and the player on line
// is saved.
TEST_F(StopRoadTest, ActivitiesOnlyTheRegistriesHoldAreReleasedInAnOrderlyStop) {
    appendScript("engine.py", kUnkeptActivities);
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = logIn("unkept");
    // Both objects are registered and answer.
    EXPECT_EQ(id(S2C_GetActivityInfo) + i32(kUnkeptActivity) + i32(6) + "unkept",
              ask(*bots, id(C2S_GetActivityInfo) + i32(kUnkeptActivity)))
        << allOutput();
    EXPECT_EQ(id(S2C_GetGuildActivityInfo) + i32(kUnkeptActivity) + i32(12) + "unkept guild",
              ask(*bots, id(C2S_GetGuildActivityInfo) + i32(kUnkeptActivity)))
        << allOutput();
    keepColour(*bots, "violet");

    EXPECT_EQ(0, stopWith(Worldhost::kStopSignal)) << allOutput();
    bots->stop();
    EXPECT_EQ(std::string::npos, allOutput().find("Fatal Python error")) << allOutput();
    EXPECT_EQ("", mDir.read("core.txt"));
    EXPECT_EQ(std::vector<std::string>{"1"}, savedStateHolds("unkept0", "violet")) << allOutput();
}

// SIGTERM and SIGINT ask for the same orderly stop as signal 31: the player on line is saved
// and the world ends with status 0. One character across both stops, a new value each time.
TEST_F(StopRoadTest, TerminateAndInterruptStopInOrder) {
    const struct {
        int mSignal;
        const char* mColour;
    } stops[] = {{SIGTERM, "teal"}, {SIGINT, "amber"}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.mSignal);
        ASSERT_NO_FATAL_FAILURE(startWorld());
        std::unique_ptr<BotPool> bots = logIn("stop");
        keepColour(*bots, stop.mColour);
        // The character's row as his creation wrote it, without the value.
        EXPECT_TRUE(waitFor([&] { return !savedStateHolds("stop0", stop.mColour).empty(); }));
        EXPECT_EQ(std::vector<std::string>{"0"}, savedStateHolds("stop0", stop.mColour));

        EXPECT_EQ(0, stopWith(stop.mSignal)) << allOutput();
        bots->stop();
        EXPECT_EQ(std::vector<std::string>{"1"}, savedStateHolds("stop0", stop.mColour))
            << allOutput();
    }
}

}  // namespace
