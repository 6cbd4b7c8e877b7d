/*
 * Runs the broker program and talks to it over loopback as world servers and battle servers,
 * comparing its answers byte for byte. The helpers build whole messages; the fixture starts a
 * broker for each test, and its world() and battle() log a peer in and use up the login answer.
 * RelayTest adds one confirmed battle to start from. Each next() takes one message off that peer's
 * stream, so expectations must follow the order in which the broker sends. The BrokerProgram tests
 * start their own broker, since they need other settings, raw sockets or no login.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Engine/Compress.h"
#include "Projects/Public/BattleGameDefine.h"
#include "support/BrokerProcess.h"
#include "support/Bytes.h"
#include "support/LoopbackPeer.h"
#include "support/Peer.h"

namespace {

// The first byte is the message type, and its meaning depends on the link: type 2 is a start
// request from a world server but a start confirmation from a battle server.
std::string gLogin(int id) { return Bytes().u8(1).i32(id); }
std::string gStart(int index, const std::string& desc) {
    return Bytes().u8(2).i32(index).i32(static_cast<int>(desc.size())).text(desc);
}
std::string gEnd(int index) { return Bytes().u8(3).i32(index); }
// The host's length comes before the port and its text comes last, after a fixed part of 1 + 4 + 4
// + 4 + 4 = 17 bytes.
std::string bLogin(int id, int maxGames, const std::string& host, int port) {
    return Bytes()
        .u8(1)
        .i32(id)
        .i32(maxGames)
        .i32(static_cast<int>(host.size()))
        .i32(port)
        .text(host);
}
// The slot stays between battle server and broker: bStarted(1, 2, 4, 1) reaches the world server
// as placed(2, host, port), without the 4.
std::string bStarted(int world, int index, int slot, int ok) {
    return Bytes().u8(2).i32(world).i32(index).i32(slot).u8(ok);
}
std::string bGameOver(int world, int index, int result) {
    return Bytes().u8(4).i32(world).i32(index).i32(result);
}
// Same layout as placed() with an empty host and port 0, so 1 + 4 + 1 + 1 + 4 = 11 bytes.
std::string refusal(int index) { return Bytes().u8(2).i32(index).u8(0).u8(0).i32(0); }
// The host's length is a single byte here, though the login sends it as four; this is why logins
// with long host names are refused.
std::string placed(int index, const std::string& host, int port) {
    return Bytes().u8(2).i32(index).u8(1).u8(static_cast<int>(host.size())).i32(port).text(host);
}
// The world id goes in front of the index, because two world servers may use the same index. The
// part before the description is 13 bytes.
std::string bsStart(int world, int index, const std::string& desc) {
    return Bytes().u8(2).i32(world).i32(index).i32(static_cast<int>(desc.size())).text(desc);
}

// Uses the game's own serializer, because the broker has to find the UUID inside these bytes when
// it answers a join itself. The result is binary, so the string is built from the written length
// and not up to a zero byte.
std::string playerDesc(const std::string& uuid) {
    BattleGame::PlayerDesc desc;
    desc.mCampID = 1;
    desc.mName = "Hero";
    desc.mUUID = uuid;
    char buffer[1024];
    Engine::Int32 offset = 0;
    EXPECT_TRUE(BattleGame::serializePlayer(desc, buffer, sizeof(buffer), offset));
    return std::string(buffer, static_cast<size_t>(offset));
}

// The next message other than a ping.
std::string next(Peer& peer, int timeoutMs = 3000) {
    // Each pass has the full timeout, so pings can stretch the total wait. A timeout or a closed
    // link gives an empty string, which is not a ping and is returned at once.
    for (int i = 0; i < 10; ++i) {
        std::string m = peer.receive(timeoutMs);
        if (m != std::string(1, '\0')) return m;
    }
    return std::string();
}

// Every test gets a fresh fixture and so a fresh broker, which means ids and slots used in one
// test are free in the next.
class BrokerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mBroker.start()) << mBroker.log(); }

    // The peer is returned after a refusal too, with its connection still open, so a test can go
    // on using it. The checks are EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    std::unique_ptr<Peer> world(int id, bool expectAccepted = true) {
        std::unique_ptr<Peer> p(new Peer);
        EXPECT_TRUE(p->connect(mBroker.worldPort()));
        EXPECT_TRUE(p->send(gLogin(id)));
        // Waiting for the answer means the broker has handled this login before the next peer is
        // made, so servers register in the order of the calls.
        EXPECT_EQ(next(*p), Bytes().u8(1).u8(expectAccepted ? 1 : 0).str());
        return p;
    }

    // The host and port are only announced to the broker, which passes them on in placements;
    // nothing has to listen there.
    std::unique_ptr<Peer> battle(int id, int maxGames, const std::string& host = "10.1.2.3",
                                 int port = 7000, bool expectAccepted = true) {
        std::unique_ptr<Peer> p(new Peer);
        EXPECT_TRUE(p->connect(mBroker.battlePort()));
        EXPECT_TRUE(p->send(bLogin(id, maxGames, host, port)));
        EXPECT_EQ(next(*p), Bytes().u8(1).u8(expectAccepted ? 1 : 0).str());
        return p;
    }

    // Declared in the base class, so peers held by a test body or a derived fixture are destroyed
    // before the broker ends.
    BrokerProcess mBroker;
};

// Server 5 logs in before server 2, so placing by order of arrival would fail here. The capacities
// 3, 1 and 0 give four slots: battle 1 goes to server 2, battles 2 to 4 go to server 5, and battle
// 5 is refused.
TEST_F(BrokerTest, PlacesFirstFitInServerIdOrderAndRefusesWhenFull) {
    auto w = world(1);
    auto b5 = battle(5, 3, "host-five", 7005);
    auto b2 = battle(2, 1, "host-two", 7002);
    auto b9 = battle(9, 0);  // capacity 0: never receives a battle

    const std::string desc = "game-description-bytes";
    for (int index = 1; index <= 4; ++index) ASSERT_TRUE(w->send(gStart(index, desc)));
    EXPECT_EQ(next(*b2), bsStart(1, 1, desc));
    for (int index = 2; index <= 4; ++index) EXPECT_EQ(next(*b5), bsStart(1, index, desc));

    // No start has been confirmed yet, so this refusal shows that a slot is taken when the start
    // is sent out, not when it is confirmed.
    ASSERT_TRUE(w->send(gStart(5, desc)));
    EXPECT_EQ(next(*w), refusal(5));
    EXPECT_TRUE(mBroker.waitForLog("No battle server found."));
    EXPECT_TRUE(b9->quietApartFromPings(200));

    // Confirmations carry the battle server's own host and port back to the world server.
    ASSERT_TRUE(b2->send(bStarted(1, 1, 0, 1)));
    EXPECT_EQ(next(*w), placed(1, "host-two", 7002));
    ASSERT_TRUE(b5->send(bStarted(1, 2, 4, 1)));
    EXPECT_EQ(next(*w), placed(2, "host-five", 7005));

    // Game over frees the slot: relayed, acknowledged, and the next battle fits on 2 again.
    ASSERT_TRUE(b2->send(bGameOver(1, 1, 7)));
    // The world server gets index 1 and result 7, without its own id; the battle server's
    // acknowledgement below holds world 1 and index 1, without the result.
    EXPECT_EQ(next(*w), Bytes().u8(4).i32(1).i32(7).str());
    EXPECT_EQ(next(*b2), Bytes().u8(4).i32(1).i32(1).str());
    ASSERT_TRUE(w->send(gStart(6, desc)));
    EXPECT_EQ(next(*b2), bsStart(1, 6, desc));
}

// The only battle server has one slot, so a slot kept by mistake after either refusal would make
// the last start fail.
TEST_F(BrokerTest, RefusedStartLowersTheCountAndOversizedStartIsNotSent) {
    auto w = world(3);
    auto b = battle(4, 1);
    ASSERT_TRUE(w->send(gStart(10, "d")));
    EXPECT_EQ(next(*b), bsStart(3, 10, "d"));
    ASSERT_TRUE(b->send(bStarted(3, 10, -1, 0)));
    EXPECT_EQ(next(*w), refusal(10));

    // A description that makes BS2CStartGame 32752 bytes long cannot be sent.
    std::string big(32752 - 13, 'x');
    // The request has a 9-byte header and is 32748 bytes long; the world id adds 4 on the way out,
    // which gives the 32752 that is too long.
    ASSERT_TRUE(w->send(gStart(11, big)));
    EXPECT_EQ(next(*w), refusal(11));
    EXPECT_TRUE(b->quietApartFromPings(200));

    // Both refusals left the slot free.
    ASSERT_TRUE(w->send(gStart(12, "d")));
    EXPECT_EQ(next(*b), bsStart(3, 12, "d"));
}

// A battle server with free slots is present, so the missing login is the only reason for the
// refusal.
TEST_F(BrokerTest, StartBeforeLoginIsRefusedWithAnElevenByteAnswer) {
    auto b = battle(1, 5);
    Peer w;
    ASSERT_TRUE(w.connect(mBroker.worldPort()));
    ASSERT_TRUE(w.send(gStart(42, "desc")));
    std::string answer = next(w);
    // The length is written out as a number so that the check does not rest on the refusal()
    // helper alone.
    EXPECT_EQ(answer.size(), 11u);
    EXPECT_EQ(answer, refusal(42));
    EXPECT_TRUE(b->quietApartFromPings(200));
}

TEST_F(BrokerTest, DuplicateIdsAreRefusedUntilTheFirstServerLeaves) {
    auto first = world(8);
    auto second = world(8, false);
    auto battleFirst = battle(3, 1);
    auto battleSecond = battle(3, 1, "h", 1, false);

    first.reset();
    battleFirst.reset();
    // The broker notices a lost connection some time after it closes. Without these waits the new
    // logins could arrive while ids 8 and 3 are still taken.
    EXPECT_TRUE(mBroker.waitForLog("Game server 8 offline."));
    EXPECT_TRUE(mBroker.waitForLog("Battle server 3 offline."));
    auto third = world(8);
    auto battleThird = battle(3, 1);

    // A connection that has logged in cannot take a second id.
    ASSERT_TRUE(third->send(gLogin(9)));
    EXPECT_EQ(next(*third), Bytes().u8(1).u8(0).str());
}

TEST_F(BrokerTest, LoginsThatCouldNeverWorkAreAnsweredWithARefusal) {
    // -1 marks a connection that has not logged in, so it cannot be a server's id; a host name
    // over 127 bytes does not fit the placement answer. Each login is still answered.
    auto w = world(-1, false);
    auto minusOne = battle(-1, 5, "h", 1, false);
    auto longName = battle(4, 5, std::string(128, 'h'), 1, false);
    // With the 128-byte name refused above, this pins the limit: 127 bytes is the longest host
    // accepted.
    auto fits = battle(5, 1, std::string(127, 'h'), 1);

    // Neither refused battle server holds a slot, before or after it leaves.
    minusOne.reset();
    EXPECT_TRUE(mBroker.waitForLog("Battle server -1 offline."));
    // Sent on the connection that was refused as -1: a refused login leaves it free to try another
    // id.
    ASSERT_TRUE(w->send(gLogin(1)));
    EXPECT_EQ(next(*w), Bytes().u8(1).u8(1).str());
    ASSERT_TRUE(w->send(gStart(1, "d")));
    // Ids -1 and 4 come before 5 and offered five slots each, so the battle would have gone to one
    // of them had its login been recorded.
    EXPECT_EQ(next(*fits), bsStart(1, 1, "d"));
    EXPECT_TRUE(longName->quietApartFromPings(200));
}

struct Battle {
    std::unique_ptr<Peer> world;
    std::unique_ptr<Peer> server;
};

// Starts each test with battle 77 of world 6 confirmed on battle server 2, which has three more
// slots free.
class RelayTest : public BrokerTest {
protected:
    void SetUp() override {
        // An overriding SetUp does not run the base one by itself, and world() needs the broker's
        // port.
        BrokerTest::SetUp();
        mWorld = world(6);
        mServer = battle(2, 4, "relay-host", 7100);
        ASSERT_TRUE(mWorld->send(gStart(77, "desc")));
        ASSERT_EQ(next(*mServer), bsStart(6, 77, "desc"));
        ASSERT_TRUE(mServer->send(bStarted(6, 77, 3, 1)));
        // Reading the confirmation here leaves both streams empty apart from pings, so a test's
        // first next() sees only what the test caused.
        ASSERT_EQ(next(*mWorld), placed(77, "relay-host", 7100));
    }

    std::unique_ptr<Peer> mWorld;
    std::unique_ptr<Peer> mServer;
};

// The broker inserts the sender's world id after the type byte and leaves the rest alone: a quit
// of 6, 77, 32, uuid arrives as 6, 6, 77, 32, uuid.
TEST_F(RelayTest, WorldMessagesReachTheBattleServerByteForByte) {
    const std::string uuid = "0123456789abcdef0123456789abcdef";
    const std::string player = playerDesc(uuid);
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"join", Bytes().u8(5).i32(77).i32(2).i32(static_cast<int>(player.size())).text(player),
         Bytes().u8(5).i32(6).i32(77).i32(2).i32(static_cast<int>(player.size())).text(player)},
        {"quit", Bytes().u8(6).i32(77).i32(32).text(uuid),
         Bytes().u8(6).i32(6).i32(77).i32(32).text(uuid)},
        {"revive", Bytes().u8(7).i32(77).i32(32).u8(1).text(uuid),
         Bytes().u8(7).i32(6).i32(77).i32(32).u8(1).text(uuid)},
        {"buff", Bytes().u8(8).i32(77).i32(32).i32(501).i32(20).i32(60).text(uuid),
         Bytes().u8(8).i32(6).i32(77).i32(32).i32(501).i32(20).i32(60).text(uuid)},
        {"end", gEnd(77), Bytes().u8(3).i32(6).i32(77)},
    };
    // All cases share one link, so a message too many in one case shows up as a mismatch in the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mWorld->send(c.in));
        EXPECT_EQ(next(*mServer), c.out);
    }
}

// The broker takes the world id out again. The buff message is also reordered: 501, 1, 11, uuid
// goes in and 11, 501, 1, uuid comes out.
TEST_F(RelayTest, BattleMessagesReachTheWorldServerByteForByte) {
    const std::string uuid = "player-uuid";
    const std::string killer = "killer-uuid";
    // Two entries of one type byte and one float, matching the actor count of 2 in the quit case.
    const std::string actors = Bytes().u8(1).f32(0.5f).u8(3).f32(0.0f);
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"sync", Bytes().u8(5).i32(6).i32(77).i32(9).text("{\"a\":1}\n!"),
         Bytes().u8(5).i32(77).i32(9).text("{\"a\":1}\n!")},
        {"join", Bytes().u8(6).i32(6).i32(77).i32(11).u8(1).text(uuid),
         Bytes().u8(6).i32(77).i32(11).u8(1).text(uuid)},
        {"quit with two actors",
         Bytes().u8(7).i32(6).i32(77).i32(11).u8(2).u8(1).text(uuid).text(actors),
         Bytes().u8(7).i32(77).i32(11).u8(2).u8(1).text(uuid).text(actors)},
        {"dead, extra byte not relayed", Bytes().u8(8).i32(6).i32(77).i32(11).text(uuid).u8(9),
         Bytes().u8(8).i32(77).i32(11).text(uuid)},
        {"revive request",
         Bytes().u8(9).i32(6).i32(77).i32(15).i32(11).i32(4).i32(5).text(uuid).text("Kill").text(
             "Guild"),
         Bytes().u8(9).i32(77).i32(15).i32(11).i32(4).i32(5).text(uuid).text("Kill").text("Guild")},
        {"actor dead", Bytes().u8(10).i32(6).i32(77).i32(2).i32(11).i32(11).text(uuid).text(killer),
         Bytes().u8(10).i32(77).i32(2).i32(11).i32(11).text(uuid).text(killer)},
        {"revived", Bytes().u8(11).i32(6).i32(77).u8(1).i32(11).text(uuid),
         Bytes().u8(11).i32(77).u8(1).i32(11).text(uuid)},
        {"buff", Bytes().u8(12).i32(6).i32(77).i32(501).u8(1).i32(11).text(uuid),
         Bytes().u8(12).i32(77).i32(11).i32(501).u8(1).text(uuid)},
        {"end", Bytes().u8(3).i32(6).i32(77).u8(1), Bytes().u8(3).i32(77).u8(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mServer->send(c.in));
        EXPECT_EQ(next(*mWorld), c.out);
    }
}

// Everything up to the silence checks must be dropped without an answer or a relay, and without
// breaking the link or ending battle 77.
TEST_F(RelayTest, BadLengthsAndForeignBattlesAreDropped) {
    const std::string uuid = "u-1";
    // One byte too long for an exact rule, a negative length, a battle that is not recorded.
    ASSERT_TRUE(mWorld->send(Bytes().u8(6).i32(77).i32(3).text(uuid).u8(0)));
    ASSERT_TRUE(mWorld->send(Bytes().u8(6).i32(77).i32(-1)));
    ASSERT_TRUE(mWorld->send(Bytes().u8(8).i32(78).i32(3).i32(1).i32(1).i32(1).text(uuid)));
    // A second battle server may not speak for a battle it does not hold.
    auto other = battle(3, 1);
    // World 6 and battle 77 are real, but server 2 holds the battle, so the broker must check the
    // sending connection and not just the ids in the message.
    ASSERT_TRUE(other->send(Bytes().u8(8).i32(6).i32(77).i32(3).text(uuid)));
    ASSERT_TRUE(other->send(bGameOver(6, 77, 0)));
    auto negative = battle(-5, 1);  // a negative id is an ordinary id here
    ASSERT_TRUE(negative->send(Bytes().u8(8).i32(6).i32(77).i32(3).text(uuid)));
    ASSERT_TRUE(negative->send(bGameOver(6, 77, 0)));
    // A battle-side message shorter than its announced parts.
    ASSERT_TRUE(mServer->send(Bytes().u8(8).i32(6).i32(77).i32(30).text(uuid)));
    EXPECT_TRUE(mServer->quietApartFromPings(300));
    EXPECT_TRUE(mWorld->quietApartFromPings(300));

    // The link is still in order: a well-formed quit goes through.
    ASSERT_TRUE(mWorld->send(Bytes().u8(6).i32(77).i32(3).text(uuid)));
    // This also shows that battle 77 is still recorded, so neither foreign game over removed it.
    EXPECT_EQ(next(*mServer), Bytes().u8(6).i32(6).i32(77).i32(3).text(uuid).str());
}

// Join, quit and end for a battle the broker does not know are answered by the broker itself, so
// the world server is not left waiting.
TEST_F(RelayTest, UnknownBattleAnswersJoinAndQuitWithResultZero) {
    const std::string uuid = "abc-uuid";
    const std::string player = playerDesc(uuid);
    ASSERT_TRUE(mWorld->send(
        Bytes().u8(5).i32(99).i32(1).i32(static_cast<int>(player.size())).text(player)));
    // The join carried the UUID only inside the serialized player, so the broker must have parsed
    // it to send back these 8 bytes.
    EXPECT_EQ(next(*mWorld), Bytes().u8(6).i32(99).i32(8).u8(0).text(uuid).str());
    ASSERT_TRUE(mWorld->send(Bytes().u8(6).i32(99).i32(8).text(uuid)));
    // One zero is the result and the other is the actor count, so no actor entries follow the
    // UUID.
    EXPECT_EQ(next(*mWorld), Bytes().u8(7).i32(99).i32(8).u8(0).u8(0).text(uuid).str());
    ASSERT_TRUE(mWorld->send(gEnd(99)));
    EXPECT_EQ(next(*mWorld), Bytes().u8(3).i32(99).u8(0).str());
}

// Battle 77 was confirmed and ends with result 0; battle 78 was still waiting for its
// confirmation, so its start is refused instead.
TEST_F(RelayTest, LostBattleServerEndsConfirmedAndRefusesUnconfirmedBattles) {
    ASSERT_TRUE(mWorld->send(gStart(78, "desc")));
    ASSERT_EQ(next(*mServer), bsStart(6, 78, "desc"));
    mServer.reset();
    std::string a = next(*mWorld);
    std::string b = next(*mWorld);
    // The two may come in either order. A refusal has 11 bytes and a game over 1 + 4 + 4 = 9, so
    // the size tells which is which.
    if (a.size() == 11) std::swap(a, b);
    EXPECT_EQ(a, Bytes().u8(4).i32(77).i32(0).str());
    EXPECT_EQ(b, refusal(78));
    EXPECT_TRUE(mBroker.waitForLog("Battle server 2 offline."));
}

TEST_F(RelayTest, LostWorldServerEndsItsBattlesOnTheBattleServer) {
    ASSERT_TRUE(mWorld->send(gStart(78, "desc")));
    ASSERT_EQ(next(*mServer), bsStart(6, 78, "desc"));
    mWorld.reset();
    std::string a = next(*mServer);
    std::string b = next(*mServer);
    // The messages differ only in the index, 77 or 78, which changes a single byte, so comparing
    // the strings puts 77 first.
    if (a > b) std::swap(a, b);
    EXPECT_EQ(a, Bytes().u8(3).i32(6).i32(77).str());
    EXPECT_EQ(b, Bytes().u8(3).i32(6).i32(78).str());

    // The battle server's game over is acknowledged even though nobody takes the result.
    ASSERT_TRUE(mServer->send(bGameOver(6, 77, 0)));
    EXPECT_EQ(next(*mServer), Bytes().u8(4).i32(6).i32(77).str());
}

// Pings come every 3 s of the broker's frame clock; a loaded machine needs slack beyond that.
constexpr int kPingWaitMs = 8000;

// Neither peer logs in, so pings go to every connection and not just to registered servers.
TEST(BrokerProgram, PingsEveryPeerAndWaitsForTheAnswer) {
    BrokerProcess broker;
    ASSERT_TRUE(broker.start());
    Peer silent;
    ASSERT_TRUE(silent.connect(broker.worldPort()));
    Peer polite;
    ASSERT_TRUE(polite.connect(broker.battlePort()));
    // The 3-second ping: both get one; only the peer that answers gets the next.
    EXPECT_EQ(silent.receive(kPingWaitMs), std::string(1, '\0'));
    EXPECT_EQ(polite.receive(kPingWaitMs), std::string(1, '\0'));
    // The explicit length is needed because the text starts with a zero byte, where a plain
    // literal would end.
    ASSERT_TRUE(polite.send(std::string("\0extra", 6)));  // a ping answer of any length
    EXPECT_EQ(polite.receive(kPingWaitMs), std::string(1, '\0'));
    // The other peer has had its second ping by now, so one for this peer would be due as well.
    // Staying silent stops the pings but does not close the link at this point.
    EXPECT_TRUE(silent.quietFor(500));
    EXPECT_FALSE(silent.isClosed());
}

TEST(BrokerProgram, RefusesPeersFromAddressesNotListed) {
    BrokerProcess broker;
    ASSERT_TRUE(broker.start("AllowedHosts = 127.0.0.2\n"));
    Peer peer;
    // The connection itself still succeeds, because the broker can only look at the address after
    // accepting; the refusal shows as a login without an answer.
    ASSERT_TRUE(peer.connect(broker.worldPort()));
    // The result is not checked, since the broker may already have closed the connection.
    peer.send(gLogin(1));
    EXPECT_TRUE(peer.receive(2000).empty());
    EXPECT_TRUE(broker.waitForLog("not an allowed peer"));
}

// A hundred refused connections compete with one allowed peer for a single slot; if a refused one
// held it even briefly, the allowed login could fail.
TEST(BrokerProgram, RefusedAddressesNeverTakeTheOnlySlot) {
    BrokerProcess broker;
    ASSERT_TRUE(broker.start("AllowedHosts = 127.0.0.2\nWHMaxClients = 1\n"));
    constexpr int kRefused = 100;
    // A plain int is enough: only the crowd thread writes it, and it is read after join().
    int closedAtOnce = 0;
    std::thread crowd([&] {
        for (int i = 0; i < kRefused; ++i) {
            const int fd = LoopbackPeer::connectFrom("127.0.0.1", broker.worldPort());
            if (fd < 0) continue;
            if (LoopbackPeer::waitClosed(fd, 3000)) ++closedAtOnce;
            ::close(fd);
        }
    });
    // Gives the crowd time to get going, so that the allowed peer connects among the refused ones.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int allowed = LoopbackPeer::connectFrom("127.0.0.2", broker.worldPort());
    // Must come before the first ASSERT, which returns from the test on failure; destroying a
    // thread that is still joinable ends the whole program.
    crowd.join();
    ASSERT_GE(allowed, 0);
    ASSERT_TRUE(LoopbackPeer::trySendFrame(allowed, gLogin(5)));
    // The answer comes compressed; the first frame may be a ping instead.
    Engine::Compress decoder;
    std::string answer;
    // Three frames leave room for a ping or two ahead of the login answer.
    for (int frames = 0; frames < 3 && answer != Bytes().u8(1).u8(1).str(); ++frames) {
        std::string payload;
        ASSERT_TRUE(LoopbackPeer::readFrame(allowed, payload, 5000)) << broker.log();
        char out[1024];
        const Engine::Int32 n = decoder.decompress(
            payload.data(), static_cast<Engine::Int32>(payload.size()), out, sizeof out);
        ASSERT_GE(n, 0);
        answer.assign(out, static_cast<size_t>(n));
    }
    EXPECT_EQ(answer, Bytes().u8(1).u8(1).str());
    ::close(allowed);
    // A connection that failed in the crowd was skipped and not counted, so this also requires
    // that all 100 were made.
    EXPECT_EQ(closedAtOnce, kRefused);
    const std::string log = broker.log();
    size_t lines = 0;
    for (size_t at = log.find("not an allowed peer"); at != std::string::npos;
         at = log.find("not an allowed peer", at + 1))
        ++lines;
    // A hundred refusals of one address give one log line, so a refused host cannot flood the log.
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_NE(log.find("Refused connection from 127.0.0.1 "), std::string::npos) << log;
}

TEST(BrokerProgram, ExitsWith255WithoutConfiguration) {
    BrokerProcess broker;
    // start() is never called here, so no sb.config is written. A status of -1 is seen as 255
    // because only its low eight bits are kept.
    EXPECT_EQ(broker.runWithoutConfig(), 255);
    EXPECT_NE(broker.log().find("Load config failed."), std::string::npos);
}

}  // namespace
