/*
 * Starts the host as a separate process for each test, lets it log in to an in-process broker,
 * then sends raw request frames and compares the raw replies. The link tests share a fixture that
 * completes the login first, and most then place one or two battles, because the later requests
 * address a battle by world and game number. Frames that must be ignored are checked by silence on
 * the link, and effects without a reply are checked through the host's log. The start-up test at
 * the end drives its own broker and host, since it needs the login to fail first.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/BattleTestKit.h"
#include "support/FakeBroker.h"
#include "support/FreePort.h"
#include "support/HostProcess.h"
#include "support/Messages.h"
#include "support/ThreadNices.h"

// The real Skirmhost program against a fake broker: its login and its answers to the broker's
// seven requests, byte for byte.

namespace {

constexpr int kMap = 987654;  // no settings file
constexpr int kWorld = 7;

class HostLinkTest : public ::testing::Test {
protected:
    // The order matters: the broker must listen before its port can be passed on, and the host
    // becomes ready after its login has been answered. The 2 is the battle capacity that the login
    // announces and the full-pool test runs into.
    void SetUp() override {
        ASSERT_TRUE(mBroker.listen());
        ASSERT_TRUE(mHost.start(mBroker.port(), 2));
        mLogin = mBroker.acceptLogin();
        ASSERT_TRUE(mHost.waitReady()) << mHost.log();
    }

    // Places a battle and checks the answer; the slot.
    int place(int game, const BattleGame::GameDesc& desc) {
        EXPECT_TRUE(mBroker.send(bs2c::start(kWorld, game, kit::bytes(desc))));
        const std::string answer = mBroker.receive();
        EXPECT_EQ(14u, answer.size());
        // The answer is 1 + 4 + 4 + 4 + 1 = 14 bytes: id, world, game, slot, result. The slot
        // therefore starts at offset 9 and the result is byte 13. A refused or malformed answer
        // gives -1, which no caller expects as a slot.
        return answer.size() == 14 && answer[13] == 1 ? Bytes::readI32(answer, 9) : -1;
    }
    // Returns a new description on each call, so a test can add players to its copy before placing
    // it.
    static BattleGame::GameDesc duel() {
        return kit::game(kMap, 0,
                         {{kit::player("alice", 0, {kit::role(1, 500), kit::role(2, 400)})},
                          {kit::player("bob", 1, {kit::role(3, 300)}, 3)}});
    }

    // Declared before the host so that it is destroyed after it: members go in reverse order.
    FakeBroker mBroker;
    HostProcess mHost;
    // The login frame as received, kept so that a login after a lost link can be compared with it.
    std::string mLogin;
};

TEST_F(HostLinkTest, LoginNamesTheServerItsCapacityAndThePlayersAddress) {
    EXPECT_EQ(Bytes().u8(1).i32(5).i32(2).i32(9).i32(mHost.servicePort()).text("127.0.0.1").str(),
              mLogin);
    // A single zero byte comes back unchanged.
    ASSERT_TRUE(mBroker.send(std::string(1, '\0')));
    EXPECT_EQ(std::string(1, '\0'), mBroker.receive());
}

TEST_F(HostLinkTest, TheFrameThreadRunsTenNiceStepsAboveTheThreadsStartupMade) {
    const std::map<pid_t, int> nices = threadNices(mHost.pid());
    // On Linux the main thread's id equals the process id, so this entry is the frame thread's. A
    // lower nice value means a higher priority, hence the + 10 on the others below.
    ASSERT_EQ(1u, nices.count(mHost.pid()));
    ASSERT_GT(nices.size(), 1u);
    if (mHost.countInLog("The frame thread keeps its priority") > 0) {
        GTEST_SKIP() << "this machine does not let the program raise a thread's priority";
    }
    for (const auto& [thread, nice] : nices) {
        if (thread != mHost.pid()) {
            EXPECT_EQ(nices.at(mHost.pid()) + 10, nice) << thread;
        }
    }
}

// The cases build on each other and must stay in this order. Game 1 of world 8 is accepted while
// 7:1 runs, so the key is world and game together. It gets slot 1, which shows that the failed
// short description used up no slot; after it both slots are taken and 7:3 fails.
TEST_F(HostLinkTest, StartPlacesRefusesDuplicatesAndAFullPool) {
    const std::string desc = kit::bytes(duel());
    const struct {
        const char* name;
        std::string message;
        std::string answer;
        const char* log;
    } cases[] = {
        {"placed", bs2c::start(kWorld, 1, desc), Bytes().u8(2).i32(kWorld).i32(1).i32(0).u8(1),
         "Start game 7:1:0 success."},
        {"same key again", bs2c::start(kWorld, 1, desc),
         Bytes().u8(2).i32(kWorld).i32(1).i32(-1).u8(0), "Start game 7:1 refused"},
        {"short description", bs2c::start(kWorld, 2, desc.substr(0, desc.size() - 3)),
         Bytes().u8(2).i32(kWorld).i32(2).i32(-1).u8(0), "Start game 7:2 failed."},
        {"second slot", bs2c::start(8, 1, desc), Bytes().u8(2).i32(8).i32(1).i32(1).u8(1),
         "Start game 8:1:1 success."},
        {"pool full", bs2c::start(kWorld, 3, desc), Bytes().u8(2).i32(kWorld).i32(3).i32(-1).u8(0),
         "Start game 7:3 failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mBroker.send(c.message));
        EXPECT_EQ(c.answer, mBroker.receive());
        EXPECT_TRUE(mHost.waitForLog(c.log));
    }
    // Shorter than its announced description: dropped without answer.
    const std::string cut = bs2c::start(kWorld, 4, desc);
    ASSERT_TRUE(mBroker.send(cut.substr(0, cut.size() - 1)));
    EXPECT_TRUE(mBroker.quietFor(300));
}

TEST_F(HostLinkTest, EndReportsEachTimeAndOnlyTheNineByteGameOverFreesTheSlot) {
    ASSERT_EQ(0, place(1, duel()));
    const std::string over = Bytes().u8(4).i32(kWorld).i32(1).i32(0);
    ASSERT_TRUE(mBroker.send(bs2c::end(kWorld, 1)));
    EXPECT_EQ(over, mBroker.receive());
    ASSERT_TRUE(mBroker.send(bs2c::end(kWorld, 1) + "xyz"));  // any length above 8
    EXPECT_EQ(over, mBroker.receive());
    // An answer to this cut request would equal the one expected below, so it would show up as a
    // leftover frame when the link has to be quiet.
    ASSERT_TRUE(mBroker.send(bs2c::end(kWorld, 1).substr(0, 8)));
    ASSERT_TRUE(mBroker.send(bs2c::over(kWorld, 1) + "x"));  // 10 bytes: ignored
    ASSERT_TRUE(mBroker.send(bs2c::end(kWorld, 1)));
    EXPECT_EQ(over, mBroker.receive());  // still registered

    // Game over brings no reply, so the log line tells when the slot is free.
    ASSERT_TRUE(mBroker.send(bs2c::over(kWorld, 1)));
    EXPECT_TRUE(mHost.waitForLog("Game 0 removed."));
    ASSERT_TRUE(mBroker.send(bs2c::end(kWorld, 1)));
    EXPECT_TRUE(mBroker.quietFor(300));
    EXPECT_EQ(0, place(2, duel()));  // the freed slot is handed out again
}

TEST_F(HostLinkTest, JoinMovesAPlayerOutOfItsOldBattleFirst) {
    ASSERT_EQ(0, place(1, duel()));
    ASSERT_EQ(1, place(2, duel()));
    const std::string carol = kit::bytes(kit::player("carol", 1, {kit::role(1, 100)}));
    ASSERT_TRUE(mBroker.send(bs2c::join(kWorld, 1, 1, carol)));
    EXPECT_EQ(Bytes().u8(6).i32(kWorld).i32(1).i32(5).u8(1).text("carol").str(), mBroker.receive());
    ASSERT_TRUE(mBroker.send(bs2c::join(kWorld, 2, 0, carol)));
    // One join gives two answers here: first result 0 for game 1, which carol leaves, then result
    // 1 for game 2.
    EXPECT_EQ(Bytes().u8(6).i32(kWorld).i32(1).i32(5).u8(0).text("carol").str(), mBroker.receive());
    EXPECT_EQ(Bytes().u8(6).i32(kWorld).i32(2).i32(5).u8(1).text("carol").str(), mBroker.receive());
    // The log names the old battle by its slot and the new one by its game number: game 1 sits in
    // slot 0.
    EXPECT_TRUE(mHost.waitForLog("Player carol kicked from game 0 when enter game 2"));

    // Unknown battle: result 0. Bad length or unreadable description: dropped.
    const std::string erin = kit::bytes(kit::player("erin", 1, {kit::role(1, 100)}));
    ASSERT_TRUE(mBroker.send(bs2c::join(kWorld, 9, 0, erin)));
    EXPECT_EQ(Bytes().u8(6).i32(kWorld).i32(9).i32(4).u8(0).text("erin").str(), mBroker.receive());
    ASSERT_TRUE(mBroker.send(bs2c::join(kWorld, 1, 0, carol) + "x"));
    ASSERT_TRUE(mBroker.send(bs2c::join(kWorld, 1, 0, carol.substr(0, 10))));
    EXPECT_TRUE(mBroker.quietFor(300));
}

TEST_F(HostLinkTest, QuitListsTheHeroesInClassOrder) {
    BattleGame::GameDesc desc = duel();
    desc.mCamps[0].mPlayers["quinn"] = kit::player(
        "quinn", 0, {kit::role(2, 50, 100), kit::role(3, 10, 0), kit::role(1, 25, 100)}, 2);
    // The roles are given as 2, 3, 1 and must come back as 1, 2, 3, each with health divided by
    // maximum: 25/100 = 0.25 and 50/100 = 0.5. A maximum of 0 gives 0.0 instead of a division by
    // zero.
    ASSERT_EQ(0, place(1, desc));
    ASSERT_TRUE(mBroker.send(bs2c::quit(kWorld, 1, "quinn")));
    EXPECT_EQ(Bytes()
                  .u8(7)
                  .i32(kWorld)
                  .i32(1)
                  .i32(5)
                  .u8(3)
                  .u8(1)
                  .text("quinn")
                  .u8(1)
                  .f32(0.25f)
                  .u8(2)
                  .f32(0.5f)
                  .u8(3)
                  .f32(0.0f)
                  .str(),
              mBroker.receive());
    // The first quit removed quinn, so the repeat reports no heroes and result 0, the same as for
    // the unknown battle 4 below.
    ASSERT_TRUE(mBroker.send(bs2c::quit(kWorld, 1, "quinn")));
    EXPECT_EQ(Bytes().u8(7).i32(kWorld).i32(1).i32(5).u8(0).u8(0).text("quinn").str(),
              mBroker.receive());
    ASSERT_TRUE(mBroker.send(bs2c::quit(kWorld, 4, "quinn")));
    EXPECT_EQ(Bytes().u8(7).i32(kWorld).i32(4).i32(5).u8(0).u8(0).text("quinn").str(),
              mBroker.receive());
}

TEST_F(HostLinkTest, ReviveRefusedAndGrantedAndBuffOnEveryActor) {
    BattleGame::GameDesc desc = duel();
    desc.mCamps[1].mPlayers["dora"] = kit::player("dora", 1, {kit::role(1, 0)});
    // Dora starts with 0 health. The refused revive comes before the granted one, so the grant
    // also shows that a refusal leaves her revivable.
    ASSERT_EQ(0, place(1, desc));
    const struct {
        std::string message;
        std::string answer;
    } cases[] = {
        {bs2c::revive(kWorld, 1, "dora", 0),
         Bytes().u8(11).i32(kWorld).i32(1).u8(0).i32(4).text("dora")},
        {bs2c::revive(kWorld, 1, "dora", 1),
         Bytes().u8(11).i32(kWorld).i32(1).u8(1).i32(4).text("dora")},
        {bs2c::revive(kWorld, 1, "nemo", 1),
         Bytes().u8(11).i32(kWorld).i32(1).u8(0).i32(4).text("nemo")},
        {bs2c::revive(kWorld, 3, "dora", 1),
         Bytes().u8(11).i32(kWorld).i32(3).u8(0).i32(4).text("dora")},
        {bs2c::buff(kWorld, 1, "alice", 31, 20, 60),
         Bytes().u8(12).i32(kWorld).i32(1).i32(31).u8(1).i32(5).text("alice")},
        {bs2c::buff(kWorld, 1, "nobody", 31, 20, 60),
         Bytes().u8(12).i32(kWorld).i32(1).i32(31).u8(0).i32(6).text("nobody")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(mBroker.send(c.message));
        EXPECT_EQ(c.answer, mBroker.receive());
    }
    ASSERT_TRUE(mBroker.send(bs2c::revive(kWorld, 1, "dora", 1) + "x"));
    ASSERT_TRUE(mBroker.send(bs2c::buff(kWorld, 1, "alice", 31, 20, 60).substr(0, 24)));
    EXPECT_TRUE(mBroker.quietFor(300));
}

TEST_F(HostLinkTest, LostLinkIsRebuiltAndTheBattlesRunOn) {
    ASSERT_EQ(0, place(1, duel()));
    mBroker.drop();
    EXPECT_TRUE(mHost.waitForLog("Reconnecting to battle manager server...used port", 10000));
    const std::string again = mBroker.acceptLogin();
    EXPECT_EQ(mLogin, again);
    EXPECT_TRUE(mHost.waitForLog("Connected to battle manager server."));
    // The login in SetUp already wrote this line once, so finding it proves nothing; the count has
    // to reach 2. The loop gives up after 500 short waits.
    for (int i = 0; i < 500 && mHost.countInLog("Logined to battle manager server.") < 2; ++i) {
        mBroker.quietFor(10);
    }
    EXPECT_EQ(2, mHost.countInLog("Logined to battle manager server."));
    // The battle placed before the loss is still there.
    ASSERT_TRUE(mBroker.send(bs2c::end(kWorld, 1)));
    EXPECT_EQ(Bytes().u8(4).i32(kWorld).i32(1).i32(0).str(), mBroker.receive());
}

}  // namespace

namespace {

// Start-up keeps trying until a broker takes its login, pausing between tries.
TEST(HostStartupTest, RetriesUntilABrokerTakesTheLogin) {
    // Nothing listens on this port yet, so the first connects fail. The broker later opens the
    // same port, where the host's retries find it.
    const int port = pickFreePort();
    HostProcess host;
    ASSERT_TRUE(host.start(port));
    ASSERT_TRUE(host.waitForLog("Connect failed...", 10000)) << host.log();

    FakeBroker broker;
    ASSERT_TRUE(broker.listen(port));
    // A refusal, an answer without its result byte, and silence each cost one try.
    EXPECT_FALSE(broker.answerLogin(Bytes().u8(1).u8(2)).empty());
    EXPECT_TRUE(host.waitForLog("failed because of id repeat."));
    EXPECT_FALSE(broker.answerLogin(Bytes().u8(1)).empty());
    EXPECT_FALSE(broker.answerLogin("").empty());
    EXPECT_TRUE(host.waitForLog("Login to battle manager server timed out.", 10000));
    EXPECT_FALSE(broker.acceptLogin().empty());
    EXPECT_TRUE(host.waitReady()) << host.log();
    EXPECT_EQ(1, host.countInLog("Login to battle manager server failed because of id repeat."));
    EXPECT_EQ(1, host.countInLog("Login to battle manager server failed..."));
    // One line for each login that reached the broker and failed: refusal, short answer and
    // silence make 3. The connects that failed before the broker listened add none.
    EXPECT_EQ(3, host.countInLog("Login to battle manager failed."));
}

}  // namespace
