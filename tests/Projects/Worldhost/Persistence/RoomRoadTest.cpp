// Two-seat rooms and the walking-step report through the real world: three bots create, list,
// join, leave and start a room (one of them seated nowhere), the creator leaves memory, and
// a step count reaches the fake web centre.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"
#include "support/FreePort.h"
#include "support/RoadWorld.h"
#include "tools/botclient/BotMatch.h"
#include "tools/botclient/TextMessage.h"

namespace {

// The game scripts with one more text message, "drop": the sender's player is removed from
// the world (his connection is closed first).
const char* const kDropHandler = R"(


def _onDrop(self, player, params):
    MMain.deletePlayer(player)
    return True


Engine.onDrop = _onDrop
Instance.textHandlers["drop"] = Instance.onDrop
)";

// One listed room: index, creator's name, seats, seats taken.
using Listed = std::tuple<Engine::Int32, std::string, int, int>;

class RoomRoadTest : public RoadWorld {
protected:
    void SetUp() override {
        RoadWorld::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        appendScript("engine.py", kDropHandler);
    }

    // Sends a message from a bot and answers his next match message of that id; "" when none
    // comes in time.
    std::string ask(BotPool& bots, Engine::Int32 bot, const std::string& message,
                    Engine::UInt8 id) {
        bots.sendScriptMessage(bot, message);
        const std::string answer = bots.waitForMatchMessage(
            bot, mSeen[bot],
            [id](const std::string& m) { return static_cast<Engine::UInt8>(m[0]) == id; },
            kRoadWaitMs);
        mSeen[bot] = bots.matchMessages(bot).size();
        return answer;
    }

    // The rooms a bot is shown, in listed order.
    std::vector<Listed> list(BotPool& bots, Engine::Int32 bot) {
        const std::string message = ask(bots, bot, BotMatch::getRoomList(), S2C_GetRoomList);
        S2CGetRoomList header{};
        std::vector<Listed> rooms;
        if (message.size() < sizeof(header)) {
            ADD_FAILURE() << "no room list";
            return rooms;
        }
        std::memcpy(&header, message.data(), sizeof(header));
        EXPECT_EQ(sizeof(header) + sizeof(RoomInfo) * static_cast<size_t>(header.mNum),
                  message.size());
        for (size_t at = sizeof(header); at + sizeof(RoomInfo) <= message.size();
             at += sizeof(RoomInfo)) {
            RoomInfo info{};
            std::memcpy(&info, message.data() + at, sizeof(info));
            rooms.emplace_back(info.mIndex, std::string(info.mName, strnlen(info.mName, 64)),
                               info.mMaxPlayerNum, info.mCurPlayerNum);
        }
        return rooms;
    }

    static std::string reply(Engine::UInt8 id, Engine::Int8 result) {
        return std::string({static_cast<char>(id), static_cast<char>(result)});
    }

    size_t mSeen[3] = {0, 0, 0};
};

