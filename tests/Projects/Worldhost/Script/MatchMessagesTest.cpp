/*
 * Drives the matchmaking and relay messages of a world server and compares, byte for byte, what
 * the game clients receive. Requests go straight into the dispatch table by send(), while answers
 * travel through a listening server to the client end of a seat. Queues and waiting rooms are
 * worked through when a test calls matchFrame(), and the calendar clock moves when it changes
 * mNow. reply() takes one message at a time, so a test has to read what a seat was sent before the
 * next comparison or expectQuiet() means anything. search(), pvpMatch() and pveMatch() bring the
 * seats to a known state and read the notices on the way.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/Character/RoleInfoWriter.h"
#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/Bytes.h"
#include "support/ScriptFixture.h"
#include "support/Seat.h"

namespace bp = boost::python;

namespace {

constexpr Engine::UInt64 kStart = 1000000;
// The calendar clock counts in seconds, the unit of kWait, so a test lets a wait run out by adding
// to mNow.
constexpr std::time_t kNow = 1700000000;
// How long a seat is listened to before it counts as silent. expectQuiet() spends this time on
// four seats, about 600 ms a call.
constexpr int kQuietMs = 150;
constexpr Engine::Int32 kWait = 60;
constexpr Engine::Int32 kPvP = 0;
constexpr Engine::Int32 kPvE = 1;

std::string joinSearch(Engine::Int32 type) { return Bytes().i8(C2S_JoinSearch).i32(type); }
std::string cancelSearch(Engine::Int32 type) { return Bytes().i8(C2S_CancelSearch).i32(type); }
// The request is 13 bytes longer than its payload: 1 for the message id and 4 each for type, room
// and payload length.
std::string synchronize(Engine::Int32 type, Engine::Int32 room, const std::string& payload) {
    return Bytes()
        .i8(C2S_Synchronize)
        .i32(type)
        .i32(room)
        .i32(static_cast<Engine::Int32>(payload.size()))
        .raw(payload);
}
std::string endSyn(Engine::Int32 type, Engine::Int32 room, Engine::Int32 result) {
    // On the wire the room comes before the type here, the other way round from the synchronize
    // and switch-host messages and from this helper's own parameters.
    return Bytes().i8(C2S_EndSyn).i32(room).i32(type).i8(result);
}
std::string switchHost(Engine::Int32 type, Engine::Int32 room) {
    return Bytes().i8(C2S_SwitchHost).i32(type).i32(room).i32(0);
}
// The defaults describe an answer without a match: no room, no host, no players. For a match the
// caller names all three and appends the players' parts, whose number must equal the last field.
std::string searchAnswer(Engine::Int32 result, Engine::Int32 type, Engine::Int32 time,
                         Engine::Int32 room = -1, Engine::Int32 host = -1,
                         Engine::Int32 players = 0) {
    return Bytes()
        .i8(S2C_JoinSearch)
        .i8(result)
        .i32(type)
        .i32(time)
        .i32(room)
        .i32(host)
        .i32(players);
}
// The flag tells whether the player who ended is the host when the notice is built. A PvE host who
// has just handed the room over is therefore reported with false.
std::string endNotice(Engine::Int32 type, Engine::Int32 result, bool isHost,
                      const std::string& name) {
    return Bytes().i8(S2C_EndSyn).i32(type).i8(result).i8(isHost ? 1 : 0).name(name);
}

// A world server on the sample scripts with four players, each with a game client of his own
// in the Playing state (Alice with one role), a room-index pool of four rooms, TeamWaitTime
// 60 and a calendar clock the test moves.
class MatchMessagesTest : public ScriptFixture {
protected:
    void SetUp() override {
        // The scripts and their singletons come up first, because the singletons are fetched and
        // bound at the end of this method.
        ASSERT_TRUE(startScripts(sampleScriptRoot()));
        ASSERT_TRUE(PythonEngine::initPyObjs());
        mApp = std::make_unique<Worldhost>();
        mProbe = std::make_unique<WorldhostProbe>(*mApp);
        mApp->setFrameClock(&mClock);
        // The lambda reads mNow on each call, so a test only has to change the member. The frame
        // clock is a separate one and stays at kStart.
        mApp->setWallClock([this] { return mNow; });
        mClock.mNow = kStart;
        mProbe->setStartTime(kStart);
        mProbe->setMaxClients(kPoolSize);
        mProbe->setPingTime(600000);
        mProbe->setTeamWaitTime(kWait);
        mProbe->makeRoomIndexPool(kRooms);
        ASSERT_TRUE(RoomMgr::getInstance()->initRooms(10));
        ASSERT_TRUE(mProbe->clients().startup(kPoolSize));
        ASSERT_TRUE(PlayerSet::getInstance()->initPlayers(kPoolSize));
        ASSERT_TRUE(RoleSet::getInstance()->initRoles(kPoolSize));
        ASSERT_TRUE(ItemSet::getInstance()->initItems(4 * kPoolSize));

        std::unique_ptr<Engine::Net::Server> server(
            new Engine::Net::Server(kPoolSize, 204800, 102400, 102400, false, true));
        server->setCallback(mApp.get(), &Worldhost::netCallback);
        // Port 0 lets the system choose a free port, which is why the port is asked for after the
        // start.
        ASSERT_TRUE(server->startService(0));
        mPort = server->getListenPort();
        mProbe->setServer(std::move(server));
        mProbe->setRunning(true);

        // Seating needs the port, the server and the player pool, so it comes after all of them.
        seatPlayer(mAlice, "Alice");
        seatPlayer(mBob, "Bob");
        seatPlayer(mCarol, "Carol");
        seatPlayer(mDave, "Dave");
        RoleSet* roles = RoleSet::getInstance();
        // Only Alice gets a role, so the match notices are compared both for a player with a role
        // and for players without one.
        Role* role = roles->getRole(roles->addRole(1030, nullptr));
        ASSERT_NE(nullptr, role);
        role->setJob(static_cast<Role::Job>(1));
        role->setLevel(30);
        role->initCasketInfo();
        ASSERT_TRUE(mAlice.mPlayer->addRole(role->getIndex()));
        mAlice.mPlayer->setCurRole(role->getIndex());

        bind("engine", PythonEngine::getSingleton(PythonEngine::SS_Engine));
        bind("multiboss", PythonEngine::getSingleton(PythonEngine::SS_Multiboss));
        // Empties the recordings after the seats are made, so the tests see only what they cause
        // themselves. The answer 1 for the PvE count is what lets a PvE search through; with 0 it
        // is refused.
        run("engine.events = []\nmultiboss.calls = []\nmultiboss.answers['getPvECount'] = 1");
    }

    void TearDown() override {
        // The clients go first, then the server is marked as not running. The probe is made on the
        // application and has to be released before it.
        for (Seat* seat : {&mAlice, &mBob, &mCarol, &mDave}) seat->mEnd.reset();
        if (mProbe) mProbe->setRunning(false);
        mProbe.reset();
        mApp.reset();
        ScriptFixture::TearDown();
    }

    void seatPlayer(Seat& seat, const char* name) {
        ::seatPlayer(seat, name, *mProbe, mPort, kPoolSize);
    }

    // One message of the seat's client through the Playing-state dispatch table.
    void send(Seat& seat, const std::string& message) {
        mProbe->dispatchPlaying(seat.mSlot, message);
    }
    // Returns the next message for the seat, or an empty string when none arrives within the wait.
    std::string reply(Seat& seat, int waitMs = 5000) { return seat.mEnd->receive(waitMs); }
    // Nothing more reaches any seat.
    void expectQuiet() {
        for (Seat* seat : {&mAlice, &mBob, &mCarol, &mDave})
            EXPECT_EQ("", reply(*seat, kQuietMs)) << seat->mPlayer->getName();
    }
    // A search answered "searching" as it is made.
    void search(Seat& seat, Engine::Int32 type) {
        send(seat, joinSearch(type));
        // A failing ASSERT leaves this helper only, not the test that called it, so later failures
        // in the same test may be a result of this one.
        ASSERT_EQ(searchAnswer(0, type, kWait), reply(seat));
    }
    // The player's part as a match notice carries it: base information, then his roles.
    std::string part(Seat& seat) {
        Player* player = seat.mPlayer;
        std::vector<Engine::Int32> list;
        player->getRoleList(list);
        std::string roles;
        for (Engine::Int32 index : list) {
            std::vector<char> buffer(1 << 20);
            Engine::Int32 length = 0;
            // The role bytes come from the server's own writer. The tests thus check where the
            // block stands and whose it is, not its inner layout.
            buildRoleInfo(player, RoleSet::getInstance()->getRole(index), buffer.data(), length,
                          false);
            roles.append(buffer.data(), static_cast<size_t>(length));
        }
        return Bytes()
            .i32(player->getIndex())
            .name(player->getName())
            .i32(player->getIcon())
            .i32(player->getLevel())
            .i32(player->getCurRole())
            .i32(static_cast<Engine::Int32>(list.size()))
            .i32(0)
            .raw(roles);
    }
    // The result tells what happened to the player named: 1 he joined or is already in the room, 0
    // he left, 2 he was the host and dissolved it, 3 he took over as host. The time is what is
    // left of the wait in seconds, and 0 for a takeover in a running match.
    std::string notifyRoom(Engine::Int32 result, Engine::Int32 time, Seat& about) {
        return Bytes()
            .i8(S2C_NotifyRoom)
            .i8(result)
            .i32(kPvE)
            .i32(time)
            .i32(about.mPlayer->getIndex())
            .name(about.mPlayer->getName());
    }
    Engine::Int32 index(Seat& seat) { return seat.mPlayer->getIndex(); }
    // The index of the room the player's running match is in, or -1. A player who is only queued
    // or in a waiting room also gives -1.
    Engine::Int32 running(Seat& seat) { return mProbe->runningMatch(seat.mPlayer->getUUID()); }
    // Alice (host) and Bob matched in a PvP room; its index.
    Engine::Int32 pvpMatch() {
        search(mAlice, kPvP);
        search(mBob, kPvP);
        mProbe->matchFrame();
        // The room index is the server's choice, so it is asked for and then used to build the
        // expected notices.
        const Engine::Int32 room = running(mAlice);
        // A PvP notice carries one part, that of the opponent: Alice gets Bob's and Bob gets hers.
        // Both name Alice as host, because she searched first.
        EXPECT_EQ(searchAnswer(1, kPvP, 0, room, index(mAlice), 1) + part(mBob), reply(mAlice));
        EXPECT_EQ(searchAnswer(1, kPvP, 0, room, index(mAlice), 1) + part(mAlice), reply(mBob));
        return room;
    }
    // Alice (host), Bob and Carol in a started PvE room; its index. Every notice is read.
    Engine::Int32 pveMatch() {
        search(mAlice, kPvE);
        EXPECT_EQ(notifyRoom(1, kWait, mAlice), reply(mAlice));
        search(mBob, kPvE);
        // On a join, the members and the newcomer are told of the newcomer; then the newcomer is
        // told of the earlier members in the order they joined. With three players that makes
        // three notices for each seat, and all nine are read here.
        EXPECT_EQ(notifyRoom(1, kWait, mBob), reply(mAlice));
        EXPECT_EQ(notifyRoom(1, kWait, mBob), reply(mBob));
        EXPECT_EQ(notifyRoom(1, kWait, mAlice), reply(mBob));
        search(mCarol, kPvE);
        for (Seat* seat : {&mAlice, &mBob, &mCarol})
            EXPECT_EQ(notifyRoom(1, kWait, mCarol), reply(*seat));
        EXPECT_EQ(notifyRoom(1, kWait, mAlice), reply(mCarol));
        EXPECT_EQ(notifyRoom(1, kWait, mBob), reply(mCarol));
        mProbe->matchFrame();
        const Engine::Int32 room = running(mAlice);
        // Unlike the PvP notice, this one is the same for all members and holds every part, the
        // receiver's own included.
        const std::string start = searchAnswer(1, kPvE, 0, room, index(mAlice), 3) + part(mAlice) +
                                  part(mBob) + part(mCarol);
        for (Seat* seat : {&mAlice, &mBob, &mCarol}) EXPECT_EQ(start, reply(*seat));
        return room;
    }
    // The ids and second parameters of the recorded script events.
    std::string events() {
        // Only events 143 and 145 are kept: the tests expect 143 for a PvP match and 145 for a PvE
        // match. The text keeps the order of recording, so that order is checked too.
        return bp::extract<std::string>(bp::str(
            eval("[(e[0], e[1].getName(), e[2]) for e in engine.events if e[0] in (143, 145)]")))();
    }

    static constexpr Engine::Int32 kPoolSize = 8;
    static constexpr Engine::Int32 kRooms = 4;
    FakeClock mClock;
    std::time_t mNow = kNow;
    std::unique_ptr<Worldhost> mApp;
    std::unique_ptr<WorldhostProbe> mProbe;
    Engine::UInt16 mPort = 0;
    Seat mAlice, mBob, mCarol, mDave;
};

TEST_F(MatchMessagesTest, PvPPairsTheTwoFirstQueuedAndKeepsTheThirdWaiting) {
    search(mAlice, kPvP);
    search(mBob, kPvP);
    search(mCarol, kPvP);
    send(mAlice, joinSearch(kPvP));  // a second search keeps her place
    EXPECT_EQ(searchAnswer(0, kPvP, kWait), reply(mAlice));

    mProbe->matchFrame();
    const Engine::Int32 room = running(mAlice);
    ASSERT_GE(room, 0);
    EXPECT_EQ(room, running(mBob));
    EXPECT_EQ(-1, running(mCarol));
    EXPECT_EQ(searchAnswer(1, kPvP, 0, room, index(mAlice), 1) + part(mBob), reply(mAlice));
    EXPECT_EQ(searchAnswer(1, kPvP, 0, room, index(mAlice), 1) + part(mAlice), reply(mBob));
    EXPECT_EQ("[(143, 'Alice', 0), (143, 'Bob', 0)]", events());
    // Carol is alone in the queue, so a second frame neither matches her nor repeats a notice to
    // the others.
    mProbe->matchFrame();
    expectQuiet();

    // Carol is paired with the next searcher, as host.
    search(mDave, kPvP);
    mProbe->matchFrame();
    const Engine::Int32 second = running(mCarol);
    // The first match still runs and holds its room index, so the second pair must get another
    // one.
    EXPECT_NE(room, second);
    EXPECT_EQ(searchAnswer(1, kPvP, 0, second, index(mCarol), 1) + part(mDave), reply(mCarol));
    EXPECT_EQ(searchAnswer(1, kPvP, 0, second, index(mCarol), 1) + part(mCarol), reply(mDave));
}

TEST_F(MatchMessagesTest, APvPSearchTimesOutInTheFirstFrameMoreThanTheWaitAfterJoining) {
    search(mAlice, kPvP);
    // Exactly 60 s after joining is still within the wait; the search ends at 61 s, with result 2
    // and no time left.
    mNow += kWait;
    mProbe->matchFrame();
    EXPECT_EQ("", reply(mAlice, kQuietMs));
    mNow += 1;
    mProbe->matchFrame();
    EXPECT_EQ(searchAnswer(2, kPvP, 0), reply(mAlice));
    mProbe->matchFrame();
    EXPECT_EQ("", reply(mAlice, kQuietMs)) << "told once";

    // Out of the queue: a new search can be matched.
    search(mAlice, kPvP);
    search(mBob, kPvP);
    mProbe->matchFrame();
    EXPECT_GE(running(mAlice), 0);
}

TEST_F(MatchMessagesTest, BadSearchesAreDroppedAndAPvESearchWithoutEntriesIsRefused) {
    // In order: one byte short, one byte too long, two types that do not exist, and a cancel one
    // byte short. None of them gets an answer.
    for (const std::string& bad :
         {std::string(joinSearch(kPvP)).substr(0, 4), joinSearch(kPvP) + "x", joinSearch(2),
          joinSearch(-1), std::string(cancelSearch(kPvP)).substr(0, 4)}) {
        send(mAlice, bad);
    }
    EXPECT_EQ("", reply(mAlice, kQuietMs));

    run("multiboss.answers['getPvECount'] = 0");
    send(mAlice, joinSearch(kPvE));
    // The refusal carries -1 as its time and opens no room. Otherwise Bob's search below would
    // join Alice and bring notices about her.
    EXPECT_EQ(searchAnswer(Err_NotOpen, kPvE, -1), reply(mAlice));
    run("multiboss.answers['getPvECount'] = 1");
    search(mBob, kPvE);
    EXPECT_EQ(notifyRoom(1, kWait, mBob), reply(mBob)) << "Bob made his own room";
    expectQuiet();

    // A cancel is answered for any type, running or not.
    for (Engine::Int32 type : {kPvP, kPvE, 7}) {
        // Carol has not searched for anything, and 7 is no known type. A cancel is confirmed all
        // the same, while a search of an unknown type gets silence.
        send(mCarol, cancelSearch(type));
        EXPECT_EQ(std::string(Bytes().i8(S2C_CancelSearch).i8(1).i32(type)), reply(mCarol));
    }
}

TEST_F(MatchMessagesTest, APvEJoinRestartsOrExtendsTheWaitAndAFullRoomStartsAtOnce) {
    search(mAlice, kPvE);
    EXPECT_EQ(notifyRoom(1, kWait, mAlice), reply(mAlice));
    // 10 s after the creation: the full wait again.
    mNow += 10;
    search(mBob, kPvE);
    EXPECT_EQ(notifyRoom(1, kWait, mBob), reply(mAlice));
    EXPECT_EQ(notifyRoom(1, kWait, mBob), reply(mBob));
    EXPECT_EQ(notifyRoom(1, kWait, mAlice), reply(mBob));
    // 50 s after that: the deadline moves on by 30 s, to 40 s from now.
    mNow += 50;
    search(mCarol, kPvE);
    // The wait was restarted 50 s ago, so 10 of its 60 s are left; 10 + 30 gives the 40 in the
    // notices.
    for (Seat* seat : {&mAlice, &mBob, &mCarol}) EXPECT_EQ(notifyRoom(1, 40, mCarol), reply(*seat));
    // The notices about earlier members carry the new time as well, not the time that was left
    // when they joined.
    EXPECT_EQ(notifyRoom(1, 40, mAlice), reply(mCarol));
    EXPECT_EQ(notifyRoom(1, 40, mBob), reply(mCarol));

    // Three members: it starts in the next frame, each gets the three parts.
    mProbe->matchFrame();
    const Engine::Int32 room = running(mAlice);
    ASSERT_GE(room, 0);
    const std::string start =
        searchAnswer(1, kPvE, 0, room, index(mAlice), 3) + part(mAlice) + part(mBob) + part(mCarol);
    for (Seat* seat : {&mAlice, &mBob, &mCarol}) {
        EXPECT_EQ(start, reply(*seat));
        EXPECT_EQ(room, running(*seat));
    }
    EXPECT_EQ("[(145, 'Alice', 1), (145, 'Bob', 1), (145, 'Carol', 1)]", events());
    // The script's doPvE is called once for each member, not once for the room.
    EXPECT_EQ(3, bp::extract<int>(eval("len([c for c in multiboss.calls if c[0] == 'doPvE'])"))());
    mProbe->matchFrame();
    expectQuiet();

    // Dave finds no waiting room to join: he opens a new one.
    search(mDave, kPvE);
    EXPECT_EQ(notifyRoom(1, kWait, mDave), reply(mDave));
    EXPECT_EQ(-1, running(mDave));
}

TEST_F(MatchMessagesTest, ALonePvESearcherStartsAloneWhenTheWaitIsOver) {
    search(mAlice, kPvE);
    EXPECT_EQ(notifyRoom(1, kWait, mAlice), reply(mAlice));
    // The limit is the same as for PvP: nothing happens at exactly 60 s, and the wait is over at
    // 61 s.
    mNow += kWait;
    mProbe->matchFrame();
    EXPECT_EQ("", reply(mAlice, kQuietMs));
    mNow += 1;
    mProbe->matchFrame();
    const Engine::Int32 room = running(mAlice);
    // Where a lone PvP searcher is told that his search ended, a lone PvE searcher gets a match
    // with one player, and his own part in it.
    EXPECT_EQ(searchAnswer(1, kPvE, 0, room, index(mAlice), 1) + part(mAlice), reply(mAlice));
}

TEST_F(MatchMessagesTest, APvEMemberLeavesAWaitingRoomAndItsHostDissolvesIt) {
    search(mAlice, kPvE);
    (void)reply(mAlice);
    mNow += 5;
    search(mBob, kPvE);
    search(mCarol, kPvE);
    // Bob's join sends one notice to Alice and two to Bob; Carol's sends one each to Alice and Bob
    // and three to Carol. The list therefore names Alice twice, Bob and Carol three times. Seats
    // are read separately, so only the count per seat matters.
    for (Seat* seat : {&mAlice, &mBob, &mBob, &mCarol, &mCarol, &mCarol, &mAlice, &mBob})
        ASSERT_NE("", reply(*seat));  // the join notices

    mNow += 20;  // the reference is 5 s after the creation: 40 s left
    send(mBob, cancelSearch(kPvE));
    EXPECT_EQ(std::string(Bytes().i8(S2C_CancelSearch).i8(1).i32(kPvE)), reply(mBob));
    // The player who leaves gets the notice too, after the answer to his cancel.
    for (Seat* seat : {&mAlice, &mBob, &mCarol}) EXPECT_EQ(notifyRoom(0, 40, mBob), reply(*seat));
    mProbe->matchFrame();
    expectQuiet();  // two members: the room keeps waiting

    send(mAlice, cancelSearch(kPvE));
    EXPECT_EQ(std::string(Bytes().i8(S2C_CancelSearch).i8(1).i32(kPvE)), reply(mAlice));
    // The host's cancel closes the room instead of passing it on. Bob is out already and is not
    // told.
    for (Seat* seat : {&mAlice, &mCarol}) EXPECT_EQ(notifyRoom(2, 40, mAlice), reply(*seat));
    // Goes far past the 40 s that were left, to show that the dissolved room does not start later
    // on.
    mNow += 100;
    mProbe->matchFrame();
    expectQuiet();
    EXPECT_EQ(-1, running(mCarol));
    // Carol waits nowhere any more: her search makes a room of her own.
    search(mCarol, kPvE);
    EXPECT_EQ(notifyRoom(1, kWait, mCarol), reply(mCarol));
}

TEST_F(MatchMessagesTest, TheHostsPayloadReachesTheOthersAndAMembersOnlyTheHost) {
    const Engine::Int32 room = pveMatch();
    const std::string payload(100, 'p');
    send(mAlice, synchronize(kPvE, room, payload));
    const std::string relayed =
        Bytes().i8(S2C_Synchronize).i32(kPvE).i32(room).i32(index(mAlice)).i32(100).raw(payload);
    // The relay has 17 bytes before the payload, 4 more than the request, because it also carries
    // a player index: 17 + 100 = 117.
    EXPECT_EQ(117u, relayed.size());
    EXPECT_EQ(relayed, reply(mBob));
    EXPECT_EQ(relayed, reply(mCarol));
    // The sender does not get his own payload back.
    EXPECT_EQ("", reply(mAlice, kQuietMs));

    send(mCarol, synchronize(kPvE, room, "abc"));
    // The index in the relay is the host's even though Carol sent the payload, so it does not tell
    // the receiver who spoke.
    EXPECT_EQ(
        std::string(
            Bytes().i8(S2C_Synchronize).i32(kPvE).i32(room).i32(index(mAlice)).i32(3).raw("abc")),
        reply(mAlice));
    expectQuiet();

    // Lengths other than 13 + mLength, and a negative mLength, are dropped.
    const std::string good = synchronize(kPvE, room, "abc");
    // One byte more and one byte less than the length field announces. The request after them
    // announces -1, which no payload can match.
    send(mAlice, good + "x");
    send(mAlice, good.substr(0, good.size() - 1));
    send(mAlice, Bytes().i8(C2S_Synchronize).i32(kPvE).i32(room).i32(-1));
    expectQuiet();
}

TEST_F(MatchMessagesTest, ARelayThatWouldNotFitOneMessageIsNotSent) {
    const Engine::Int32 room = pvpMatch();
    // The relay's header takes 17 bytes, so this is the largest payload whose relay still fits one
    // message.
    const Engine::Int32 fits = Engine::Net::Server::kMaxPackData - 17;
    // One byte over the limit drops the whole relay; nothing is cut down and sent. The match goes
    // on, as the next payload shows.
    send(mAlice, synchronize(kPvP, room, std::string(static_cast<size_t>(fits) + 1, 'x')));
    EXPECT_EQ("", reply(mBob, kQuietMs));
    send(mAlice, synchronize(kPvP, room, std::string(static_cast<size_t>(fits), 'y')));
    const std::string relayed = reply(mBob);
    EXPECT_EQ(static_cast<size_t>(Engine::Net::Server::kMaxPackData), relayed.size());
}

TEST_F(MatchMessagesTest, OnlyAMemberOfTheRoomOfHisRunningMatchIsHeard) {
    const Engine::Int32 room = pvpMatch();
    // Carol runs no match; Bob names the PvE tables or another room.
    send(mCarol, synchronize(kPvP, room, "x"));
    send(mCarol, switchHost(kPvP, room));
    send(mCarol, endSyn(kPvP, room, 1));
    send(mBob, synchronize(kPvE, room, "x"));
    send(mBob, switchHost(kPvE, room));
    // The index next to his own room's must not end anything, neither his match nor another.
    send(mBob, endSyn(kPvP, room + 1, 1));
    send(mBob, synchronize(7, room, "x"));
    // A player in a running match cannot search.
    send(mBob, joinSearch(kPvP));
    // No answer at all comes back, not even a refusal, for either type.
    send(mBob, joinSearch(kPvE));
    expectQuiet();
    EXPECT_EQ(room, running(mAlice));
    EXPECT_EQ(room, running(mBob));

    // Carol and Dave are matched in a second room; Dave cannot reach the first.
    search(mCarol, kPvP);
    search(mDave, kPvP);
    mProbe->matchFrame();
    (void)reply(mCarol);
    (void)reply(mDave);
    // Dave now runs a match of the right type, so the room index is the only thing wrong with
    // these two messages.
    send(mDave, synchronize(kPvP, room, "x"));
    send(mDave, endSyn(kPvP, room, 1));
    expectQuiet();
    EXPECT_EQ(room, running(mAlice));
}

TEST_F(MatchMessagesTest, EitherPvPMemberEndsTheMatchForBoth) {
    const Engine::Int32 room = pvpMatch();
    // Bob is not the host and may end the match all the same. His result, 5, is passed on to both
    // players unchanged.
    send(mBob, endSyn(kPvP, room, 5));
    EXPECT_EQ(endNotice(kPvP, 5, false, "Bob"), reply(mAlice));
    EXPECT_EQ(endNotice(kPvP, 5, false, "Bob"), reply(mBob));
    // The match is over by now, so Alice's own ending finds nothing to end and is dropped without
    // an answer.
    send(mAlice, endSyn(kPvP, room, 1));
    expectQuiet();
    EXPECT_EQ(-1, running(mAlice));
    EXPECT_EQ(-1, running(mBob));

    // Both may search again; the freed index is handed out again.
    EXPECT_EQ(room, pvpMatch());
    send(mAlice, endSyn(kPvP, room, 1));
    EXPECT_EQ(endNotice(kPvP, 1, true, "Alice"), reply(mAlice));
    EXPECT_EQ(endNotice(kPvP, 1, true, "Alice"), reply(mBob));
}

TEST_F(MatchMessagesTest, APvEHostEndingHandsTheRoomToTheFirstRemainingMember) {
    const Engine::Int32 room = pveMatch();
    // The log line is written while the message is handled, so the capture has to surround just
    // that call.
    testing::internal::CaptureStdout();
    send(mAlice, endSyn(kPvE, room, 1));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Switch Room " + std::to_string(room) + " Host " +
                                          std::to_string(index(mBob))))
        << out;
    const std::string switched =
        Bytes().i8(S2C_SwitchHost).i32(kPvE).i32(room).i32(index(mBob)).i8(1);
    for (Seat* seat : {&mBob, &mCarol}) {
        // The new host is announced before the old one's ending. Both messages go to the two
        // players who stay; Alice, who left as host, gets neither.
        EXPECT_EQ(switched, reply(*seat));
        EXPECT_EQ(endNotice(kPvE, 1, false, "Alice"), reply(*seat));
    }
    EXPECT_EQ("", reply(mAlice, kQuietMs));
    EXPECT_EQ(-1, running(mAlice));

    // Bob hosts now: his payload reaches Carol only.
    send(mBob, synchronize(kPvE, room, "b"));
    EXPECT_EQ(std::string(
                  Bytes().i8(S2C_Synchronize).i32(kPvE).i32(room).i32(index(mBob)).i32(1).raw("b")),
              reply(mCarol));
    expectQuiet();

    // Carol leaves as a member (all still in the room told), then Bob ends alone.
    send(mCarol, endSyn(kPvE, room, 0));
    // A member who ends his part is told along with the others, unlike a host who hands the room
    // over.
    EXPECT_EQ(endNotice(kPvE, 0, false, "Carol"), reply(mBob));
    EXPECT_EQ(endNotice(kPvE, 0, false, "Carol"), reply(mCarol));
    send(mBob, endSyn(kPvE, room, 1));
    // Nobody is left to take over, so the room ends with Bob still its host and the flag is true.
    EXPECT_EQ(endNotice(kPvE, 1, true, "Bob"), reply(mBob));
    expectQuiet();
    EXPECT_EQ(-1, running(mBob));
    EXPECT_EQ(-1, running(mCarol));
}

TEST_F(MatchMessagesTest, AMemberGoingOfflineEndsHisPartWithResultTwo) {
    const Engine::Int32 pve = pveMatch();
    // Calls the server's offline handling directly; Carol's client stays connected. The result in
    // the notices is then 2, chosen by the server and not sent by a client.
    mApp->handlePlayerOffline(mCarol.mPlayer);
    EXPECT_EQ(endNotice(kPvE, 2, false, "Carol"), reply(mAlice));
    EXPECT_EQ(endNotice(kPvE, 2, false, "Carol"), reply(mBob));
    EXPECT_EQ(-1, running(mCarol));
    EXPECT_EQ(pve, running(mAlice));
    // The room goes on without her: the host's payload reaches Bob alone.
    send(mAlice, synchronize(kPvE, pve, "a"));
    EXPECT_NE("", reply(mBob));
    // The host ends: Bob, the one member left, takes over.
    send(mAlice, endSyn(kPvE, pve, 1));
    EXPECT_EQ(std::string(Bytes().i8(S2C_SwitchHost).i32(kPvE).i32(pve).i32(index(mBob)).i8(1)),
              reply(mBob));
    EXPECT_EQ(endNotice(kPvE, 1, false, "Alice"), reply(mBob));
    EXPECT_EQ(pve, running(mBob));
}

TEST_F(MatchMessagesTest, APvPMemberGoingOfflineEndsTheMatchForBoth) {
    const Engine::Int32 room = pvpMatch();
    testing::internal::CaptureStdout();
    mApp->handlePlayerOffline(mBob.mPlayer);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              out.find("Drop Room Index = " + std::to_string(room) + " CosBy account-Bob:Bob"))
        << out;
    // A PvP match cannot go on with one player. The one who stays is told with result 2, and both
    // are free again.
    EXPECT_EQ(endNotice(kPvP, 2, false, "Bob"), reply(mAlice));
    EXPECT_EQ(-1, running(mAlice));
    EXPECT_EQ(-1, running(mBob));
}

TEST_F(MatchMessagesTest, APvEMemberTakesOverAsHost) {
    const Engine::Int32 room = pveMatch();
    send(mCarol, switchHost(kPvE, room));
    // The player who asked gets the switch message; the other two get a room notice with result 3
    // and no time.
    EXPECT_EQ(std::string(Bytes().i8(S2C_SwitchHost).i32(kPvE).i32(room).i32(index(mCarol)).i8(1)),
              reply(mCarol));
    EXPECT_EQ(notifyRoom(3, 0, mCarol), reply(mAlice));
    EXPECT_EQ(notifyRoom(3, 0, mCarol), reply(mBob));
    send(mAlice, synchronize(kPvE, room, "a"));
    EXPECT_NE("", reply(mCarol)) << "Alice's payload goes to the new host";
    expectQuiet();
}

TEST_F(MatchMessagesTest, APvPHostSwitchIsAnsweredAndChangesNothing) {
    const Engine::Int32 room = pvpMatch();
    send(mBob, switchHost(kPvP, room));
    // The answer names Alice, the present host, and not Bob, who asked to take over.
    EXPECT_EQ(std::string(Bytes().i8(S2C_SwitchHost).i32(kPvP).i32(room).i32(index(mAlice)).i8(1)),
              reply(mBob));
    send(mBob, synchronize(kPvP, room, "b"));
    EXPECT_NE("", reply(mAlice)) << "Alice still hosts";
    expectQuiet();
}

}  // namespace
