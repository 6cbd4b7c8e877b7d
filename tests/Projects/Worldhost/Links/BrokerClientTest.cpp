/*
 * Tests the world server's link to the battle broker against a scripted peer on the local machine.
 * A test asks for something through the client, for instance startGame or joinGame; the next
 * update sends the queued orders, and the peer's recorded frames show what went out. In the other
 * direction the peer sends raw records, update reads them, and RecordingHandler turns the
 * callbacks into lines of text to compare. Because orders and events move with update, the tests
 * call it in bounded loops. The later tests take the broker away and check how failed orders and
 * the new login are handled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Public/GProtocols.h"
#include "Projects/Worldhost/Links/Skirmbroker.h"
#include "Projects/Worldhost/Links/support/ScriptedPeer.h"
#include "Projects/Worldhost/Links/BattleHandler.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kWaitMs = 5000;
constexpr int kPollMs = 5;

// Records every battle event as one line of text.
class RecordingHandler : public BattleHandler {
public:
    std::vector<std::string> mEvents;
    // Runs from inside onBGGameOver, after the event is recorded, so a test may end and remove the
    // battle there.
    std::function<void(Engine::Int32)> mOnGameOver;

    void onBGStartGame(Engine::Int32 index, bool ok, const char* host, Engine::Int32 port) override {
        // ok prints as 1 or 0, and an empty host leaves two spaces in a row, as in "start 0 0  0".
        add("start " + std::to_string(index) + " " + std::to_string(ok) + " " + host + " " +
            std::to_string(port));
    }
    void onBGEndGame(Engine::Int32 index, bool ok) override {
        add("end " + std::to_string(index) + " " + std::to_string(ok));
    }
    void onBGGameOver(Engine::Int32 index, Engine::Int32 result) override {
        add("over " + std::to_string(index) + " " + std::to_string(result));
        if (mOnGameOver) mOnGameOver(index);
    }
    void onBGGameDataSync(Engine::Int32 index, const char* data, Engine::Int32) override {
        add("sync " + std::to_string(index) + " " + data);
    }
    void onBGPlayerJoinGame(Engine::Int32 index, const char* uuid, Engine::Int32 result,
                            const char* host, Engine::Int32 port) override {
        // The brackets make an empty host visible: a refused join reads "join 0 c 0 [] 0".
        add("join " + std::to_string(index) + " " + uuid + " " + std::to_string(result) + " [" +
            host + "] " + std::to_string(port));
    }
    void onBGPlayerQuitGame(Engine::Int32 index, const char* uuid, Engine::Int32 result,
                            std::map<Engine::Int32, float>& hp) override {
        std::string line = "quit " + std::to_string(index) + " " + uuid + " " +
                           std::to_string(result);
        // Only the keys go into the line, in ascending order as std::map keeps them; the float
        // values are not recorded.
        for (const auto& entry : hp) line += " " + std::to_string(entry.first);
        add(line);
    }
    void onBGPlayerDead(Engine::Int32 index, const char* uuid) override {
        add("dead " + std::to_string(index) + " " + uuid);
    }
    void onBGPlayerRequestRevive(Engine::Int32 index, const char* uuid, const char* killer,
                                 const char* guild, Engine::Int32 left) override {
        add("need " + std::to_string(index) + " " + uuid + " " + killer + " " + guild + " " +
            std::to_string(left));
    }
    void onBGPlayerRevive(Engine::Int32 index, const char* uuid, Engine::Int32 result) override {
        add("revive " + std::to_string(index) + " " + uuid + " " + std::to_string(result));
    }
    void onBGActorDead(Engine::Int32 index, const char* uuid, const char* killer,
                       Engine::Int32 actorClass) override {
        add("actor " + std::to_string(index) + " " + uuid + " " + killer + " " +
            std::to_string(actorClass));
    }
    void onBGPlayerBuff(Engine::Int32 index, const char* uuid, Engine::Int32 buff,
                        Engine::Int32 result) override {
        add("buff " + std::to_string(index) + " " + uuid + " " + std::to_string(buff) + " " +
            std::to_string(result));
    }

private:
    void add(const std::string& line) { mEvents.push_back(line); }
};

// The tests use result 1 for accepted, 2 for a repeated id and 0 for refused.
std::string loginAnswer(Engine::Int8 result) {
    const GS2CLogin answer{GS2C_Login, result};
    return recordBytes(answer);
}

// A broker stand-in that accepts every login.
ScriptedPeer::OnFrame acceptingBroker() {
    return [](const std::string& frame, const ScriptedPeer::Reply& reply) {
        // The cast matters where char is signed: an id above 127 would otherwise compare as a
        // negative number. Frames other than the login get no answer but can still be read through
        // received().
        if (!frame.empty() && static_cast<Engine::UInt8>(frame[0]) == GC2S_Login) {
            reply(loginAnswer(1));
        }
    };
}

BattleGame::GameDesc twoCamps(const std::string& first, const std::string& second) {
    BattleGame::GameDesc desc;
    desc.mCamps[0].mPlayers[first].mUUID = first;
    desc.mCamps[1].mPlayers[second].mUUID = second;
    return desc;
}

std::string withUUID(const std::string& head, const std::string& uuid) { return head + uuid; }

// The record carries the length of the uuid, and the uuid's bytes follow it without a terminator.
std::string joinResult(Engine::Int32 index, const std::string& uuid, Engine::Int8 result) {
    const GS2CPlayerJoinGame record{GS2C_PlayerJoinGame, index,
                                    static_cast<Engine::Int32>(uuid.size()), result};
    return withUUID(recordBytes(record), uuid);
}

std::string gameOver(Engine::Int32 index, Engine::Int32 result) {
    const GS2CGameOver record{GS2C_GameOver, index, result};
    return recordBytes(record);
}

// A running client against a scripted broker, with its handler.
struct BrokerFixture {
    // Members are destroyed in reverse order, so the client goes before the handler it was given
    // and before the peer. The peer sits in a pointer so that a test can drop the broker halfway.
    std::unique_ptr<ScriptedPeer> peer = std::make_unique<ScriptedPeer>(acceptingBroker());
    RecordingHandler handler;
    Skirmbroker client;

    bool start() {
        // Set before startup, whose own login already waits for the broker's answer.
        client.setLoginWait(2000);
        client.setReconnectPause(20);
        return peer->started() && client.startup(3, "127.0.0.1", peer->port(), &handler);
    }
    // Runs frames until `count` events are recorded (bounded).
    bool framesUntil(size_t count) {
        // count is a minimum: one update may deliver several events, so a test that wants an exact
        // number has to check the size itself.
        for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
            client.update();
            if (handler.mEvents.size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return false;
    }
    // Frames received by the broker with the given id.
    std::vector<std::string> framesWith(Engine::UInt8 id) {
        // Keeps the order of arrival, so index 1 is the second frame with that id.
        std::vector<std::string> out;
        for (const std::string& frame : peer->received()) {
            if (static_cast<Engine::UInt8>(frame[0]) == id) out.push_back(frame);
        }
        return out;
    }
    // Does not call update, so the order must already have been sent by an earlier frame; only its
    // arrival at the peer is awaited.
    bool waitFramesWith(Engine::UInt8 id, size_t count) {
        for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
            if (framesWith(id).size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return false;
    }
    // Starts a battle with one player in each of camps 0 and 1 and runs the frame that sends it.
    Engine::Int32 startBattle(const std::string& first, const std::string& second) {
        // startGame only queues the battle and hands out its index; after the update it is in the
        // table and getGame(index) finds it.
        const Engine::Int32 index = client.startGame(twoCamps(first, second));
        client.update();
        return index;
    }
};

TEST(SkirmbrokerClient, LogsInWithTheServerIDAndWaitsForTheAnswer) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // sent once the login arrives
        bool ok;
        const char* line;
    };
    // In the first case an unrelated frame precedes the answer and must be passed over. The
    // one-byte answer carries the login id but no result and counts as a failure, and the empty
    // list lets the 300 ms wait run out.
    const Case cases[] = {
        {"accepted after another id", {std::string("\x05", 1), loginAnswer(1)}, true,
         "Logined to fight manager server."},
        {"id repeat", {loginAnswer(2)}, false,
         "Login to fight manager server failed because of id repeat."},
        {"refused", {loginAnswer(0)}, false, "Login to fight manager server failed..."},
        {"answer without its result", {std::string(1, static_cast<char>(GS2C_Login))}, false,
         "Login to fight manager server failed..."},
        {"silent broker", {}, false, "Login to fight manager server failed..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&c](const std::string& frame, const ScriptedPeer::Reply& reply) {
            if (static_cast<Engine::UInt8>(frame[0]) != GC2S_Login) return;
            for (const std::string& answer : c.answers) reply(answer);
        });
        ASSERT_TRUE(peer.started());
        RecordingHandler handler;
        Skirmbroker client;
        client.setLoginWait(300);
        testing::internal::CaptureStdout();
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(c.ok, client.startup(42, "127.0.0.1", peer.port(), &handler));
        const auto spent = std::chrono::steady_clock::now() - begin;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find(c.line)) << out;
        // Ten times the 300 ms login wait: room for a slow machine, while a client that ignored
        // the setting and waited far longer would show.
        EXPECT_LT(spent, std::chrono::seconds(3));
        ASSERT_TRUE(peer.waitReceived(1));
        GC2SLogin login;
        ASSERT_EQ(sizeof(login), peer.received()[0].size());
        std::memcpy(&login, peer.received()[0].data(), sizeof(login));
        // Copied into a local first, since the macro takes its arguments by reference and a field
        // of a packed record may not be bindable to one.
        const int serverID = login.mServerID;
        EXPECT_EQ(42, serverID);
        if (c.ok) {
            EXPECT_FALSE(client.startup(42, "127.0.0.1", peer.port(), &handler));
        }
    }
}

TEST(SkirmbrokerClient, UnreachableBrokerFailsWithAnErrorLine) {
    // A port that was just free: nothing listens there.
    Engine::UInt16 port = 0;
    {
        // The end of the block destroys the probe, which frees the port before the client tries
        // it.
        Engine::Net::Server probe(1, 65536, 65536, 65536, false, false);
        ASSERT_TRUE(probe.startService(0));
        port = probe.getListenPort();
    }
    Skirmbroker client;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(client.startup(1, "127.0.0.1", port, nullptr));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find("Connecting to battle manager failed."));
}

TEST(SkirmbrokerClient, ReadsTheBattleGameSettings) {
    ScratchDir dir;
    Engine::ConfigFile cfg;
    ASSERT_TRUE(
        cfg.load(dir.write("guildbattle.config", "[BattleGame]\nPetAttrPercent = 30\n").c_str()));
    Skirmbroker client;
    EXPECT_EQ(&client, Skirmbroker::getInstance());
    client.loadConfig(cfg);
    EXPECT_EQ(30, client.getPetAttrPercent());
    // The config names only PetAttrPercent, so this setting falls back to its default.
    EXPECT_EQ(Skirmbroker::kDefaultGuildBattleBuy, client.getGuildBattleBuy());
}

TEST(SkirmbrokerClient, DescriptionNumbersFollowSinglePrecisionAndSaturate) {
    constexpr Engine::Int32 kMax = std::numeric_limits<Engine::Int32>::max();
    constexpr Engine::Int32 kMin = std::numeric_limits<Engine::Int32>::min();
    struct Case {
        const char* what;
        Engine::Int32 got;
        Engine::Int32 want;
    };
    // The withBonus rows agree with (value + add) x (100 + percent) / 100, cut towards zero: (1000
    // + 100) x 1.5 is 1650, while 100 x 1.19999993 is 119.999993 and gives 119, not 120. Results
    // past Int32 stop at its ends: kMax / 2 x 4 is about twice kMax. petShare takes half of 201 as
    // 100, hpShare half of 1001 as 500, and a NaN share gives 0. The LL in 3LL * kMax forms that
    // product in 64 bits, so it does not overflow before the call.
    const Case cases[] = {
        {"90 with (10, 20): 1.19999993 x 100", Skirmbroker::withBonus(90, 10, 20), 119},
        {"percent 0 keeps the value", Skirmbroker::withBonus(100, 0, 0), 100},
        {"(100, 50) on 1000", Skirmbroker::withBonus(1000, 100, 50), 1650},
        {"sum saturates", Skirmbroker::withBonus(kMax, 10, 0), kMax},
        {"product saturates", Skirmbroker::withBonus(kMax / 2, 0, 300), kMax},
        {"negative product saturates", Skirmbroker::withBonus(kMin / 2, 0, 300), kMin},
        {"pets 101 and 100 at 50", Skirmbroker::petShare(50, 201), 100},
        {"pets beyond Int32", Skirmbroker::petShare(100, 3LL * kMax), kMax},
        {"half of the life", Skirmbroker::hpShare(0.5f, 1001), 500},
        {"no number", Skirmbroker::hpShare(std::nanf(""), 1000), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, c.got) << c.what;
}

TEST(SkirmbrokerClient, BattlesEnterTheTableAtTheNextFrameAndAreSentThen) {
    BrokerFixture f;
    ASSERT_TRUE(f.start());
    BattleGame::PlayerDesc player;
    player.mUUID = "p";
    EXPECT_EQ(0, f.client.startGame(twoCamps("a", "b")));
    EXPECT_EQ(1, f.client.startGame(twoCamps("c", "d")));
    // The indexes are handed out at once, but the battles are still queued: until the update a
    // lookup gives null and a join is refused.
    EXPECT_EQ(nullptr, f.client.getGame(0));
    EXPECT_FALSE(f.client.joinGame(0, player));
    f.client.update();
    ASSERT_NE(nullptr, f.client.getGame(1));
    EXPECT_EQ(1, f.client.getGame(1)->mPlayerCamps.at("d"));
    EXPECT_EQ(f.client.getGame(0), f.client.getGameByPlayerUUID("b"));
    EXPECT_TRUE(f.client.joinGame(0, player));
    ASSERT_TRUE(f.waitFramesWith(GC2S_StartGame, 2));
    GC2SStartGame record;
    // A copy, not a reference: the vector that framesWith returns is gone at the end of this line.
    const std::string sent = f.framesWith(GC2S_StartGame)[1];
    std::memcpy(&record, sent.data(), sizeof(record));
    const int index = record.mGameIndex;
    const Engine::Int64 length = record.mDataLength;
    EXPECT_EQ(1, index);
    // mDataLength counts only the serialized description behind the record, not the record itself.
    EXPECT_EQ(static_cast<Engine::Int64>(sent.size() - sizeof(record)), length);
    BattleGame::GameDesc back;
    Engine::Int32 offset = 0;
    ASSERT_TRUE(BattleGame::deserializeGame(back, sent.data() + sizeof(record),
                                            static_cast<Engine::Int32>(length), offset));
    EXPECT_EQ(1u, back.mCamps.at(1).mPlayers.count("d"));
    EXPECT_TRUE(f.handler.mEvents.empty());
}

TEST(SkirmbrokerClient, StartResultsAreReadByTheirExactLength) {
    BrokerFixture f;
    ASSERT_TRUE(f.start());
    const Engine::Int32 index = f.startBattle("a", "b");
    const GS2CStartGame refused{GS2C_StartGame, index, 0, 0, 0};
    // 11 is not a multiple of four although the record holds a 32-bit index, so it is packed
    // without padding; the exact length checks count on that.
    ASSERT_EQ(11u, sizeof(refused));
    ASSERT_TRUE(f.peer->send(recordBytes(refused) + "x"));  // 12 bytes: dropped
    ASSERT_TRUE(f.peer->send(recordBytes(refused)));
    const GS2CStartGame placed{GS2C_StartGame, index, 1, 9, 9000};
    ASSERT_TRUE(f.peer->send(recordBytes(placed) + "127.0.0.1"));
    ASSERT_TRUE(f.framesUntil(2));
    EXPECT_EQ("start 0 0  0", f.handler.mEvents[0]);
    EXPECT_EQ("start 0 1 127.0.0.1 9000", f.handler.mEvents[1]);
    // The refusal before it left the battle in the table, so the later answer still finds it and
    // stores the host and port.
    EXPECT_EQ("127.0.0.1", f.client.getGame(index)->mHostname);
    EXPECT_EQ(9000, f.client.getGame(index)->mHostport);
}

TEST(SkirmbrokerClient, PlayerResultsKeepTheTableInStep) {
    BrokerFixture f;
    ASSERT_TRUE(f.start());
    const Engine::Int32 index = f.startBattle("a", "b");
    BattleGame::PlayerDesc late;
    late.mUUID = "c";
    late.mCampID = 1;
    ASSERT_TRUE(f.client.joinGame(index, late));
    f.client.update();
    ASSERT_TRUE(f.waitFramesWith(GC2S_PlayerJoinGame, 1));
    EXPECT_EQ(f.client.getGame(index), f.client.getGameByPlayerUUID("c"));
    EXPECT_FALSE(f.client.quitGame(index, "nobody"));

    // A refused join leaves no camp; a result for a player not in the battle is dropped.
    ASSERT_TRUE(f.peer->send(joinResult(index, "c", 0)));
    ASSERT_TRUE(f.peer->send(joinResult(index, "stranger", 1)));
    // A quit announcing 3 actors that carries 1.
    const GS2CPlayerQuitGame quit{GS2C_PlayerQuitGame, index, 1, 3, 1};
    const ActorInfo actor{2, 0.5f};
    ASSERT_TRUE(f.peer->send(recordBytes(quit) + "a" + recordBytes(actor)));
    // A negative actor count is read as no actors, although one follows in the frame: the event
    // line ends after the result.
    const GS2CPlayerQuitGame negative{GS2C_PlayerQuitGame, index, 1, -1, 1};
    ASSERT_TRUE(f.peer->send(recordBytes(negative) + "b" + recordBytes(actor)));
    ASSERT_TRUE(f.framesUntil(3));
    // One more frame, so that an event wrongly raised for the stranger would push the count past
    // 3.
    f.client.update();
    ASSERT_EQ(3u, f.handler.mEvents.size());
    EXPECT_EQ("join 0 c 0 [] 0", f.handler.mEvents[0]);
    EXPECT_EQ("quit 0 a 1 2", f.handler.mEvents[1]);
    EXPECT_EQ("quit 0 b 1", f.handler.mEvents[2]);
    // The refused c and the departed a are both gone from the lookup, and a second quit for a is
    // turned down below.
    EXPECT_EQ(nullptr, f.client.getGameByPlayerUUID("c"));
    EXPECT_EQ(nullptr, f.client.getGameByPlayerUUID("a"));
    EXPECT_EQ(0u, f.client.getGame(index)->mCamps.at(1).mPlayers.count("c"));
    EXPECT_FALSE(f.client.quitGame(index, "a"));
}

TEST(SkirmbrokerClient, LeavingAnOldBattleKeepsTheEntryForTheNewOne) {
    BrokerFixture f;
    ASSERT_TRUE(f.start());
    const Engine::Int32 first = f.startBattle("a", "b");
    // a is now in both battles, and the lookup by uuid names the newer one.
    const Engine::Int32 second = f.startBattle("a", "c");
    ASSERT_EQ(f.client.getGame(second), f.client.getGameByPlayerUUID("a"));
    const GS2CPlayerQuitGame quit{GS2C_PlayerQuitGame, first, 1, 0, 0};
    ASSERT_TRUE(f.peer->send(recordBytes(quit) + "a"));
    ASSERT_TRUE(f.framesUntil(1));
    // The lookup entry may be erased only while it still points at the battle being left;
    // otherwise a could no longer be found in the second battle. Removing the first battle below
    // has to keep to the same rule.
    EXPECT_EQ(f.client.getGame(second), f.client.getGameByPlayerUUID("a"));
    f.client.removeGame(first);
    EXPECT_EQ(f.client.getGame(second), f.client.getGameByPlayerUUID("a"));
}

TEST(SkirmbrokerClient, AGameOverCountsOnceAndACallbackMayEndItsBattle) {
    BrokerFixture f;
    ASSERT_TRUE(f.start());
    const Engine::Int32 index = f.startBattle("a", "b");
    // The handler ends the battle from inside the callback, as the scripts do.
    f.handler.mOnGameOver = [&f](Engine::Int32 gameIndex) {
        // By the time control returns from the callback the battle is gone, so the client must not
        // touch it afterwards.
        f.client.endGame(gameIndex);
        f.client.removeGame(gameIndex);
    };
    ASSERT_TRUE(f.peer->send(gameOver(index, 1)));
    ASSERT_TRUE(f.peer->send(gameOver(index, 1)));  // already over
    ASSERT_TRUE(f.peer->send(gameOver(77, 1)));     // never started
    ASSERT_TRUE(f.framesUntil(1));
    ASSERT_TRUE(f.waitFramesWith(GC2S_EndGame, 1));
    // Ten extra frames give the repeated result and the one for battle 77 time to be read; the
    // list must still hold one line.
    for (int i = 0; i < 10; ++i) f.client.update();
    EXPECT_EQ(std::vector<std::string>{"over 0 1"}, f.handler.mEvents);
    EXPECT_EQ(nullptr, f.client.getGame(index));
}

TEST(SkirmbrokerClient, EventsOfAPlayerInTheBattleReachTheHandler) {
    BrokerFixture f;
    ASSERT_TRUE(f.start());
    const Engine::Int32 index = f.startBattle("a", "b");
    const GS2CPlayerDead dead{GS2C_PlayerDead, index, 1};
    // After the index come 30, which the event prints last, and the lengths 1, 4 and 2 of "a",
    // "kill" and "gu". The short frame below lacks the last 2 bytes.
    const GS2CPlayerRequestRevive need{GS2C_PlayerRequestRevive, index, 30, 1, 4, 2};
    const GS2CActorDead actor{GS2C_ActorDead, index, 3, 1, 1};
    const GS2CPlayerRevive revive{GS2C_PlayerRevive, index, 1, 1};
    const GS2CPlayerBuff buff{GS2C_PlayerBuff, index, 1, 8, 1};
    const GS2CGameDataSync sync{GS2C_GameDataSync, index, 2};
    const GS2CEndGame end{GS2C_EndGame, index, 1};
    ASSERT_TRUE(f.peer->send(recordBytes(dead) + "a"));
    ASSERT_TRUE(f.peer->send(recordBytes(need) + "a" + "kill" + "gu"));
    ASSERT_TRUE(f.peer->send(recordBytes(need) + "a" + "kill"));  // short: dropped
    ASSERT_TRUE(f.peer->send(recordBytes(actor) + "a" + "b"));
    ASSERT_TRUE(f.peer->send(recordBytes(revive) + "a"));
    ASSERT_TRUE(f.peer->send(recordBytes(buff) + "z"));  // not in the battle: dropped
    ASSERT_TRUE(f.peer->send(recordBytes(buff) + "a"));
    ASSERT_TRUE(f.peer->send(recordBytes(sync) + "{}"));
    ASSERT_TRUE(f.peer->send(recordBytes(end)));
    ASSERT_TRUE(f.peer->send(std::string("\x63", 1)));  // unknown id
    // Ten frames went out; the short one, the one for z and the unknown id are dropped, which
    // leaves seven events in the order sent.
    ASSERT_TRUE(f.framesUntil(7));
    const std::vector<std::string> expected = {
        "dead 0 a",   "need 0 a kill gu 30", "actor 0 a b 3", "revive 0 a 1",
        "buff 0 a 8 1", "sync 0 {}",         "end 0 1"};
    EXPECT_EQ(expected, f.handler.mEvents);
    // A ping is answered at once.
    ASSERT_TRUE(f.peer->send(std::string(1, static_cast<char>(GS2C_Ping))));
    for (int waited = 0; waited < kWaitMs && f.framesWith(GC2S_Ping).empty(); waited += kPollMs) {
        f.client.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    EXPECT_EQ(1u, f.framesWith(GC2S_Ping).size());
}

TEST(SkirmbrokerClient, OrdersAreSentInOrderAndAnOutageReportsThemFailed) {
    auto f = std::make_unique<BrokerFixture>();
    ASSERT_TRUE(f->start());
    const Engine::Int32 index = f->startBattle("a", "b");
    ASSERT_TRUE(f->client.setBuff(index, "a", 5, 20, 60));
    ASSERT_TRUE(f->client.revive(index, "b", 1));
    ASSERT_TRUE(f->client.quitGame(index, "b"));
    // z is not in the battle, so the order is turned down and no frame for it appears below.
    EXPECT_FALSE(f->client.setBuff(index, "z", 5, 20, 60));
    f->client.update();
    // The buff goes out last, so once it has arrived the frames before it are there too.
    ASSERT_TRUE(f->waitFramesWith(GC2S_PlayerBuff, 1));
    const std::vector<std::string> frames = f->peer->received();
    std::vector<int> ids;
    for (const std::string& frame : frames) ids.push_back(static_cast<Engine::UInt8>(frame[0]));
    // The calls were buff, revive, quit, yet the frames leave as quit, revive, buff: one update
    // sends the queued orders by kind, not by the time of the call.
    EXPECT_EQ((std::vector<int>{GC2S_Login, GC2S_StartGame, GC2S_PlayerQuitGame,
                                GC2S_PlayerRequestRevive, GC2S_PlayerBuff}),
              ids);
    GC2SPlayerBuff buff;
    std::memcpy(&buff, frames.back().data(), sizeof(buff));
    const int percent = buff.mAttrPercent;
    const int duration = buff.mDuration;
    EXPECT_EQ(20, percent);
    EXPECT_EQ(60, duration);
    EXPECT_EQ(std::string("a"), frames.back().substr(sizeof(buff)));

    // The broker goes away: orders are still taken and reported as failed.
    RecordingHandler& handler = f->handler;
    handler.mEvents.clear();
    f->peer.reset();
    std::string uuid;
    for (int attempt = 0; attempt < kWaitMs / kPollMs && handler.mEvents.empty(); ++attempt) {
        // Until the loss is seen a join may still be handed to the dead link.
        BattleGame::PlayerDesc player;
        // Each attempt gets a new uuid, c0, c1 and so on, so that the failure can be matched to
        // its join. The loop ends in the frame that reports it, so uuid still holds that name
        // afterwards.
        uuid = player.mUUID = "c" + std::to_string(attempt);
        ASSERT_TRUE(f->client.joinGame(index, player));
        f->client.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    ASSERT_FALSE(handler.mEvents.empty());
    EXPECT_EQ("join 0 " + uuid + " 0 [] 0", handler.mEvents[0]);
    f->client.shutdown();
}

// The client logged in to an accepting broker, that broker gone and nextBroker started on the
// same port (null, with the failure added, when a broker cannot start or the login fails).
std::unique_ptr<ScriptedPeer> loseTheLink(Skirmbroker& client, RecordingHandler& handler,
                                          ScriptedPeer::OnFrame nextBroker) {
    auto peer = std::make_unique<ScriptedPeer>(acceptingBroker());
    // Noted while the first broker is alive, since the second one has to take the same port: the
    // client reconnects to the address it was given.
    const Engine::UInt16 port = peer->port();
    client.setReconnectPause(20);
    if (!peer->started() || !client.startup(9, "127.0.0.1", port, &handler)) {
        ADD_FAILURE() << "the first broker or the login failed";
        return nullptr;
    }
    // The old broker must be gone before the new one is built, or the port would still be taken.
    peer.reset();
    peer = std::make_unique<ScriptedPeer>(std::move(nextBroker), port);
    if (!peer->started()) {
        ADD_FAILURE() << "the second broker did not start on port " << port;
        return nullptr;
    }
    return peer;
}

TEST(SkirmbrokerClient, ALostLinkIsRebuiltAndLoggedInAgain) {
    RecordingHandler handler;
    Skirmbroker client;
    // The same port again, refusing the first re-login: the next try follows after a pause,
    // and no order goes out before a login is accepted.
    std::atomic<int> logins{0};
    // logins is declared before the peer whose callback refers to it, so it outlives that peer.
    // The login at the first broker is not counted.
    std::unique_ptr<ScriptedPeer> peer = loseTheLink(
        client, handler, [&logins](const std::string& frame, const ScriptedPeer::Reply& reply) {
            if (static_cast<Engine::UInt8>(frame[0]) != GC2S_Login) return;
            // The first re-login gets 0, refused; the second and later ones get 1.
            reply(loginAnswer(++logins == 1 ? 0 : 1));
        });
    ASSERT_TRUE(peer);
    (void)client.startGame(twoCamps("a", "b"));
    bool started = false;
    for (int waited = 0; waited < 3 * kWaitMs && !started; waited += kPollMs) {
        client.update();
        int seen = 0;
        // The received frames are gone through from the start in each round, so seen is the number
        // of logins that arrived before the order.
        for (const std::string& frame : peer->received()) {
            if (static_cast<Engine::UInt8>(frame[0]) == GC2S_Login) ++seen;
            if (static_cast<Engine::UInt8>(frame[0]) == GC2S_StartGame) {
                EXPECT_GE(seen, 2) << "an order went out before the login was accepted";
                started = true;
            }
        }
        if (!started) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            // Starts failed during the outage are started again until one goes out.
            if (!handler.mEvents.empty()) {
                // Cleared so that the next round sees new failures only; the failed start is not
                // sent later by itself, so a new one is queued.
                handler.mEvents.clear();
                (void)client.startGame(twoCamps("a", "b"));
            }
        }
    }
    EXPECT_TRUE(started);
    EXPECT_GE(logins, 2);
    client.shutdown();
}

// The frame keeps reading the link while the reconnect thread waits for its re-login answer:
// the answer goes to the login, which is accepted at its first try, and orders follow.
TEST(SkirmbrokerClient, AFrameReadingDuringAReLoginLeavesTheAnswerToTheLogin) {
    RecordingHandler handler;
    Skirmbroker client;
    // Shorter than the 5000 ms the loop may run, so a login whose answer was taken away would time
    // out and be tried again within the test, and logins would reach 2.
    client.setLoginWait(2000);
    std::atomic<int> logins{0};
    std::unique_ptr<ScriptedPeer> peer = loseTheLink(
        client, handler, [&logins](const std::string& frame, const ScriptedPeer::Reply& reply) {
            if (static_cast<Engine::UInt8>(frame[0]) != GC2S_Login) return;
            ++logins;
            reply(loginAnswer(1));
        });
    ASSERT_TRUE(peer);
    (void)client.startGame(twoCamps("a", "b"));
    bool started = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    // Bounded by the clock rather than by counted sleeps, since the rounds do not sleep.
    while (!started && std::chrono::steady_clock::now() < until) {
        // As often as the link lets it: a frame that took the login answer would show here.
        client.update();
        for (const std::string& frame : peer->received())
            started = started || static_cast<Engine::UInt8>(frame[0]) == GC2S_StartGame;
        // A start that failed while the link was down is asked again.
        if (!started && !handler.mEvents.empty()) {
            handler.mEvents.clear();
            (void)client.startGame(twoCamps("a", "b"));
        }
    }
    EXPECT_TRUE(started);
    // The login at the first broker is not in this count, so the 1 is the re-login alone.
    EXPECT_EQ(1, logins.load());
    client.shutdown();
}

}  // namespace