TEST_F(RoomRoadTest, RoomsAreListedJoinedLeftAndStartedOnlyByTheirSeats) {
    ScratchDir web;
    ProgramProcess centre("FakeWebCentre");
    const int port = pickFreePort();
    ASSERT_TRUE(centre.start(web.path(), {std::to_string(port)}));
    ASSERT_TRUE(centre.waitForOutput("listening on", kRoadWaitMs)) << centre.output();
    mDir.write("wh.config",
               mPeers.config("[Main]\nWebCenterUrl = http://127.0.0.1:" + std::to_string(port) +
                             "/\n[GameDatabase]\nDatabase = " + mDatabase.name() + "\n"));
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = startPool(3, "roomroad");
    bots->login();
    bots->create();
    ASSERT_TRUE(bots->waitUntilPlaying(3, kRoadWaitMs)) << allOutput();
    constexpr Engine::Int32 kCreator = 0;
    constexpr Engine::Int32 kGuest = 1;
    constexpr Engine::Int32 kOther = 2;
    const std::string creatorName = "roomroad0";

    // The creator's own leave closes his room.
    std::string created = ask(*bots, kCreator, BotMatch::createRoom(), S2C_CreateRoom);
    ASSERT_EQ(6u, created.size()) << allOutput();
    EXPECT_EQ(1, created[1]);
    Engine::Int32 room = -1;
    std::memcpy(&room, created.data() + 2, sizeof(room));
    EXPECT_EQ(reply(S2C_LeaveRoom, 1),
              ask(*bots, kCreator, BotMatch::leaveRoom(room), S2C_LeaveRoom));
    EXPECT_TRUE(list(*bots, kOther).empty());

    // One seat taken shows 1, both 2.
    created = ask(*bots, kCreator, BotMatch::createRoom(), S2C_CreateRoom);
    ASSERT_EQ(6u, created.size());
    std::memcpy(&room, created.data() + 2, sizeof(room));
    EXPECT_EQ(std::vector<Listed>{Listed(room, creatorName, 2, 1)}, list(*bots, kOther));
    EXPECT_EQ(reply(S2C_JoinRoom, 1), ask(*bots, kGuest, BotMatch::joinRoom(room), S2C_JoinRoom));
    const std::vector<Listed> full{Listed(room, creatorName, 2, 2)};
    EXPECT_EQ(full, list(*bots, kOther));

    // A player seated elsewhere cannot start it: 18 alone, and the room stays full and open.
    const S2CStartSyn refused{S2C_StartSyn, 0, static_cast<Engine::Int8>(18)};
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&refused), sizeof(refused)),
              ask(*bots, kOther, BotMatch::startSyn(room), S2C_StartSyn));
    EXPECT_EQ(full, list(*bots, kOther));

    // The guest's leave frees his seat, which he takes again.
    EXPECT_EQ(reply(S2C_LeaveRoom, 1),
              ask(*bots, kGuest, BotMatch::leaveRoom(room), S2C_LeaveRoom));
    EXPECT_EQ(std::vector<Listed>{Listed(room, creatorName, 2, 1)}, list(*bots, kOther));
    EXPECT_EQ(reply(S2C_JoinRoom, 1), ask(*bots, kGuest, BotMatch::joinRoom(room), S2C_JoinRoom));

    // The creator leaves memory: his room is no longer listed, and the guest's leave closes it
    // with -1.
    bots->sendScriptMessage(kCreator, TextMessage("drop").bytes());
    ASSERT_TRUE(waitFor([&] { return bots->isClosed(kCreator); })) << allOutput();
    EXPECT_TRUE(list(*bots, kOther).empty());
    EXPECT_EQ(reply(S2C_LeaveRoom, -1),
              ask(*bots, kGuest, BotMatch::leaveRoom(room), S2C_LeaveRoom));
    EXPECT_EQ(reply(S2C_JoinRoom, 12), ask(*bots, kOther, BotMatch::joinRoom(room), S2C_JoinRoom));

    // Nobody was told of a start.
    for (Engine::Int32 bot : {kCreator, kGuest}) {
        for (const std::string& message : bots->matchMessages(bot))
            EXPECT_NE(S2C_StartSyn, static_cast<Engine::UInt8>(message[0])) << bot;
    }

    // A walking-step count goes to the web centre's rank lists as type 4.
    bots->sendScriptMessage(kOther, BotMatch::walkingSteps(1234));
    ASSERT_TRUE(centre.waitForOutput("&svrid=3&t=4&v=1234 HTTP/1.1", kRoadWaitMs))
        << centre.output();
    const std::string output = centre.output();
    const size_t at = output.find("&svrid=3&t=4&v=1234 HTTP/1.1");
    const size_t newline = output.rfind('\n', at);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    const std::string line = output.substr(start, at - start);
    EXPECT_NE(std::string::npos, line.find("GET /private/update_ranks?d=")) << line;
    EXPECT_NE(std::string::npos, line.find("roomroad2")) << line;
    EXPECT_EQ(0, bots->stats().mBadFrames);
}

}  // namespace
