/*
 * Tests the bot in three layers, each resting on the one before: turning message bytes into
 * events, cutting a byte stream into messages, and playing a battle against running server
 * programs. For the battles, the fixture starts the broker and the host, then acts as the world
 * server that places alice against bob. A bot connects, logs in, reports itself loaded and waits
 * for the start, in that order. What a bot receives is appended to its event list, so tests take a
 * mark before an action and search from there. That keeps answers to earlier actions out of the
 * result.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BattleBot.h"
#include "BotFleet.h"
#include "BotLink.h"
#include "Engine/Compress.h"
#include "Engine/Timer.h"
#include "Projects/Skirmbroker/support/BrokerProcess.h"
#include "Projects/Skirmbroker/support/Peer.h"
#include "support/BattleTestKit.h"
#include "support/Bytes.h"
#include "support/HostProcess.h"

// The battle bot: its reading of every server record, and bots playing a battle that a fake
// world server placed through the real Skirmbroker on the real Skirmhost.

namespace {

constexpr int kMap = 987654;
// The id the fake world server registers under at the broker.
constexpr int kWorldID = 3;
// A skill id that no skill table holds: every cast of it is refused the same way.
constexpr int kUnknownSkill = 4242;
// The result code the host answers with when the skill is not in its table.
constexpr int kCastResultNoSkill = 7;

// ---- Reading the records ----

template <typename T>
T as(const bot::Event& e) {
    // get_if gives null for another event type where std::get would throw. A mismatch is recorded
    // as a failure and a default record returned, so the remaining checks still run.
    const T* t = std::get_if<T>(&e);
    EXPECT_NE(nullptr, t) << "event index " << e.index();
    return t != nullptr ? *t : T();
}

TEST(BattleBotDecode, EveryServerRecordBecomesItsEvent) {
    // A player in camp 1 with one role, class 2 at 50 HP, and class 2 as the current one; the
    // create player case reads these values back.
    BattleGame::PlayerDesc desc = kit::player("zed", 1, {kit::role(2, 50)}, 2);
    const struct {
        const char* name;
        std::string bytes;
        std::function<void(const bot::Event&)> check;
    } cases[] = {
        {"login", Bytes().u8(1).u8(1).i32(4).i32(1),
         [](const bot::Event& e) {
             // The record is an id byte, an ok byte and two 32-bit integers: 10 bytes in all.
             const auto v = as<bot::Login>(e);
             EXPECT_TRUE(v.ok);
             EXPECT_EQ(4, v.playerIndex);
             EXPECT_EQ(1, v.campID);
         }},
        {"game init",
         Bytes()
             .u8(2)
             .i32(77)
             .i32(2)
             .i32(2)
             .i32(1)
             .i32(2)
             .i32(11)
             .i32(12)
             .i32(3)
             .i32(0)
             .i32(1001)
             .i32(3001),
         [](const bot::Event& e) {
             // After the map id come two counts, both 2 here: one for weapons, one for class
             // groups. Class 1 then lists two models, 11 and 12, class 3 lists none, and the two
             // weapons close the message.
             const auto v = as<bot::GameInit>(e);
             EXPECT_EQ(77, v.mapID);
             EXPECT_EQ((std::vector<Engine::Int32>{11, 12}), v.models.at(1));
             // A class announced with no models must still have an entry, since at() throws for a
             // missing key.
             EXPECT_TRUE(v.models.at(3).empty());
             EXPECT_EQ((std::vector<Engine::Int32>{1001, 3001}), v.weapons);
         }},
        {"game start", Bytes().u8(3), [](const bot::Event& e) { as<bot::GameStart>(e); }},
        {"game over", Bytes().u8(4), [](const bot::Event& e) { as<bot::GameOver>(e); }},
        {"move", Bytes().u8(5).i32(2).f32(1.0f).f32(1.5f).f32(-2.5f).f32(6).f32(8),
         [](const bot::Event& e) {
             const auto v = as<bot::MoveTo>(e);
             EXPECT_EQ(2, v.playerIndex);
             EXPECT_EQ(1.0f, v.speed);
             // The floats in these cases, such as 1.5 and -2.5, are exact in binary, so plain
             // equality is right.
             EXPECT_EQ(1.5f, v.from.x);
             EXPECT_EQ(-2.5f, v.from.y);
             EXPECT_EQ(6.0f, v.to.x);
             EXPECT_EQ(8.0f, v.to.y);
         }},
        {"stop", Bytes().u8(6).i32(3).f32(0.25f).f32(-4),
         [](const bot::Event& e) {
             const auto v = as<bot::StopMove>(e);
             EXPECT_EQ(3, v.playerIndex);
             EXPECT_EQ(0.25f, v.at.x);
             EXPECT_EQ(-4.0f, v.at.y);
         }},
        {"switch", Bytes().u8(7).i32(1).i32(3),
         [](const bot::Event& e) {
             const auto v = as<bot::SwitchActor>(e);
             EXPECT_EQ(1, v.playerIndex);
             EXPECT_EQ(3, v.actorClass);
         }},
        {"cast", Bytes().u8(8).i32(5).i32(1210001).f32(1).f32(2).f32(0).f32(-1),
         [](const bot::Event& e) {
             const auto v = as<bot::CastSkill>(e);
             EXPECT_EQ(5, v.playerIndex);
             EXPECT_EQ(1210001, v.skillID);
             EXPECT_EQ(2.0f, v.at.y);
             EXPECT_EQ(-1.0f, v.direction.y);
         }},
        {"cast result", Bytes().u8(9).u8(3),
         [](const bot::Event& e) { EXPECT_EQ(3, as<bot::CastSkillResult>(e).result); }},
        {"create player", Bytes().u8(10).i32(6).f32(9).f32(-9).f32(0).f32(1).text(kit::bytes(desc)),
         [](const bot::Event& e) {
             const auto v = as<bot::CreatePlayer>(e);
             EXPECT_EQ(6, v.playerIndex);
             EXPECT_EQ(9.0f, v.at.x);
             EXPECT_EQ(1.0f, v.direction.y);
             // The description follows the fixed fields without a length of its own and must use
             // up the rest of the message.
             EXPECT_EQ("zed", v.desc.mUUID);
             EXPECT_EQ(2, v.desc.mCurActorClass);
             ASSERT_EQ(1u, v.desc.mRoles.size());
             EXPECT_EQ(50, v.desc.mRoles[0].mCurHP);
         }},
        {"remove", Bytes().u8(11).i32(7),
         [](const bot::Event& e) { EXPECT_EQ(7, as<bot::RemovePlayer>(e).playerIndex); }},
        {"quit", Bytes().u8(12).i32(8),
         [](const bot::Event& e) { EXPECT_EQ(8, as<bot::PlayerQuit>(e).playerIndex); }},
        {"revive", Bytes().u8(13).i32(9),
         [](const bot::Event& e) { EXPECT_EQ(9, as<bot::PlayerRevive>(e).playerIndex); }},
        {"damage", Bytes().u8(14).i32(1).i32(2).i32(1110001).i32(95).i32(905).u8(1),
         [](const bot::Event& e) {
             const auto v = as<bot::Damage>(e);
             EXPECT_EQ(1, v.casterIndex);
             EXPECT_EQ(2, v.targetIndex);
             EXPECT_EQ(1110001, v.skillID);
             EXPECT_EQ(95, v.damage);
             EXPECT_EQ(905, v.curHP);
             EXPECT_TRUE(v.critical);
         }},
        {"heal", Bytes().u8(15).i32(3).i32(3).i32(1310002).i32(150).i32(1000).u8(0),
         [](const bot::Event& e) {
             const auto v = as<bot::Heal>(e);
             EXPECT_EQ(3, v.casterIndex);
             EXPECT_EQ(150, v.heal);
             EXPECT_EQ(1000, v.curHP);
             EXPECT_FALSE(v.critical);
         }},
        {"defense state", Bytes().u8(16).i32(0).i32(1).u8(5),
         [](const bot::Event& e) {
             const auto v = as<bot::DefenseState>(e);
             EXPECT_EQ(0, v.casterIndex);
             EXPECT_EQ(1, v.targetIndex);
             EXPECT_EQ(5, v.state);
         }},
        {"game data", Bytes().u8(17).i32(1).i32(30).i32(100).i32(-1),
         [](const bot::Event& e) {
             const auto v = as<bot::GameData>(e);
             EXPECT_EQ(1, v.contestCampID);
             EXPECT_EQ(30, v.contestProgress);
             EXPECT_EQ(100, v.contestProgressMax);
             // -1 must come back as a signed value, not as a large number; the same goes for
             // killByIndex below.
             EXPECT_EQ(-1, v.occupationalCampID);
         }},
        {"actor dead", Bytes().u8(18).i32(2).i32(3).i32(-1),
         [](const bot::Event& e) {
             const auto v = as<bot::ActorDead>(e);
             EXPECT_EQ(2, v.playerIndex);
             EXPECT_EQ(3, v.actorClass);
             EXPECT_EQ(-1, v.killByIndex);
         }},
        {"cooldown", Bytes().u8(19).i32(0).i32(1).i32(1110001).i32(1500),
         [](const bot::Event& e) {
             const auto v = as<bot::Cooldown>(e);
             EXPECT_EQ(1, v.actorClass);
             EXPECT_EQ(1110001, v.skillID);
             EXPECT_EQ(1500, v.cooldown);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // c.bytes holds zero bytes as well, which works because std::string carries its length.
        c.check(bot::decode(c.bytes));
    }
}

TEST(BattleBotDecode, MessagesThatBreakTheirRecordAreKeptAsMalformed) {
    // A valid description, so that the create cases fail only for the byte cut off or added.
    const std::string desc = kit::bytes(kit::player("zed", 1, {kit::role(2, 50)}));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"ping id 0", Bytes().u8(0)},
        {"id 20", Bytes().u8(20).i32(0)},
        {"login one byte short", Bytes().u8(1).u8(1).i32(0).u8(0).u8(0).u8(0)},
        {"start with a tail", Bytes().u8(3).u8(0)},
        {"damage one byte long", Bytes().u8(14).i32(1).i32(2).i32(3).i32(4).i32(5).u8(1).u8(0)},
        {"init with more weapons than bytes", Bytes().u8(2).i32(1).i32(2).i32(0).i32(1001)},
        {"init with a weapon too many", Bytes().u8(2).i32(1).i32(0).i32(0).i32(1001)},
        {"init with a negative group", Bytes().u8(2).i32(1).i32(0).i32(1).i32(1).i32(-1)},
        {"create without a description", Bytes().u8(10).i32(0).f32(0).f32(0).f32(0).f32(1)},
        {"create with a cut description",
         Bytes().u8(10).i32(0).f32(0).f32(0).f32(0).f32(1).text(desc.substr(0, desc.size() - 1))},
        {"create with bytes after the description",
         Bytes().u8(10).i32(0).f32(0).f32(0).f32(0).f32(1).text(desc + "x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bot::Event e = bot::decode(c.bytes);
        // Known ids run from 1 to 19, so 0 and 20 test both sides. Lengths must fit exactly: a
        // login is 10 bytes and the case has 9, a damage record is 22 and the case has 23.
        ASSERT_TRUE(std::holds_alternative<bot::Malformed>(e));
        // The raw message is kept whole, even when empty, so a failing run can show what arrived.
        EXPECT_EQ(c.bytes, std::get<bot::Malformed>(e).bytes);
    }
}

// ---- The link ----

// A listening socket on 127.0.0.1 that plays the server's side of one link byte by byte.
class RawServer {
public:
    RawServer() {
        // Close-on-exec keeps the socket from being inherited by a program started while it is
        // open.
        mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroing leaves the port at 0, which lets the system pick a free one; getsockname then
        // reads back which it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(a);
        if (::bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
            ::listen(mListen, 1) == 0 &&
            ::getsockname(mListen, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
            // Stays 0 if any of the three calls failed, so the bot's connect fails in turn.
            mPort = ntohs(a.sin_port);
        }
    }
    ~RawServer() {
        if (mPeer >= 0) ::close(mPeer);
        if (mListen >= 0) ::close(mListen);
    }
    int port() const { return mPort; }
    // Can be called after the bot's connect on the same thread, because the listening socket
    // completes the connection by itself. The poll limits the wait to 3 s.
    bool accept() {
        pollfd p{mListen, POLLIN, 0};
        if (::poll(&p, 1, 3000) != 1) return false;
        mPeer = ::accept(mListen, nullptr, nullptr);
        return mPeer >= 0;
    }
    // One frame as the server sends it: a 16-bit length that counts itself, then the coded
    // message; the dictionary runs on from frame to frame.
    std::string frame(const std::string& message) {
        // The length field has 16 bits and counts its own two bytes, so a coded message may have
        // at most 65533.
        std::vector<char> coded(65536);
        // The coder remembers earlier messages, so frames must be made once each and written in
        // the order they were made.
        const int n = mCoder.compress(message.data(), static_cast<int>(message.size()),
                                      coded.data(), static_cast<int>(coded.size()));
        EXPECT_GT(n, 0);
        const int total = n + 2;
        // Low byte first: 300 coded bytes give a total of 302, sent as 0x2e, 0x01.
        return Bytes().u8(total & 0xff).u8(total >> 8).text(std::string(coded.data(), n));
    }
    bool write(const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to a closed link into an error instead of a signal that would
        // end the test program. Anything less than the full length counts as failure.
        return ::send(mPeer, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // What the bot sent, read within timeoutMs.
    std::string read(size_t want, int timeoutMs = 3000) {
        std::string got;
        // Ends once want bytes are there, or early on a timeout or a closed link, so the caller
        // must compare the result. The timeout starts afresh for each wait, and more than want
        // bytes may come back if they arrived together.
        while (got.size() < want) {
            pollfd p{mPeer, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) != 1) break;
            char buffer[256];
            const ssize_t n = ::recv(mPeer, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

private:
    int mListen = -1;
    int mPeer = -1;
    int mPort = 0;
    // Lives as long as the server, since its dictionary has to match that of the bot's decoder
    // throughout the link.
    Engine::Compress mCoder;
};

TEST(BotLinkTest, FramesCutAnywhereAreReadWholeAndInOrder) {
    RawServer server;
    BotLink link;
    ASSERT_TRUE(link.connect("127.0.0.1", server.port(), 3000));
    ASSERT_TRUE(server.accept());
    // The bot's own frames are plain.
    ASSERT_TRUE(link.send("\x02", 1));
    // One message byte plus the two length bytes makes 3, low byte first, and then the byte
    // itself, uncoded.
    EXPECT_EQ(Bytes().u8(3).u8(0).u8(2).str(), server.read(3));

    // Repeated messages make the coder use its dictionary, so a decoder that lost a frame
    // or its order would no longer read them.
    std::vector<std::string> sent;
    std::string stream;
    for (int i = 0; i < 40; ++i) {
        sent.push_back(Bytes().u8(5).i32(i % 3).f32(1.0f).f32(2.0f).f32(3.0f).f32(i).f32(4.0f));
        stream += server.frame(sent.back());
    }
    // Never cleared in the loop: receive adds whole messages behind those already there, so the
    // list can be compared with sent at the end.
    std::vector<std::string> got;
    for (size_t at = 0; at < stream.size(); at += 7) {  // cut inside lengths and payloads
        ASSERT_TRUE(server.write(stream.substr(at, 7)));
        ASSERT_TRUE(link.waitReadable(1000));
        // A piece of 7 bytes may complete a frame or none. Receive returns true either way, as
        // long as the link can go on.
        ASSERT_TRUE(link.receive(got));
    }
    EXPECT_EQ(sent, got);

    // A length field without payload cannot be followed: the link closes.
    ASSERT_TRUE(server.write(Bytes().u8(2).u8(0)));
    ASSERT_TRUE(link.waitReadable(1000));
    EXPECT_FALSE(link.receive(got));
    // Without a usable length there is no way to tell where the next frame starts, so the link
    // cannot carry on.
    EXPECT_FALSE(link.isOpen());
}

// ---- Bots in a battle through the real programs ----

// The next message of the fake world server with that id, skipping others; "" when none came
// within timeoutMs.
std::string receiveID(Peer& world, int id, int timeoutMs = 5000) {
    Engine::Timer timer;
    // One deadline for the whole search. Each receive gets only the time left, so a stream of
    // other messages cannot stretch the wait.
    const Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
    for (Engine::UInt64 now = timer.now(); now < end; now = timer.now()) {
        // now is below end here, so the unsigned difference cannot wrap.
        const std::string m = world.receive(static_cast<int>(end - now));
        if (m.empty()) return m;
        // The cast keeps ids above 127 from comparing as negative. Messages passed over are gone,
        // so answers must be asked for in the order they arrive.
        if (static_cast<unsigned char>(m[0]) == id) return m;
    }
    return std::string();
}

// Three roles of class 1 to 3, each at 500 of 1000 HP, with the models 11, 21 and 31. Both players
// get the same heroes.
BattleGame::PlayerDesc threeHeroes(const std::string& uuid, int camp) {
    return kit::player(uuid, camp,
                       {kit::role(1, 500, 1000, 0, 11), kit::role(2, 500, 1000, 0, 21),
                        kit::role(3, 500, 1000, 0, 31)});
}

class BattleBotTest : public ::testing::Test {
protected:
    // The order is forced: the host needs the broker's battle port, and a battle can only be
    // placed once the host is ready and the world server is registered. A fatal failure here keeps
    // the test body from running.
    void SetUp() override {
        ASSERT_TRUE(mBroker.start());
        ASSERT_TRUE(mHost.start(mBroker.battlePort()));
        ASSERT_TRUE(mHost.waitReady()) << mHost.log();
        ASSERT_TRUE(mWorld.connect(mBroker.worldPort()));
        ASSERT_TRUE(mWorld.send(Bytes().u8(1).i32(kWorldID)));
        ASSERT_EQ(Bytes().u8(1).u8(1).str(), receiveID(mWorld, 1));
        // The fake world server places alice (camp 0) against bob (camp 1).
        const std::string desc =
            kit::bytes(kit::game(kMap, 0, {{threeHeroes("alice", 0)}, {threeHeroes("bob", 1)}}));
        ASSERT_TRUE(
            mWorld.send(Bytes().u8(2).i32(1).i32(static_cast<int>(desc.size())).text(desc)));
        const std::string placed = receiveID(mWorld, 2);
        // Byte 5 is read next: it follows the id byte and a 32-bit integer, so the answer needs at
        // least 6 bytes.
        ASSERT_GE(placed.size(), 6u);
        ASSERT_EQ(1, placed[5]) << "the battle was not placed";
    }

    // Both bots connect, log in and load.
    void enter() {
        for (BattleBot* b : {&mAlice, &mBob}) {
            ASSERT_TRUE(b->connect(mHost.servicePort()));
            ASSERT_TRUE(b->login()) << b->uuid();
        }
        // Both report themselves loaded before either is waited on, so no wait depends on a report
        // that has not been sent yet.
        for (BattleBot* b : {&mAlice, &mBob}) ASSERT_TRUE(b->sendLoaded());
        for (BattleBot* b : {&mAlice, &mBob}) {
            ASSERT_TRUE(b->waitUntil([b] { return b->started(); }, 5000)) << b->uuid();
        }
    }

    // Destroyed in reverse order: the bots and the world link go first, then the host, and the
    // broker it is connected to last.
    BrokerProcess mBroker;
    HostProcess mHost;
    Peer mWorld;
    // The second argument seeds the bot's walks; different seeds send alice and bob to different
    // places.
    BattleBot mAlice{"alice", 11};
    BattleBot mBob{"bob", 22};
};

TEST_F(BattleBotTest, TwoBotsLogInLoadSeeEachOtherAndWalk) {
    ASSERT_TRUE(mAlice.connect(mHost.servicePort()));
    ASSERT_TRUE(mAlice.login());
    EXPECT_EQ(0, mAlice.playerIndex());
    EXPECT_EQ(0, mAlice.campID());
    // Before the answer: the battle's models and weapons, then the contest notice.
    ASSERT_GE(mAlice.events().size(), 3u);
    const auto init = std::get_if<bot::GameInit>(&mAlice.events()[0]);
    ASSERT_NE(nullptr, init);
    EXPECT_EQ(kMap, init->mapID);
    // Model 11 belongs to the class 1 role of both players, yet the list holds it once.
    EXPECT_EQ((std::vector<Engine::Int32>{11}), init->models.at(1));
    EXPECT_EQ((std::vector<Engine::Int32>{1001, 2001, 3001}), init->weapons);
    EXPECT_TRUE(std::holds_alternative<bot::GameData>(mAlice.events()[1]));
    EXPECT_TRUE(std::holds_alternative<bot::Login>(mAlice.events()[2]));

    ASSERT_TRUE(mBob.connect(mHost.servicePort()));
    ASSERT_TRUE(mBob.login());
    EXPECT_EQ(1, mBob.playerIndex());
    EXPECT_EQ(1, mBob.campID());
    ASSERT_TRUE(mAlice.sendLoaded());
    ASSERT_TRUE(mBob.load());
    ASSERT_TRUE(mAlice.waitUntil([this] { return mAlice.started(); }, 5000));

    // Each learns both participants, the other with its description.
    for (BattleBot* b : {&mAlice, &mBob}) {
        SCOPED_TRACE(b->uuid());
        // Participants are built from received messages, so the count has to be waited for and
        // cannot be read straight after the start.
        ASSERT_TRUE(b->waitUntil([b] { return b->participants().size() == 2; }, 5000));
        EXPECT_EQ("alice", b->participants().at(0).desc.mUUID);
        EXPECT_EQ("bob", b->participants().at(1).desc.mUUID);
        EXPECT_EQ(1, b->participants().at(1).campID);
        EXPECT_EQ(3u, b->participants().at(1).desc.mRoles.size());
        EXPECT_EQ(1, b->actorClass());
    }

    // Alice walks; bob sees her walk to where she asked.
    const size_t since = mBob.mark();
    ASSERT_TRUE(mAlice.moveTo({6.0f, 8.0f}));
    const auto walk = mBob.waitFor<bot::MoveTo>(
        5000, [](const bot::MoveTo& m) { return m.playerIndex == 0; }, since);
    ASSERT_TRUE(walk);
    EXPECT_EQ(6.0f, walk->to.x);
    EXPECT_EQ(8.0f, walk->to.y);
    EXPECT_EQ(1.0f, walk->speed);

    // She stops where the server has her; both see the same stop.
    ASSERT_TRUE(mAlice.waitFor<bot::MoveTo>(5000, {}, 0));
    ASSERT_TRUE(mAlice.stopMove());
    const auto stop = mBob.waitFor<bot::StopMove>(5000, {}, since);
    ASSERT_TRUE(stop);
    EXPECT_EQ(0, stop->playerIndex);
    const auto ownStop = mAlice.waitFor<bot::StopMove>(5000);
    ASSERT_TRUE(ownStop);
    // The server computes the stopping place, so the test compares the two reports with each other
    // instead of with a fixed value. Exact equality holds because both carry the same floats.
    EXPECT_EQ(stop->at.x, ownStop->at.x);
    EXPECT_EQ(stop->at.y, ownStop->at.y);

    // Bob switches heroes; alice's picture of him follows.
    ASSERT_TRUE(mBob.switchActor(3));
    // The change shows in the picture of the battle that each bot keeps from its events, so both
    // sides are asked separately.
    ASSERT_TRUE(
        mAlice.waitUntil([this] { return mAlice.participants().at(1).actorClass == 3; }, 5000));
    EXPECT_TRUE(mBob.waitUntil([this] { return mBob.actorClass() == 3; }, 5000));

    // Covers the whole conversation: each message either bot received had to fit its record.
    for (BattleBot* b : {&mAlice, &mBob}) EXPECT_EQ(0u, b->count<bot::Malformed>()) << b->uuid();
}

TEST_F(BattleBotTest, LoginWithAUuidNoBattleHoldsIsRefused) {
    BattleBot stranger("stranger");
    ASSERT_TRUE(stranger.connect(mHost.servicePort()));
    EXPECT_FALSE(stranger.login());
    // A timeout of 0 only looks at what has already arrived; login() returned after reading the
    // answer, so it is in the list.
    const auto answer = stranger.waitFor<bot::Login>(0);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    // A refused login carries no player index.
    EXPECT_EQ(-1, answer->playerIndex);
    EXPECT_FALSE(stranger.loggedIn());
}

TEST_F(BattleBotTest, AScriptedCastIsAnsweredToTheCasterOnly) {
    enter();
    const size_t aliceSince = mAlice.mark();
    const size_t bobSince = mBob.mark();
    ASSERT_TRUE(mAlice.castSkill(kUnknownSkill, {0.0f, 1.0f}));
    const auto answer = mAlice.waitFor<bot::CastSkillResult>(5000, {}, aliceSince);
    ASSERT_TRUE(answer);
    EXPECT_EQ(kCastResultNoSkill, answer->result);

    // A walk sent after the cast reaches bob after anything the cast made: he heard nothing
    // of it.
    ASSERT_TRUE(mAlice.moveTo({3.0f, 3.0f}));
    // The host's messages to bob arrive in the order sent, so once the walk is here, anything sent
    // to him earlier is in his list as well.
    ASSERT_TRUE(mBob.waitFor<bot::MoveTo>(5000, {}, bobSince));
    for (size_t i = bobSince; i < mBob.events().size(); ++i) {
        EXPECT_FALSE(std::holds_alternative<bot::CastSkill>(mBob.events()[i]));
        EXPECT_FALSE(std::holds_alternative<bot::CastSkillResult>(mBob.events()[i]));
    }
}

TEST_F(BattleBotTest, PlayLoopsWalkAndCastAtTheirRates) {
    enter();
    BotFleet fleet;
    ASSERT_TRUE(fleet.add(mAlice));
    ASSERT_TRUE(fleet.add(mBob));
    BattleBot::PlayOptions play;
    play.skills = {kUnknownSkill};
    const Engine::UInt64 start = BotFleet::nowMs();
    // One common start time, taken before the play loop, so elapsed covers the same span for both
    // bots.
    for (BattleBot* b : {&mAlice, &mBob}) b->startPlay(start, play);
    const size_t bobSince = mBob.mark();
    std::atomic<bool> stop{false};
    // stop is never set in this test, so the 2100 ms end the run.
    fleet.play(stop, 2100);
    const Engine::UInt64 elapsed = BotFleet::nowMs() - start;
    for (BattleBot* b : {&mAlice, &mBob}) b->stopPlay();

    for (BattleBot* b : {&mAlice, &mBob}) {
        SCOPED_TRACE(b->uuid());
        // 5 walks and 1 cast a second, the first of each within its first period.
        EXPECT_GE(b->walksSent(), elapsed / 200);
        EXPECT_LE(b->walksSent(), elapsed / 200 + 1);
        EXPECT_GE(b->castsSent(), elapsed / 1000);
        EXPECT_LE(b->castsSent(), elapsed / 1000 + 1);
        // Every cast is answered.
        ASSERT_TRUE(fleet.pollUntil(
            [b] { return b->count<bot::CastSkillResult>() == b->castsSent(); }, 5000));
        EXPECT_TRUE(b->isOpen());
        EXPECT_EQ(0u, b->count<bot::Malformed>());
    }
    // Bob saw every walk of alice's, each within the walk area, and not all to one place.
    std::vector<bot::MoveTo> alices;
    ASSERT_TRUE(fleet.pollUntil(
        [&] {
            // The condition is tested again and again; without clearing, each try would add the
            // same walks once more.
            alices.clear();
            for (size_t i = bobSince; i < mBob.events().size(); ++i) {
                const auto* m = std::get_if<bot::MoveTo>(&mBob.events()[i]);
                // Bob hears his own walks too, so only those of player 0 are taken.
                if (m != nullptr && m->playerIndex == 0) alices.push_back(*m);
            }
            return alices.size() == mAlice.walksSent();
        },
        5000))
        << alices.size() << " of " << mAlice.walksSent();
    bool differ = false;
    for (const bot::MoveTo& m : alices) {
        EXPECT_LE(std::fabs(m.to.x), play.walkRange);
        EXPECT_LE(std::fabs(m.to.y), play.walkRange);
        // Compared with the first target only, which is enough to catch a bot that walks to one
        // fixed place.
        differ = differ || m.to.x != alices[0].to.x;
    }
    EXPECT_TRUE(differ);
}

// Bots with one seed walk the same way: a play run can be repeated.
TEST_F(BattleBotTest, BotsWithOneSeedWalkTheSameWay) {
    // Takes bob's place in the battle, so mBob stays unconnected in this test.
    BattleBot twin("bob", 11);  // alice's seed
    for (BattleBot* b : {&mAlice, &twin}) {
        ASSERT_TRUE(b->connect(mHost.servicePort()));
        ASSERT_TRUE(b->login());
        ASSERT_TRUE(b->sendLoaded());
    }
    for (BattleBot* b : {&mAlice, &twin}) {
        // Each must know the other before play begins, because the comparison below uses what each
        // sees of the other.
        ASSERT_TRUE(b->waitUntil([b] { return b->participants().size() == 2; }, 5000));
    }
    BotFleet fleet;
    ASSERT_TRUE(fleet.add(mAlice));
    ASSERT_TRUE(fleet.add(twin));
    BattleBot::PlayOptions walkOnly;
    // A cast period of 60 s against a run of 1 s leaves walking as the business of this run.
    walkOnly.castPeriodMs = 60000;
    const size_t aliceSince = mAlice.mark();
    const size_t twinSince = twin.mark();
    const Engine::UInt64 start = BotFleet::nowMs();
    for (BattleBot* b : {&mAlice, &twin}) b->startPlay(start, walkOnly);
    std::atomic<bool> stop{false};
    fleet.play(stop, 1000);
    for (BattleBot* b : {&mAlice, &twin}) b->stopPlay();

    // Each sees the other's walks: the two lists of targets agree.
    auto targetsOf = [](const BattleBot& seer, size_t since, int walker) {
        std::vector<std::pair<float, float>> out;
        for (size_t i = since; i < seer.events().size(); ++i) {
            const auto* m = std::get_if<bot::MoveTo>(&seer.events()[i]);
            if (m != nullptr && m->playerIndex == walker) out.emplace_back(m->to.x, m->to.y);
        }
        return out;
    };
    std::vector<std::pair<float, float>> alices;
    std::vector<std::pair<float, float>> twins;
    ASSERT_TRUE(fleet.pollUntil(
        [&] {
            alices = targetsOf(twin, twinSince, 0);
            // Crosswise: alice's walks are read from the twin's events and the twin's from hers,
            // picked out by player index.
            twins = targetsOf(mAlice, aliceSince, 1);
            return alices.size() == mAlice.walksSent() && twins.size() == twin.walksSent();
        },
        5000));
    // A run of 1000 ms holds about 5 walks at one every 200 ms. One bot may get in a last walk
    // that the other misses, so only the common beginning is compared.
    const size_t n = std::min(alices.size(), twins.size());
    // Guards against agreement by having next to nothing to compare.
    ASSERT_GE(n, 3u);
    alices.resize(n);
    twins.resize(n);
    // Order and exact float values must match: the same seed has to give the same sequence of
    // targets, not just the same set.
    EXPECT_EQ(alices, twins);
}

}  // namespace
