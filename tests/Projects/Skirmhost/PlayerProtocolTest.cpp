/*
 * Drives a running host through its player connections and checks the bytes that come back. The
 * fixture has a fake broker accept the host and place one battle for alice and bob; a test then
 * connects clients, logs them in and, where play matters, has both report that they are loaded so
 * that the battle starts. A move sent on one client is observed on the other. A link that stays
 * quiet for a set time stands for a request that had no effect.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "support/BattleTestKit.h"
#include "support/FakeBroker.h"
#include "support/HostProcess.h"
#include "support/Messages.h"
#include "support/PlayerClient.h"

// The player protocol of the real Skirmhost program, with the battle placed by a fake broker.

namespace {

constexpr int kMap = 987654;

// A well-formed move is 17 bytes: the id byte 3 and four floats, with the target in the last two.
// It carries no participant, so the host has to take the mover from the connection.
std::string moveTo(float x, float y) { return Bytes().u8(3).f32(0).f32(0).f32(x).f32(y); }

class PlayerProtocolTest : public ::testing::Test {
protected:
    // The order matters: the broker must listen before the host is given its port, and the host
    // must be ready before a battle is sent to it. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override {
        ASSERT_TRUE(mBroker.listen());
        ASSERT_TRUE(mHost.start(mBroker.port()));
        mBroker.acceptLogin();
        ASSERT_TRUE(mHost.waitReady()) << mHost.log();
        // Role 1 is deliberately given to both players, with 11 for alice and 12 for bob, so that
        // the Init message has something to group.
        BattleGame::GameDesc desc = kit::game(
            kMap, 0,
            {{kit::player("alice", 0,
                          {kit::role(1, 500, 1000, 0, 11), kit::role(2, 400, 1000, 2005, 21)})},
             {kit::player("bob", 1,
                          {kit::role(3, 300, 1000, 0, 31), kit::role(1, 300, 1000, 0, 12)}, 3)}});
        ASSERT_TRUE(mBroker.send(bs2c::start(1, 1, kit::bytes(desc))));
        // Waiting for the host's 14-byte message keeps a test's first login from overtaking the
        // placement of the battle.
        ASSERT_EQ(14u, mBroker.receive().size());
    }

    std::unique_ptr<PlayerClient> connect() {
        std::unique_ptr<PlayerClient> c(new PlayerClient());
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed connect is
        // recorded and the test goes on with the client. The caller owns the client, and
        // destroying it closes the connection.
        EXPECT_TRUE(c->connect(mHost.servicePort()));
        return c;
    }
    // Logs in and returns the S2CLogin answer (skipping the messages before it).
    static std::string login(PlayerClient& c, const std::string& uuid) {
        EXPECT_TRUE(c.send(PlayerClient::login(uuid)));
        // Messages that arrive before the answer are read past and lost, so a test interested in
        // them must call receive() itself.
        return c.receiveID(1);
    }

    // Reads what is waiting until the link stays quiet (bounded).
    static void drain(PlayerClient& c) {
        // The work is in the condition: each pass reads until the link has been quiet for 300 ms
        // or something else arrives, and 100 passes are the limit.
        for (int i = 0; i < 100 && !c.quietApartFromContest(300); ++i) {
        }
    }

    // Members are destroyed in reverse order, so the host goes away before the broker it talks to.
    FakeBroker mBroker;
    HostProcess mHost;
};

TEST_F(PlayerProtocolTest, LoginSendsInitThenContestThenAnswer) {
    auto alice = connect();
    ASSERT_TRUE(alice->send(PlayerClient::login("alice")));
    // Roles are grouped across both players: 1, 2, 11, 12 is role 1, a count of two and its two
    // values. In the closing numbers role 2 keeps the 2005 it was given, while roles 1 and 3,
    // given 0, show 1001 and 3001.
    EXPECT_EQ(Bytes()
                  .u8(2)
                  .i32(kMap)
                  .i32(3)
                  .i32(3)
                  .i32(1)
                  .i32(2)
                  .i32(11)
                  .i32(12)
                  .i32(2)
                  .i32(1)
                  .i32(21)
                  .i32(3)
                  .i32(1)
                  .i32(31)
                  .i32(1001)
                  .i32(2005)
                  .i32(3001)
                  .str(),
              alice->receive());
    EXPECT_EQ(Bytes().u8(17).i32(0).i32(0).i32(0).i32(0).str(), alice->receive());
    EXPECT_EQ(Bytes().u8(1).u8(1).i32(0).i32(0).str(), alice->receive());

    auto bob = connect();
    EXPECT_EQ(Bytes().u8(1).u8(1).i32(1).i32(1).str(), login(*bob, "bob"));
}

TEST_F(PlayerProtocolTest, LoginBindsOnlyAFreeParticipantOfAPlacedBattle) {
    // A refusal has 0 as its flag and -1 in both numbers, whatever the reason.
    const std::string refused = Bytes().u8(1).u8(0).i32(-1).i32(-1);
    auto first = connect();
    ASSERT_EQ(Bytes().u8(1).u8(1).i32(0).i32(0).str(), login(*first, "alice"));

    auto second = connect();
    EXPECT_EQ(refused, login(*second, "nobody"));
    EXPECT_EQ(refused, login(*second, "alice"));  // held by an open connection
    // The answer bytes are the same for each refusal, so only the log shows that the holder was
    // the cause.
    EXPECT_TRUE(mHost.waitForLog("refused: its participant is held by client"));
    EXPECT_EQ(refused, login(*second, std::string(70, 'x')));

    // A second login on a bound connection lets its first participant go.
    ASSERT_EQ(Bytes().u8(1).u8(1).i32(1).i32(1).str(), login(*first, "bob"));
    // The same request was refused above; it succeeds now because the first connection has moved
    // on to bob.
    EXPECT_EQ(Bytes().u8(1).u8(1).i32(0).i32(0).str(), login(*second, "alice"));

    // A closed connection frees its participant for a new one.
    first.reset();
    auto third = connect();
    std::string answer;
    // The host notices the close in its own time, so early attempts may still be refused. A
    // refusal leaves the connection usable, which lets the same client try again.
    for (int tries = 0; tries < 100 && answer != Bytes().u8(1).u8(1).i32(1).i32(1).str(); ++tries) {
        if (tries > 0) third->receive(50);  // give the server time to see the close
        answer = login(*third, "bob");
    }
    EXPECT_EQ(Bytes().u8(1).u8(1).i32(1).i32(1).str(), answer);
}

TEST_F(PlayerProtocolTest, MalformedMessagesAreDroppedAndTheConnectionLives) {
    auto alice = connect();
    auto bob = connect();
    ASSERT_FALSE(login(*alice, "alice").empty());
    ASSERT_FALSE(login(*bob, "bob").empty());
    // The battle must be running and both links drained before the table is sent; otherwise
    // leftover start messages would break the quiet checks.
    ASSERT_TRUE(alice->send(std::string(1, '\x02')));
    ASSERT_TRUE(bob->send(std::string(1, '\x02')));
    ASSERT_FALSE(bob->receiveID(3).empty());  // S2CGameStart: the battle runs
    drain(*bob);
    drain(*alice);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The rows break one thing at a time: an id, a length just off the valid size (16 and 18 bytes
    // around a move's 17), a number that is not finite or is far too large, or a login length that
    // does not fit its text.
    const struct {
        const char* name;
        std::string message;
    } dropped[] = {
        {"id 0", Bytes().u8(0).f32(1).f32(1).f32(1).f32(1)},
        {"id 7", Bytes().u8(7).i32(1)},
        {"id 200", Bytes().u8(200)},
        {"move of 16 bytes", moveTo(5, 5).substr(0, 16)},
        {"move of 18 bytes", moveTo(5, 5) + "x"},
        {"move to NaN", moveTo(nan, 5)},
        {"move to infinity", moveTo(5, -inf)},
        {"move far beyond any map", moveTo(2.0e6f, 5)},
        {"stop of 10 bytes", Bytes().u8(4).f32(0).f32(0).u8(0)},
        {"stop at NaN", Bytes().u8(4).f32(nan).f32(0)},
        {"switch of 4 bytes", Bytes().u8(5).u8(1).u8(0).u8(0)},
        {"cast of 20 bytes", Bytes().u8(6).i32(1110001).f32(0).f32(0).f32(0).u8(0).u8(0).u8(0)},
        {"cast aimed at NaN", Bytes().u8(6).i32(1110001).f32(0).f32(0).f32(nan).f32(1)},
        {"loaded of 2 bytes", Bytes().u8(2).u8(0)},
        {"login one byte long", Bytes().u8(1).i32(5).text("bob").str() + "x"},
        {"login negative length", Bytes().u8(1).i32(-1).text("bob")},
        {"login huge length", Bytes().u8(1).i32(0x7fffffff).text("bob")},
    };
    for (const auto& d : dropped) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(alice->send(d.message));
        // Bob's link shows that nothing was passed on. His 150 ms also give an answer to alice
        // time to arrive, so 1 ms is enough for hers.
        EXPECT_TRUE(bob->quietApartFromContest(150));
        EXPECT_TRUE(alice->quietApartFromContest(1));
    }
    // A valid move on the same connection proves that it survived every dropped message. The
    // participant follows the id byte in what bob receives, hence offset 1.
    ASSERT_TRUE(alice->send(moveTo(5, 5)));
    const std::string move = bob->receiveID(5);
    ASSERT_EQ(25u, move.size());
    EXPECT_EQ(0, Bytes::readI32(move, 1));
    EXPECT_FALSE(alice->isClosed());
}

TEST_F(PlayerProtocolTest, RequestsActOnlyForTheConnectionsOwnParticipant) {
    auto alice = connect();
    auto spy = connect();
    ASSERT_FALSE(login(*alice, "alice").empty());
    // Not logged in: its requests name nobody.
    ASSERT_TRUE(spy->send(std::string(1, '\x02')));
    ASSERT_TRUE(spy->send(moveTo(3, 3)));
    EXPECT_TRUE(alice->quietApartFromContest(300));
    // Logged in as someone else: its moves are that participant's.
    auto bob = connect();
    ASSERT_FALSE(login(*bob, "bob").empty());
    ASSERT_TRUE(alice->send(std::string(1, '\x02')));
    ASSERT_TRUE(bob->send(std::string(1, '\x02')));
    ASSERT_FALSE(alice->receiveID(3).empty());
    drain(*alice);
    ASSERT_TRUE(bob->send(moveTo(7, 7)));
    const std::string move = alice->receiveID(5);
    ASSERT_EQ(25u, move.size());
    // The number is 1, bob's own participant, although his request never named him.
    EXPECT_EQ(1, Bytes::readI32(move, 1));
}

}  // namespace
