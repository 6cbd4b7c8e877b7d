/*
 * Drives the server's scene messages and checks what they change in players, map lines, scene
 * indexes, database log and script events. A request is handed directly to the handler of a
 * client's slot, while the answers travel through the network server to the client end and are
 * read there with a timeout. Answers queue up per client, so a test has to read what earlier steps
 * sent before it can check the next message or expect silence. Both clocks are under the test's
 * control, which makes the age of a stay exact.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Scenes/ListedInfos.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/Bytes.h"
#include "support/ScratchDir.h"
#include "support/ScriptFixture.h"
#include "support/Seat.h"

namespace bp = boost::python;

namespace {

// Feeds both the frame clock and the server's start time, so the two begin equal. The wall clock
// is separate and starts at kNow; stays are measured against that one, in seconds.
constexpr Engine::UInt64 kStart = 1000000;
constexpr std::time_t kNow = 1700000000;
// How long a read waits before silence counts as nothing sent. A message that came later would be
// picked up by the next read of that client instead.
constexpr int kQuietMs = 200;
constexpr Engine::Int32 kTown = 10000;
constexpr Engine::Int32 kHarbour = 10001;
constexpr Engine::Int32 kStayTime = 600;
// Harbour: 20 x 10 tiles, entry point (150, 250).
constexpr Engine::Int32 kHarbourWidth = 2000;
// A tile is 100 units, so 20 x 10 tiles give 2000 x 1000 and the furthest valid position is (1999,
// 999).
constexpr Engine::Int32 kHarbourHeight = 1000;
// Dungeons of the test's table: level limit 40 and no limit; counts 0 and 3.
constexpr Engine::Int32 kHighDungeon = 20105;
constexpr Engine::Int32 kFreeDungeon = 20106;
constexpr Engine::Int32 kCountedDungeon = 20107;
// Absent from the table SetUp writes, so entering it meets an unknown dungeon.
constexpr Engine::Int32 kMissingDungeon = 20199;
// Not in the dungeon table either; the player's single boss points decide whether he gets in.
constexpr Engine::Int32 kBossScene = 30001;

// Builds a name field as the messages carry it: at most 63 bytes of text, then zeros up to 64. A
// terminating zero is therefore present even when a 70-byte name is cut.
std::string name64(const std::string& name) {
    std::string field = name.substr(0, 63);
    field.resize(64, '\0');
    return field;
}

// Reads four bytes stored lowest first by starting from the last one: hex 10 27 00 00 becomes
// 0x2710, which is 10000. Casting to UInt8 stops a byte of 0x80 or more from being sign-extended
// over the others, and the shift is done unsigned so that no negative value is shifted. The
// message must reach at least to at + 3.
Engine::Int32 int32At(const std::string& message, size_t at) {
    Engine::Int32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = static_cast<Engine::Int32>((static_cast<Engine::UInt32>(value) << 8) |
                                           static_cast<Engine::UInt8>(message[at + i]));
    return value;
}

std::string enterScene(Engine::Int32 sceneID) { return Bytes().i8(C2S_EnterScene).i32(sceneID); }
// The 1 and 2 fill the two fields ahead of the target position. The complete message is 17 bytes
// long, and the walk test shows that one byte more gets it dropped.
std::string moveTo(Engine::Int32 x, Engine::Int32 y) {
    return Bytes().i8(C2S_MoveTo).i32(1).i32(2).i32(x).i32(y);
}

// A world server on the sample scripts with the maps Town (the initial scene, 10000) and
// Harbour (10001, two players a line), a dungeon table, and three players, each with a game
// client of his own in the Playing state: Alice (level 30, two roles), Bob and Carol.
class SceneMessagesTest : public ScriptFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(startScripts(sampleScriptRoot()));
        ASSERT_TRUE(PythonEngine::initPyObjs());
        mApp = std::make_unique<Worldhost>();
        // The probe is built on the live server object, so it is created after it and destroyed
        // before it in TearDown.
        mProbe = std::make_unique<WorldhostProbe>(*mApp);
        mApp->setFrameClock(&mClock);
        // The lambda reads mNow when it is called, so a test moves the server's date by changing
        // that field.
        mApp->setWallClock([this] { return mNow; });
        mClock.mNow = kStart;
        mProbe->setStartTime(kStart);
        mProbe->setMaxClients(kPoolSize);
        mProbe->setPingTime(600000);
        mProbe->setSceneSettings(kTown, kStayTime);
        mProbe->initSceneIndexes(kIndexSlots);
        ASSERT_TRUE(mProbe->clients().startup(kPoolSize));
        ASSERT_TRUE(PlayerSet::getInstance()->initPlayers(kPoolSize));
        ASSERT_TRUE(RoleSet::getInstance()->initRoles(kPoolSize));
        ASSERT_TRUE(ItemSet::getInstance()->initItems(4 * kPoolSize));
        ASSERT_TRUE(MapSet::getInstance()->loadMaps(
            mDir.write("maps.txt",
                       "id\tname\tlevel\tnormal\tline\tw\th\tx\ty\n"
                       "10000\tTown\t0\t1\t100\t60\t40\t1200\t800\n"
                       "10001\tHarbour\t0\t1\t2\t20\t10\t150\t250\n")
                .c_str()));
        ASSERT_TRUE(DungeonSet::getInstance()->loadDungeons(
            mDir.write("dungeon.txt",
                       dungeonTable(
                           {{kHighDungeon, 40, 0}, {kFreeDungeon, 0, 0}, {kCountedDungeon, 0, 3}}))
                .c_str()));

        std::unique_ptr<Engine::Net::Server> server(
            new Engine::Net::Server(kPoolSize, 204800, 102400, 10240, false, true));
        server->setCallback(mApp.get(), &Worldhost::netCallback);
        // Port 0 lets the system pick a free port. The number can thus be read only after the
        // start, and it has to be read before setServer takes the pointer away.
        ASSERT_TRUE(server->startService(0));
        mPort = server->getListenPort();
        mProbe->setServer(std::move(server));
        mProbe->setRunning(true);

        seatPlayer(mAlice, "Alice");
        seatPlayer(mBob, "Bob");
        seatPlayer(mCarol, "Carol");
        mAlice.mPlayer->setLevel(30);
        // The order counts: addRole makes the added role the current one, so job 1, added last, is
        // the job other players see when Alice arrives.
        mSecond = addRole(mAlice.mPlayer, 2);
        mRole = addRole(mAlice.mPlayer, 1);

        // The observer is installed after the seating, and the two script lists are emptied last,
        // so that tests count from zero and see nothing of what the set-up caused.
        setDbLogObserver([this](const DbLogRecord& record) { mLogs.push_back(record); });
        bind("engine", PythonEngine::getSingleton(PythonEngine::SS_Engine));
        bind("maintask", PythonEngine::getSingleton(PythonEngine::SS_MainTask));
        run("engine.events = []\nmaintask.calls = []");
    }

    void TearDown() override {
        // The observer captures this fixture, so it is removed before the objects around it go
        // away.
        setDbLogObserver({});
        mAlice.mEnd.reset();
        mBob.mEnd.reset();
        mCarol.mEnd.reset();
        // GoogleTest runs TearDown even after a failed ASSERT in SetUp, so the probe may not exist
        // yet.
        if (mProbe) mProbe->setRunning(false);
        mProbe.reset();
        mApp.reset();
        ScriptFixture::TearDown();
    }

    // A dungeon table in the world's column layout: (id, level limit, daily count) a row.
    static std::string dungeonTable(const std::vector<std::vector<Engine::Int32>>& rows) {
        // DungeonID and C1 to C30 make 31 columns, matching the 31 cells of a row below.
        std::string text = "DungeonID";
        for (int column = 1; column <= 30; ++column) text += "\tC" + std::to_string(column);
        text += "\n";
        for (const auto& row : rows) {
            std::vector<std::string> cells(31, "0");
            cells[0] = std::to_string(row[0]);
            cells[1] = "Dungeon" + std::to_string(row[0]);
            // Cell 9 holds the level limit and cell 21 the daily count; apart from id and name the
            // rest stays "0". The row {20105, 40, 0} gives 20105, Dungeon20105, 40 in cell 9 and 0
            // in cell 21. A row must have three numbers, since they are read by position.
            cells[9] = std::to_string(row[1]);
            cells[21] = std::to_string(row[2]);
            for (size_t i = 0; i < cells.size(); ++i) text += (i ? "\t" : "") + cells[i];
            text += "\n";
        }
        return text;
    }

    // Needs the server to be listening, because the shared helper gets the port. The leading ::
    // reaches that helper, whose name this member would otherwise hide.
    void seatPlayer(Seat& seat, const char* name) {
        ::seatPlayer(seat, name, *mProbe, mPort, kPoolSize);
        // A fatal failure in the helper ends just the helper, so it is checked before the player
        // pointer is used. The scene id alone puts nobody on the town's map: the first snapshots
        // of the town in these tests list no one.
        if (!HasFatalFailure()) seat.mPlayer->setSceneID(kTown);
    }

    // The template id combines the job with level 30, so job 2 gives 2030. What the player
    // receives is the role's pool index, not that id.
    Role* addRole(Player* player, Engine::Int32 job) {
        RoleSet* roles = RoleSet::getInstance();
        Role* role = roles->getRole(roles->addRole(job * 1000 + 30, nullptr));
        EXPECT_NE(role, nullptr);
        role->setJob(static_cast<Role::Job>(job));
        role->setLevel(30);
        role->initCasketInfo();
        EXPECT_TRUE(player->addRole(role->getIndex()));
        player->setCurRole(role->getIndex());
        return role;
    }

    // Calls the handler directly, so state can be checked as soon as this returns. The result says
    // whether the message was taken, not whether the request was granted: a refused entry gives
    // true, a message with a byte too many gives false.
    bool handle(Seat& seat, const std::string& message) {
        return mProbe->handle(seat.mSlot, message.data(), static_cast<int>(message.size()));
    }
    // The next message but attribute notices; "" when nothing comes within the wait.
    std::string reply(Seat& seat, int waitMs = 5000) {
        // The bound keeps an endless run of notices from hanging the test. The empty check has to
        // come before message[0] is read, and ids are compared as unsigned because char may be
        // signed.
        for (int skipped = 0; skipped < 512; ++skipped) {
            std::string message = seat.mEnd->receive(waitMs);
            if (message.empty() || static_cast<Engine::UInt8>(message[0]) != S2C_NotifyModified)
                return message;
        }
        return std::string();
    }
    // The next message of the seat that is not role information.
    std::string replyPastRoles(Seat& seat) {
        // An empty message ends the loop as well, so an answer that fails to come shows up as ""
        // after one timeout.
        std::string message;
        do message = reply(seat);
        while (!message.empty() && static_cast<Engine::UInt8>(message[0]) == S2C_GetRoleInfo);
        return message;
    }
    // Copies the matching records in the order they were logged, so element 0 is the earliest.
    std::vector<DbLogRecord> logsOf(Engine::Int32 type) const {
        std::vector<DbLogRecord> found;
        for (const DbLogRecord& record : mLogs)
            if (record.mType == type) found.push_back(record);
        return found;
    }
    std::vector<int> eventIds() {
        std::vector<int> ids;
        // Text events carry the string 'text' where the others have a number, and extracting an
        // int from it would throw. With them filtered out, positions in the result can differ from
        // positions in engine.events.
        bp::object list = eval("[e[0] for e in engine.events if e[0] != 'text']");
        for (bp::ssize_t i = 0; i < bp::len(list); ++i) ids.push_back(bp::extract<int>(list[i]));
        return ids;
    }
    Engine::Int32 heldIndex(Player* player) {
        // Here -2 means that no index is held. It differs from the -1 that messages carry in that
        // case, so a check that confuses the two fails.
        Engine::Int32 index = -2;
        return mApp->getSceneIndex(player, index) ? index : -2;
    }
    static std::string header(Engine::Int32 result, Engine::Int32 sceneID, Engine::Int32 index,
                              Engine::Int32 players = 0) {
        // Twelve bytes: 1 + 1 + 4 + 4 + 2. The answer to an entry and the snapshot of a map both
        // start this way, so a snapshot that lists nobody is identical to the answer before it.
        // That is why some tests expect the same header twice.
        return Bytes().i8(S2C_EnterScene).i8(result).i32(sceneID).i32(index).i16(players);
    }
    // Puts the seat's player on the Harbour (entry as a client does), reading his answers.
    void enterHarbour(Seat& seat) {
        ASSERT_TRUE(handle(seat, enterScene(kHarbour)));
        const std::string first = replyPastRoles(seat);
        // Six bytes cover the message id, the result and the scene id. The index and player count
        // behind them depend on who entered earlier and are left to the tests that care.
        ASSERT_EQ(first.substr(0, 6), Bytes().i8(S2C_EnterScene).i8(Err_Ok).i32(kHarbour).str());
        const std::string snapshot = reply(seat);
        ASSERT_EQ(snapshot.substr(0, 6), Bytes().i8(S2C_EnterScene).i8(1).i32(kHarbour).str());
    }
    // Reads what the others got from an arrival: each of them one S2CPlayerMoveIn.
    void expectArrivalSeenBy(Seat& arrived, std::initializer_list<Seat*> watchers) {
        for (Seat* watcher : watchers) {
            const std::string message = reply(*watcher);
            // One id byte and a player record of 158 bytes, which starts with the pool index.
            ASSERT_EQ(159u, message.size());
            EXPECT_EQ(S2C_PlayerMoveIn, static_cast<Engine::UInt8>(message[0]));
            EXPECT_EQ(arrived.mPlayer->getIndex(), int32At(message, 1));
        }
    }

    static constexpr Engine::Int32 kPoolSize = 8;
    // A player holds one index at a time, so three players fit into four slots.
    static constexpr Engine::Int32 kIndexSlots = 4;
    FakeClock mClock;
    std::time_t mNow = kNow;
    ScratchDir mDir;
    std::unique_ptr<Worldhost> mApp;
    std::unique_ptr<WorldhostProbe> mProbe;
    Engine::UInt16 mPort = 0;
    Seat mAlice, mBob, mCarol;
    Role* mRole = nullptr;
    Role* mSecond = nullptr;
    std::vector<DbLogRecord> mLogs;
};

// Runs a table of scenes through the same request. A refusal has to leave the player as he was,
// while an admission changes scene, scene time, fighting flag, index and log together. The limits
// are tried on both sides: level 39 fails and 40 passes a limit of 40, and with a daily count of 3
// a player who has used 2 gets in but one who has used 3 does not.
TEST_F(SceneMessagesTest, EntryIsDecidedByTheSceneKind) {
    struct Case {
        const char* mWhat;
        Engine::Int32 mScene;
        Engine::Int32 mLevel;
        bool mLocked;
        Engine::Int32 mUsed;
        Engine::Int32 mBossPoints;
        Engine::Int32 mResult;
        bool mCountLogged;
    };
    // The kind in a label is the id divided by 10000, so 150000 is kind 15. Neither that scene nor
    // the negative id is refused.
    const Case cases[] = {
        {"unknown dungeon", kMissingDungeon, 30, false, 0, 0, Err_NotExist, false},
        {"level too low", kHighDungeon, 39, false, 0, 0, Err_LevelLimitation, false},
        {"level reached", kHighDungeon, 40, false, 0, 0, Err_Ok, false},
        {"locked", kFreeDungeon, 30, true, 0, 0, Err_Cannot, false},
        {"no daily count", kFreeDungeon, 30, false, 99, 0, Err_Ok, false},
        {"two of three used", kCountedDungeon, 30, false, 2, 0, Err_Ok, true},
        {"three of three used", kCountedDungeon, 30, false, 3, 0, Err_NotEnoughCount, false},
        {"boss without points", kBossScene, 30, false, 0, 0, Err_NotEnoughCount, false},
        {"boss with a point", kBossScene, 30, false, 0, 1, Err_Ok, false},
        {"negative id", -5, 30, false, 0, 0, Err_Ok, false},
        {"kind 15", 150000, 30, false, 0, 0, Err_Ok, false},
    };
    Player* alice = mAlice.mPlayer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        mLogs.clear();
        run("maintask.calls = []");
        run(std::string("maintask.answers['isLockDungeon'] = ") + (c.mLocked ? "True" : "False"));
        run("maintask.answers['getDungeonCount'] = " + std::to_string(c.mUsed));
        alice->setLevel(c.mLevel);
        alice->setSingleBossPoint(c.mBossPoints);
        alice->setSceneID(kTown);
        // A marker value: a refusal must leave the 5 in place and an admission must replace it
        // with the current date.
        alice->setSceneTime(5);
        alice->setFighting(false);
        // Gives back the index an admitted case before this one took. Otherwise a refused case
        // would still find it held.
        mApp->releaseSceneIndex(alice);
        // A new date for each case, so a scene time left over from an earlier admission cannot
        // pass for this one.
        mNow += 10;

        ASSERT_TRUE(handle(mAlice, enterScene(c.mScene)));
        if (c.mResult != Err_Ok) {
            // A refusal is the first message to arrive, with no role information before it, and it
            // carries index -1.
            EXPECT_EQ(header(c.mResult, c.mScene, -1), reply(mAlice));
            EXPECT_EQ("", reply(mAlice, kQuietMs)) << "no snapshot";
            EXPECT_EQ(kTown, alice->getSceneID());
            EXPECT_EQ(5, alice->getSceneTime());
            EXPECT_FALSE(alice->isFighting());
            EXPECT_EQ(-2, heldIndex(alice));
            EXPECT_TRUE(logsOf(63).empty());
        } else {
            // Both roles, in ascending role id, then the answer.
            EXPECT_EQ(S2C_GetRoleInfo, static_cast<Engine::UInt8>(reply(mAlice)[0]));
            EXPECT_EQ(S2C_GetRoleInfo, static_cast<Engine::UInt8>(reply(mAlice)[0]));
            // Read from the server once, then compared with both the answer and the log record, so
            // the three must agree.
            const Engine::Int32 index = heldIndex(alice);
            EXPECT_EQ(0, index) << "the slot given back is handed out again";
            EXPECT_EQ(header(Err_Ok, c.mScene, index), reply(mAlice));
            // None of these scenes is a map: no snapshot follows.
            EXPECT_EQ("", reply(mAlice, kQuietMs));
            EXPECT_EQ(c.mScene, alice->getSceneID());
            EXPECT_EQ(static_cast<Engine::Int32>(mNow), alice->getSceneTime());
            EXPECT_TRUE(alice->isFighting());
            // Type 63 records an admission, with the scene and the index as its first two
            // parameters.
            ASSERT_EQ(1u, logsOf(63).size());
            EXPECT_EQ(c.mScene, logsOf(63)[0].mParams[0]);
            EXPECT_EQ(index, logsOf(63)[0].mParams[1]);
            EXPECT_EQ("NULL", logsOf(63)[0].mExtra);
        }
        // Type 27 is expected for the admitted visit to the counted dungeon alone; the visit
        // refused at three used leaves no such record.
        ASSERT_EQ(c.mCountLogged ? 1u : 0u, logsOf(27).size());
        if (c.mCountLogged) {
            EXPECT_EQ(c.mScene, logsOf(27)[0].mParams[0]);
            EXPECT_EQ("NULL", logsOf(27)[0].mExtra);
        }
        // The scripts are asked for the used count only for a counted dungeon.
        const bool askedCount =
            bp::extract<bool>(eval("any(call[0] == 'getDungeonCount' for call in maintask.calls)"));
        EXPECT_EQ(c.mScene == kCountedDungeon, askedCount);
    }
}

// Follows the index slots through several stays: Alice takes 0 and gets 0 again on re-entry, Bob
// takes 1, Alice's return to the town frees 0, and Carol receives it.
TEST_F(SceneMessagesTest, EnteringTheInitialSceneEndsTheStayAndGivesTheIndexBack) {
    Player* alice = mAlice.mPlayer;
    ASSERT_TRUE(handle(mAlice, enterScene(kFreeDungeon)));
    ASSERT_EQ(header(Err_Ok, kFreeDungeon, 0), replyPastRoles(mAlice));
    ASSERT_TRUE(handle(mAlice, enterScene(kFreeDungeon)));
    // A second entry gives the held index back before it takes one: the same slot.
    ASSERT_EQ(header(Err_Ok, kFreeDungeon, 0), replyPastRoles(mAlice));
    // Another player's stay takes the next slot.
    ASSERT_TRUE(handle(mBob, enterScene(kFreeDungeon)));
    // Bob and Carol have no roles, so their answer comes first and a plain reply is enough.
    ASSERT_EQ(header(Err_Ok, kFreeDungeon, 1), reply(mBob));

    ASSERT_TRUE(handle(mAlice, enterScene(kTown)));
    EXPECT_EQ(header(Err_Ok, kTown, -1), replyPastRoles(mAlice));
    EXPECT_EQ(header(Err_Ok, kTown, -1), reply(mAlice)) << "alone in the town";
    EXPECT_FALSE(alice->isFighting());
    EXPECT_EQ(-2, heldIndex(alice));
    EXPECT_TRUE(MapSet::getInstance()->getMap(kTown)->isPlayerInMap(alice->getIndex()));
    // The three are Alice's two dungeon entries and Bob's one; Carol's entry comes after this
    // check.
    EXPECT_EQ(3u, logsOf(63).size()) << "the town entry is not logged";
    // The slot she gave back is the next one handed out.
    ASSERT_TRUE(handle(mCarol, enterScene(kFreeDungeon)));
    EXPECT_EQ(header(Err_Ok, kFreeDungeon, 0), reply(mCarol));
}

TEST_F(SceneMessagesTest, AnArrivalSeesItsLineAndItsLineSeesIt) {
    // Bob and Carol fill line 1 of the Harbour (two a line).
    enterHarbour(mBob);
    enterHarbour(mCarol);
    expectArrivalSeenBy(mCarol, {&mBob});
    const Map* harbour = MapSet::getInstance()->getMap(kHarbour);
    ASSERT_EQ(1, harbour->getPlayerLine(mBob.mPlayer->getIndex()));
    ASSERT_EQ(1, harbour->getPlayerLine(mCarol.mPlayer->getIndex()));

    // Bob's name is 70 bytes long: the others read 63 of them.
    mBob.mPlayer->setName(std::string(70, 'b').c_str());
    mBob.mPlayer->setGuildName("Lanterns");
    mBob.mPlayer->setMapPosX(7);
    mBob.mPlayer->setMapPosY(9);
    // Alice arrives on the full Harbour: line 2, alone.
    ASSERT_TRUE(handle(mAlice, enterScene(kHarbour)));
    // Discards the role messages and the answer to the entry, so that the next read gets the
    // snapshot.
    replyPastRoles(mAlice);
    std::string snapshot = reply(mAlice);
    EXPECT_EQ(header(Err_Ok, kHarbour, heldIndex(mAlice.mPlayer), 0), snapshot);
    EXPECT_EQ(2, harbour->getPlayerLine(mAlice.mPlayer->getIndex()));
    EXPECT_EQ("", reply(mBob, kQuietMs));

    // Carol leaves for the town; Bob sees her go. Alice re-enters and takes line 1.
    ASSERT_TRUE(handle(mCarol, enterScene(kTown)));
    // The answer first, then the snapshot of a town without other players.
    EXPECT_EQ(header(Err_Ok, kTown, -1), reply(mCarol));
    EXPECT_EQ(header(Err_Ok, kTown, -1), reply(mCarol));
    EXPECT_EQ(Bytes().i8(S2C_PlayerMoveOut).i32(mCarol.mPlayer->getIndex()).str(), reply(mBob));
    EXPECT_FALSE(harbour->isPlayerInMap(mCarol.mPlayer->getIndex()));
    mAlice.mPlayer->setSceneID(kTown);
    ASSERT_TRUE(handle(mAlice, enterScene(kHarbour)));
    replyPastRoles(mAlice);
    snapshot = reply(mAlice);
    ASSERT_EQ(1, harbour->getPlayerLine(mAlice.mPlayer->getIndex()));
    // One listed player takes 4 + 64 + 64 + 1 + 1 + 6 * 4 = 158 bytes. The second single byte is
    // the job and the first number after it the title; the last two numbers are the position set
    // above.
    const std::string bobSeen = Bytes()
                                    .i32(mBob.mPlayer->getIndex())
                                    .raw(name64(std::string(63, 'b')))
                                    .raw(name64("Lanterns"))
                                    .i8(0)
                                    .i8(0)
                                    .i32(0)
                                    .i32(0)
                                    .i32(0)
                                    .i32(0)
                                    .i32(7)
                                    .i32(9);
    // Comparing the complete message also proves that Alice herself is not in the list.
    EXPECT_EQ(header(Err_Ok, kHarbour, heldIndex(mAlice.mPlayer), 1) + bobSeen, snapshot);
    // Bob sees Alice arrive, with her current role's job.
    const std::string arrival = reply(mBob);
    ASSERT_EQ(159u, arrival.size());
    EXPECT_EQ(S2C_PlayerMoveIn, static_cast<Engine::UInt8>(arrival[0]));
    EXPECT_EQ(mAlice.mPlayer->getIndex(), int32At(arrival, 1));
    EXPECT_EQ(name64("Alice"), arrival.substr(5, 64));
    // The offset is 1 for the message id, 4 for the index, 64 for each of the two names and 1 for
    // the byte before the job: 134.
    EXPECT_EQ(1, arrival[134]) << "job of her current role";
    EXPECT_EQ("", reply(mCarol, kQuietMs)) << "Carol is in the town";
}

// Within a round of login work a player already on the line is listed as the round's first
// snapshot of him built him: the scripts are asked for his title once. His own arrival builds
// him afresh, and outside a round every snapshot asks again.
TEST_F(SceneMessagesTest, ALoginRoundListsAPlayerAsItsFirstSnapshotOfHimBuiltHim) {
    using Titles = std::map<Engine::Int32, Engine::Int32>;
    bind("titlesys", PythonEngine::getSingleton(PythonEngine::SS_TitleSys));
    // Clearing comes first, so that calls recorded earlier do not count and the new answer is not
    // wiped.
    run("titlesys.clear()\ntitlesys.answers['getCurTitle'] = 7");
    auto titleCalls = [&] {
        return static_cast<int>(
            bp::extract<int>(eval("len([c for c in titlesys.calls if c[0] == 'getCurTitle'])")));
    };
    auto setTitle = [&](int title) {
        run("titlesys.answers['getCurTitle'] = " + std::to_string(title));
    };
    // Enters the town and answers the titles its snapshot lists, by pool index.
    auto enterTown = [&](Seat& seat) {
        Titles titles;
        // EXPECT is used here because ASSERT needs a function returning void, and this lambda
        // returns the titles.
        EXPECT_TRUE(handle(seat, enterScene(kTown)));
        EXPECT_EQ(header(Err_Ok, kTown, -1), replyPastRoles(seat));
        const std::string snapshot = reply(seat);
        // What follows the 12-byte header is a plain run of records, so the player count comes
        // from the length and is then checked against the count in the header.
        const size_t listed = (snapshot.size() - 12) / sizeof(MapPlayerInfo);
        EXPECT_EQ(header(Err_Ok, kTown, -1, static_cast<Engine::Int32>(listed)),
                  snapshot.substr(0, 12));
        for (size_t k = 0; k < listed; ++k) {
            const size_t at = 12 + k * sizeof(MapPlayerInfo);
            // The title starts 134 bytes into a record. In an arrival message the id byte comes
            // first, which makes it 135 there. Keeping the titles by pool index makes the
            // comparison independent of the listing order.
            titles[int32At(snapshot, at)] = int32At(snapshot, at + 134);
        }
        return titles;
    };
    // Each watcher sees the seat's player arrive with that title.
    auto expectArrivalTitle = [&](Engine::Int32 title, std::initializer_list<Seat*> watchers) {
        for (Seat* watcher : watchers) {
            const std::string message = reply(*watcher);
            ASSERT_EQ(159u, message.size());
            EXPECT_EQ(title, int32At(message, 135));
        }
    };
    // The seat's player leaves the town for a dungeon (that scene slot); the watchers see him go.
    auto leaveTown = [&](Seat& seat, Engine::Int32 slot, std::initializer_list<Seat*> watchers) {
        ASSERT_TRUE(handle(seat, enterScene(kFreeDungeon)));
        // Suits players without roles, such as Bob and Carol; for Alice the role messages would be
        // read here instead.
        ASSERT_EQ(header(Err_Ok, kFreeDungeon, slot), reply(seat));
        for (Seat* watcher : watchers)
            ASSERT_EQ(Bytes().i8(S2C_PlayerMoveOut).i32(seat.mPlayer->getIndex()).str(),
                      reply(*watcher));
    };
    const Engine::Int32 alice = mAlice.mPlayer->getIndex();
    const Engine::Int32 bob = mBob.mPlayer->getIndex();
    const Engine::Int32 carol = mCarol.mPlayer->getIndex();
    {
        // Opens the round, and end() below closes it. In between, the script answer is changed on
        // purpose: an old title in a snapshot shows a kept record, a new one a fresh build.
        mProbe->listedInfos().begin();
        EXPECT_TRUE(enterTown(mBob).empty());
        EXPECT_EQ(1, titleCalls()) << "his own arrival";
        EXPECT_EQ((Titles{{bob, 7}}), enterTown(mCarol));
        expectArrivalTitle(7, {&mBob});
        // Carol's entry asks twice, once for her own arrival and once for Bob, who had not been
        // listed before: 1 + 2 = 3.
        EXPECT_EQ(3, titleCalls());

        setTitle(9);
        // Bob as first listed in the round; Carol is listed for the first time.
        EXPECT_EQ((Titles{{bob, 7}, {carol, 9}}), enterTown(mAlice));
        expectArrivalTitle(9, {&mBob, &mCarol});
        // Two more calls, for Alice's arrival and Carol's first listing. Bob costs none and still
        // shows 7.
        EXPECT_EQ(5, titleCalls());

        // Bob leaves and comes back: built afresh for his arrival; Alice, whose own arrival
        // was not kept, is listed for the first time.
        leaveTown(mBob, 0, {&mAlice, &mCarol});
        setTitle(11);
        EXPECT_EQ((Titles{{alice, 11}, {carol, 9}}), enterTown(mBob));
        expectArrivalTitle(11, {&mAlice, &mCarol});
        // Two more again, for Bob's arrival and Alice's first listing, while Carol keeps the 9 she
        // was listed with.
        EXPECT_EQ(7, titleCalls());
        mProbe->listedInfos().end();
    }
    // Outside a round: each listed player is asked again. Carol takes the slot Bob gave back.
    setTitle(13);
    leaveTown(mCarol, 0, {&mAlice, &mBob});
    EXPECT_EQ((Titles{{alice, 13}, {bob, 13}}), enterTown(mCarol));
    expectArrivalTitle(13, {&mAlice, &mBob});
    // Carol's arrival and both listed players ask, so 7 + 3 = 10.
    EXPECT_EQ(10, titleCalls());
    run("titlesys.clear()");
}

// Asks for the snapshot directly, without an entry message, and checks which stays it continues
// and which it ends. The limit is inclusive: an age of 599 seconds continues and 600 goes home.
// Kinds 5 and 13 go home even at age 0, while kind 9 continues.
TEST_F(SceneMessagesTest, TheSnapshotSendsOldAndNeverResumedStaysToTheInitialScene) {
    struct Case {
        const char* mWhat;
        Engine::Int32 mScene;
        Engine::Int32 mAge;
        Engine::Int32 mScene2;
    };
    const Case cases[] = {
        {"fresh stay", kFreeDungeon, kStayTime - 1, kFreeDungeon},
        {"stay of StayTime", kFreeDungeon, kStayTime, kTown},
        {"kind 5", 50001, 0, kTown},
        {"kind 13", 130001, 0, kTown},
        {"kind 9", 90001, 0, 90001},
    };
    Player* alice = mAlice.mPlayer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        alice->setSceneID(c.mScene);
        // The age is set through the start of the stay: for 600 seconds that is 1700000000 - 600 =
        // 1699999400.
        alice->setSceneTime(static_cast<Engine::Int32>(mNow - c.mAge));
        mApp->sendPlayerInfoInMap(alice);
        const bool home = c.mScene2 == kTown;
        EXPECT_EQ(c.mScene2, alice->getSceneID());
        EXPECT_EQ(!home, alice->isFighting());
        EXPECT_EQ(header(Err_Ok, c.mScene2, home ? -1 : heldIndex(alice)), reply(mAlice));
        // No entry was handled here, so a continued stay gets its index from the snapshot call
        // itself. A stay that ends gives it back, which is why slot 0 turns up again in the last
        // case.
        EXPECT_EQ(home ? -2 : 0, heldIndex(alice));
        // The scene time stays as it was, even when the player is sent home.
        EXPECT_EQ(static_cast<Engine::Int32>(mNow - c.mAge), alice->getSceneTime());
    }
    // Nothing for an off-line player.
    alice->setClientID(-1);
    // Kind 5 would be sent home if the player were connected, so an unchanged scene id shows that
    // the call did nothing.
    alice->setSceneID(50001);
    mApp->sendPlayerInfoInMap(alice);
    EXPECT_EQ(50001, alice->getSceneID());
}

// Tries positions on and just past the map's edges. The walker gets a yes or no, and an accepted
// walk is passed on to Bob on the same line but not to Carol on another.
TEST_F(SceneMessagesTest, WalksStayInsideTheMapAndReachTheSameLineOnly) {
    enterHarbour(mAlice);
    enterHarbour(mBob);
    expectArrivalSeenBy(mBob, {&mAlice});
    ASSERT_TRUE(handle(mCarol, enterScene(kHarbour)));  // line 2
    replyPastRoles(mCarol);
    // Takes Carol's snapshot off her queue; left there, it would break the checks for silence
    // below.
    reply(mCarol);

    struct Case {
        Engine::Int32 mX, mY;
        bool mOk;
    };
    // Width and height themselves are already outside: x runs from 0 to 1999 and y from 0 to 999.
    const Case cases[] = {{kHarbourWidth, 0, false},
                          {0, kHarbourHeight, false},
                          {-1, 0, false},
                          {0, -1, false},
                          {kHarbourWidth - 1, kHarbourHeight - 1, true},
                          {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mX << "," << c.mY);
        ASSERT_TRUE(handle(mAlice, moveTo(c.mX, c.mY)));
        EXPECT_EQ(Bytes().i8(S2C_MoveTo).i8(c.mOk ? 1 : 0).str(), reply(mAlice));
        if (c.mOk) {
            EXPECT_EQ(c.mX, mAlice.mPlayer->getMapPosX());
            EXPECT_EQ(Bytes()
                          .i8(S2C_PlayerMoveTo)
                          .i32(mAlice.mPlayer->getIndex())
                          .i32(c.mX)
                          .i32(c.mY)
                          .str(),
                      reply(mBob));
        }
        // A refused walk is given just 1 ms of silence and an accepted one the full quiet time.
        // For Bob this read also shows that he was told once and not twice.
        EXPECT_EQ("", reply(mBob, c.mOk ? kQuietMs : 1));
        EXPECT_EQ("", reply(mCarol, c.mOk ? kQuietMs : 1)) << "Carol is on line 2";
    }
    // The last accepted walk went to (0, 0), so the position must have moved back from 1999.
    EXPECT_EQ(0, mAlice.mPlayer->getMapPosX());

    // A scene that is no map refuses; a wrong length is dropped; a client without a player
    // is refused.
    mAlice.mPlayer->setSceneID(kFreeDungeon);
    ASSERT_TRUE(handle(mAlice, moveTo(1, 1)));
    EXPECT_EQ(Bytes().i8(S2C_MoveTo).i8(0).str(), reply(mAlice));
    EXPECT_FALSE(handle(mAlice, moveTo(1, 1) + "x"));
    // Cuts the slot's link to its player while the connection stays open, so the refusal can still
    // be read.
    mBob.mSlot->setPlayerIndex(-1);
    ASSERT_TRUE(handle(mBob, moveTo(1, 1)));
    EXPECT_EQ(Bytes().i8(S2C_MoveTo).i8(0).str(), reply(mBob));
}

// Leaving needs no scene id from the client: the server sends Bob to the initial scene, takes his
// index back and tells the player left behind on his line.
TEST_F(SceneMessagesTest, LeavingTakesThePlayerOffTheMapHeStoodOn) {
    enterHarbour(mAlice);
    enterHarbour(mBob);
    expectArrivalSeenBy(mBob, {&mAlice});
    const Map* harbour = MapSet::getInstance()->getMap(kHarbour);
    // Drops the events of the two entries, so that the list below holds those of the leave alone.
    run("engine.events = []");

    ASSERT_TRUE(handle(mBob, Bytes().i8(C2S_LeaveScene)));
    EXPECT_EQ(Bytes().i8(S2C_LeaveScene).i8(1).str(), reply(mBob));
    // The snapshot of the town follows the answer directly; no separate answer to an entry comes
    // between them.
    EXPECT_EQ(header(Err_Ok, kTown, -1), reply(mBob));
    EXPECT_EQ(Bytes().i8(S2C_PlayerMoveOut).i32(mBob.mPlayer->getIndex()).str(), reply(mAlice));
    EXPECT_FALSE(harbour->isPlayerInMap(mBob.mPlayer->getIndex()));
    EXPECT_TRUE(MapSet::getInstance()->getMap(kTown)->isPlayerInMap(mBob.mPlayer->getIndex()));
    EXPECT_EQ(kTown, mBob.mPlayer->getSceneID());
    EXPECT_FALSE(mBob.mPlayer->isFighting());
    EXPECT_EQ(-2, heldIndex(mBob.mPlayer));
    // The scripts hear of a dungeon left, not of a map left, although the Harbour is a map; the
    // entry to the town comes second.
    EXPECT_EQ((std::vector<int>{MSG_PLAYER_LEAVE_DUNGEON, MSG_PLAYER_ENTER_MAP}), eventIds());

    // Later moves on the Harbour's line no longer reach him.
    ASSERT_TRUE(handle(mAlice, moveTo(3, 3)));
    EXPECT_EQ(Bytes().i8(S2C_MoveTo).i8(1).str(), reply(mAlice));
    EXPECT_EQ("", reply(mBob, kQuietMs));
    // One byte too many, so the message is not taken.
    EXPECT_FALSE(handle(mBob, Bytes().i8(C2S_LeaveScene).i8(0)));
}

TEST_F(SceneMessagesTest, MovingToAMapLineTellsBothMapsAndTheScripts) {
    enterHarbour(mBob);
    // Puts Alice on the town's map through the server's own call. It sends her no message: the
    // first one she reads below is the Harbour's snapshot.
    ASSERT_TRUE(mApp->handlePlayerEnterScene(mAlice.mPlayer, kTown, Map::kAnyLine));
    // The stay must be fresh. With an old scene time the snapshot sent by the move would end it
    // and take her back to the town, as the next test shows.
    mAlice.mPlayer->setSceneTime(static_cast<Engine::Int32>(mNow));
    run("engine.events = []");
    mApp->movePlayerToMap(mAlice.mPlayer, kHarbour, 5);
    const Map* harbour = MapSet::getInstance()->getMap(kHarbour);
    EXPECT_EQ(5, harbour->getPlayerLine(mAlice.mPlayer->getIndex()));
    EXPECT_FALSE(MapSet::getInstance()->getMap(kTown)->isPlayerInMap(mAlice.mPlayer->getIndex()));
    EXPECT_EQ(kHarbour, mAlice.mPlayer->getSceneID());
    // The move sets her to the Harbour's entry point from the map table.
    EXPECT_EQ(150, mAlice.mPlayer->getMapPosX());
    EXPECT_EQ(250, mAlice.mPlayer->getMapPosY());
    EXPECT_EQ((std::vector<int>{MSG_PLAYER_LEAVE_MAP, MSG_PLAYER_ENTER_MAP}), eventIds());
    // These lookups index the unfiltered list, so they rely on no text event standing in front of
    // the two.
    EXPECT_EQ(kHarbour, bp::extract<int>(eval("engine.events[1][2].getID()"))());
    EXPECT_EQ(kTown, bp::extract<int>(eval("engine.events[0][2].getID()"))());
    EXPECT_EQ(header(Err_Ok, kHarbour, heldIndex(mAlice.mPlayer)), reply(mAlice));
    EXPECT_EQ("", reply(mBob, kQuietMs)) << "Bob is on line 1";

    // An unknown map or a start point outside the map refuses and changes nothing.
    EXPECT_FALSE(mApp->handlePlayerEnterScene(mAlice.mPlayer, 424242, Map::kAnyLine));
    EXPECT_FALSE(mApp->handlePlayerEnterScene(nullptr, kHarbour, Map::kAnyLine));
    EXPECT_EQ(kHarbour, mAlice.mPlayer->getSceneID());
}

// A stay the snapshot ends is left as entering the initial scene leaves it: a script's move
// to another map with an old scene time lands the player on a line of the town, where he and
// that line see each other, and the map he was moved to lets him go.
TEST_F(SceneMessagesTest, AMoveWithAnOldSceneTimeLandsOnALineOfTheInitialMap) {
    enterHarbour(mCarol);
    ASSERT_TRUE(handle(mBob, enterScene(kTown)));
    ASSERT_EQ(header(Err_Ok, kTown, -1), replyPastRoles(mBob));
    ASSERT_EQ(header(Err_Ok, kTown, -1), reply(mBob));
    Player* alice = mAlice.mPlayer;
    // Exactly kStayTime seconds ago, the youngest age at which a snapshot ends the stay.
    const Engine::Int32 entered = static_cast<Engine::Int32>(mNow - kStayTime);
    alice->setSceneTime(entered);
    run("engine.events = []");

    mApp->movePlayerToMap(alice, kHarbour, 1);
    const Map* town = MapSet::getInstance()->getMap(kTown);
    const Map* harbour = MapSet::getInstance()->getMap(kHarbour);
    EXPECT_EQ(kTown, alice->getSceneID());
    EXPECT_TRUE(town->isPlayerInMap(alice->getIndex()));
    EXPECT_FALSE(harbour->isPlayerInMap(alice->getIndex()));
    EXPECT_EQ(1200, alice->getMapPosX());
    EXPECT_EQ(800, alice->getMapPosY());
    EXPECT_FALSE(alice->isFighting());
    EXPECT_EQ(-2, heldIndex(alice));
    // Landing in the town does not restart the stay; the old time remains.
    EXPECT_EQ(entered, alice->getSceneTime());
    const std::string snapshot = reply(mAlice);
    // A single snapshot reaches her, the town's, with one record for Bob: 12 + 158 = 170 bytes.
    ASSERT_EQ(12u + sizeof(MapPlayerInfo), snapshot.size());
    EXPECT_EQ(header(Err_Ok, kTown, -1, 1), snapshot.substr(0, 12));
    EXPECT_EQ(mBob.mPlayer->getIndex(), int32At(snapshot, 12));
    expectArrivalSeenBy(mAlice, {&mBob});
    // The departure is the first thing Carol reads, so she was not told of the arrival before it.
    EXPECT_EQ(Bytes().i8(S2C_PlayerMoveOut).i32(alice->getIndex()).str(), reply(mCarol));
    // The first pair belongs to the move to the Harbour and the second to the way back, which the
    // two map ids below confirm.
    EXPECT_EQ((std::vector<int>{MSG_PLAYER_LEAVE_MAP, MSG_PLAYER_ENTER_MAP, MSG_PLAYER_LEAVE_MAP,
                                MSG_PLAYER_ENTER_MAP}),
              eventIds());
    EXPECT_EQ(kHarbour, bp::extract<int>(eval("engine.events[2][2].getID()"))());
    EXPECT_EQ(kTown, bp::extract<int>(eval("engine.events[3][2].getID()"))());

    // Her walks now reach the town's line.
    ASSERT_TRUE(handle(mAlice, moveTo(5, 6)));
    EXPECT_EQ(Bytes().i8(S2C_MoveTo).i8(1).str(), reply(mAlice));
    EXPECT_EQ(Bytes().i8(S2C_PlayerMoveTo).i32(alice->getIndex()).i32(5).i32(6).str(), reply(mBob));
    EXPECT_EQ("", reply(mCarol, kQuietMs));
}

// A notice is addressed by client id and needs a player behind it; the player supplies the battle
// id in the message.
TEST_F(SceneMessagesTest, DungeonNoticesGoToConnectedPlayersOnly) {
    mAlice.mPlayer->setBattleID(77);
    mApp->notifyDungeon(mAlice.mSlot->getClientID(), kFreeDungeon, 300);
    // The number travels as a single byte, so 300 arrives as 300 - 256 = 44.
    EXPECT_EQ(Bytes().i8(S2C_NotifyScene).i8(300 & 0xFF).i32(kFreeDungeon).i32(77).str(),
              reply(mAlice));
    // An id no seated client has, followed by a connected client whose slot has lost its player.
    // Neither call may send Bob anything.
    mApp->notifyDungeon(12345, kFreeDungeon, 1);
    mBob.mSlot->setPlayerIndex(-1);
    mApp->notifyDungeon(mBob.mSlot->getClientID(), kFreeDungeon, 1);
    EXPECT_EQ("", reply(mBob, kQuietMs));
    // The client-side messages are taken and answer nothing.
    for (Engine::UInt8 id : {C2S_GetMapList, C2S_DoSceneAction, C2S_OpenMenu, C2S_ClickMenu})
        EXPECT_TRUE(handle(mAlice, Bytes().i8(id).i32(1)));
    EXPECT_EQ("", reply(mAlice, kQuietMs));
}

}  // namespace
