/*
 * Drives the world server's script handlers in one process: text messages go in as raw bytes
 * through handleTextProtocol, script requests as Python code. The fixture starts the interpreter,
 * builds a Worldhost and gives it a fake clock, fake client connections and a fake off-line player
 * database. Load requests wait until frame() runs a server step; the test then answers the queued
 * ones with finish() and runs another frame so the callbacks fire. Callbacks append to the Python
 * list `answers`, sent bytes and closed connections land in RecordingClients, and the tests
 * compare those records.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/Script/OfflinePlayerLoads.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/ScriptClients.h"
#include "Projects/Worldhost/Script/TextProtocol.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

// Client connections that record what is sent and closed.
class RecordingClients : public ScriptClients {
public:
    // An index missing from mOnline answers -1, so a test takes a player off-line by erasing the
    // entry while the Player stays in the pool.
    Engine::Int32 getClientID(Player& player) override {
        auto found = mOnline.find(player.getIndex());
        return found != mOnline.end() ? found->second : -1;
    }
    // Copies by length, not up to a zero byte, because messages hold binary numbers and padded
    // text. With mSendOk off it refuses before recording, so mSent counts only accepted sends.
    bool sendDataDirect(Engine::Int32 clientID, const void* data, Engine::Int32 length) override {
        if (!mSendOk) return false;
        mSent.push_back({clientID, std::string(static_cast<const char*>(data), length)});
        return true;
    }
    void shutdownClient(Engine::Int32 clientID) override { mClosed.push_back(clientID); }

    struct Sent {
        Engine::Int32 mClientID;
        std::string mBytes;
    };
    std::map<Engine::Int32, Engine::Int32> mOnline;  // player index -> connection id
    std::vector<Sent> mSent;
    std::vector<Engine::Int32> mClosed;
    bool mSendOk = true;
};

// A database that queues loads when told to and answers them when the test says so.
class FakeLoads : public OfflinePlayerLoads {
public:
    struct Queued {
        std::string mName;
        Engine::Int32 mOpType;
        Engine::Int32 mParam0;
    };
    // Only queues; nothing is answered until the test calls finish(). With mAccept off it returns
    // false and keeps no entry.
    bool loadOfflinePlayer(const char* name, OfflinePlayerLoadOp opType, Engine::Int32 param0,
                           Engine::Int32, Engine::Int32, Engine::Int32) override {
        if (!mAccept) return false;
        mQueued.push_back({name, opType, param0});
        return true;
    }
    // Hands out one answer per call, oldest first, and false once none is left, so the server has
    // to call it repeatedly to take several answers in one frame.
    bool hasLoadOfflinePlayerResult(GameDB::OfflinePlayerInfo& info) override {
        if (mFinished.empty()) return false;
        info = mFinished.front();
        mFinished.pop_front();
        return true;
    }
    // The database's answer to a queued load: the player's pool index, or -1.
    void finish(const Queued& load, Engine::Int32 playerIndex) {
        GameDB::OfflinePlayerInfo info;
        info.mIsOk = playerIndex >= 0;
        info.mOpType = load.mOpType;
        // Carried back unchanged: the server finds the waiting callback by this number, so answers
        // may come in any order.
        info.mParams[0] = load.mParam0;
        info.mPlayerIndex = playerIndex;
        mFinished.push_back(info);
    }

    bool mAccept = true;
    std::vector<Queued> mQueued;
    std::deque<GameDB::OfflinePlayerInfo> mFinished;
};

// The world server in-process on the sample scripts: its own pools, frames on a fake clock.
class ScriptHandlersTest : public ScriptFixture {
protected:
    static constexpr Engine::UInt64 kStart = 1000000;

    void SetUp() override {
        // The order matters: initPyObjs needs the running interpreter, and the pool must exist
        // before addPlayer takes a slot in it. The fakes are in place before any frame runs.
        ASSERT_TRUE(startScripts(sampleScriptRoot()));
        ASSERT_TRUE(PythonEngine::initPyObjs());
        mApp = std::make_unique<Worldhost>();
        mProbe = std::make_unique<WorldhostProbe>(*mApp);
        mApp->setFrameClock(&mClock);
        mProbe->setStartTime(kStart);
        mApp->setScriptClients(&mClients);
        mApp->setOfflinePlayerLoads(&mLoads);
        ASSERT_TRUE(PlayerSet::getInstance()->initPlayers(kPoolSize));
        mAlice = addPlayer("Alice");
        mClients.mOnline[mAlice->getIndex()] = kAliceClient;
        bind("alice", mAlice->getPyObject());
        // remember writes None instead of a name when no player was found. explode records its
        // call before raising, so a test can tell a callback that raised from one that did not
        // run.
        run("import MMain, engine\n"
            "answers = []\n"
            "def remember(player, extra):\n"
            "    answers.append((player.getName() if player is not None else None, extra))\n"
            "def explode(player, extra):\n"
            "    answers.append(('raised', extra))\n"
            "    raise RuntimeError('callback failed on purpose')\n");
    }
    // The probe is built on *mApp and goes first; the server goes before the interpreter stops, so
    // that Python references it holds can still be released.
    void TearDown() override {
        mProbe.reset();
        mApp.reset();
        ScriptFixture::TearDown();
    }

    Player* addPlayer(const char* name) {
        PlayerSet* players = PlayerSet::getInstance();
        const std::string uuid = std::string("uuid-") + name;
        const std::string account = std::string("account-") + name;
        return players->getPlayer(players->addBlankPlayer(1, uuid.c_str(), account.c_str(), name));
    }
    // Runs the next frame.
    void frame() {
        // One millisecond past the boundary of the next frame. From frame 0 that is kStart +
        // kFrameMs + 1, enough for one step and too little for two, which the assertion on the
        // counter confirms.
        mClock.mNow = kStart + (mProbe->serverFrame() + 1) * Worldhost::kFrameMs + 1;
        const Engine::UInt64 before = mProbe->serverFrame();
        mApp->update();
        ASSERT_EQ(mProbe->serverFrame(), before + 1);
    }
    bool handle(const std::string& bytes, Engine::Int32 playerIndex) {
        return mApp->handleTextProtocol(kAliceClient, playerIndex, bytes.data(),
                                        static_cast<Engine::Int32>(bytes.size()));
    }
    // Uses the server's own encoder on a Python list expression. The check is an EXPECT because an
    // ASSERT cannot stand in a function that returns a value.
    std::string encoded(const char* name, const char* values) {
        std::string out;
        EXPECT_TRUE(
            TextProtocol::encode(name, eval(values), Engine::Net::Server::kMaxPackData, out));
        return out;
    }
    std::string answers() { return bp::extract<std::string>(bp::str(eval("answers")))(); }
    bp::list textEvents() {
        return bp::list(eval("[e for e in engine.Instance.events if e[0] == 'text']"));
    }

    static constexpr Engine::Int32 kPoolSize = 8;
    static constexpr Engine::Int32 kAliceClient = 41;
    // The server is given pointers to the clock, the clients and the loads, so these are declared
    // before mApp and outlive it.
    FakeClock mClock;
    RecordingClients mClients;
    FakeLoads mLoads;
    std::unique_ptr<Worldhost> mApp;
    std::unique_ptr<WorldhostProbe> mProbe;
    Player* mAlice = nullptr;
};

TEST_F(ScriptHandlersTest, EchoComesBackByteForByte) {
    // The 300-letter text is longer than one byte can count, and 2.5 and -3 bring in a fraction
    // and a sign; the reply matches only if each value survives decoding and encoding.
    const std::string sent = encoded("echo", "[1, 2.5, 'ab', -3, 'x' * 300]");
    EXPECT_TRUE(handle(sent, mAlice->getIndex()));
    bp::list events = textEvents();
    ASSERT_EQ(bp::len(events), 1);
    EXPECT_EQ(bp::extract<std::string>(events[0][1])(), "echo");
    ASSERT_EQ(mClients.mSent.size(), 1u);
    EXPECT_EQ(mClients.mSent[0].mClientID, kAliceClient);
    EXPECT_EQ(mClients.mSent[0].mBytes, sent);
}

TEST_F(ScriptHandlersTest, RefusedMessagesReachNoScript) {
    struct Case {
        const char* mWhat;
        std::string mBytes;
        Engine::Int32 mPlayerIndex;
        bool mClosed;
        const char* mLog;
    };
    const std::string echo = encoded("echo", "[1]");
    std::string tag3 = echo;
    // The message ends in the integer 1: a one-byte type tag, then four bytes of value. Five from
    // the end is therefore the tag, and changing it leaves the message length correct.
    tag3[tag3.size() - 5] = 3;
    std::string past = echo;
    past[past.size() - 5] = TPDT_String;  // a text of length 1 with no byte after its length
    // A missing player or a wrong total length only drops the message; broken contents also close
    // the connection. mLog is null where the log text is not checked.
    const Case cases[] = {
        {"no player on the connection", echo, -1, false, nullptr},
        {"wrong length", echo + "x", mAlice->getIndex(), false, nullptr},
        {"tag 3", tag3, mAlice->getIndex(), true, "invalid data type"},
        {"a text past the end", past, mAlice->getIndex(), true, "outside the message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        mClients.mClosed.clear();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(handle(c.mBytes, c.mPlayerIndex));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(mClients.mClosed, c.mClosed ? std::vector<Engine::Int32>{kAliceClient}
                                              : std::vector<Engine::Int32>{});
        if (c.mLog != nullptr) {
            EXPECT_NE(log.find(c.mLog), std::string::npos) << log;
        }
    }
    EXPECT_EQ(bp::len(textEvents()), 0);
    EXPECT_TRUE(mClients.mSent.empty());
}

TEST_F(ScriptHandlersTest, MenusReachOnlinePlayersAndAreRemembered) {
    EXPECT_TRUE(handle(encoded("menu", "[12, 'Trade', 'Leave']"), mAlice->getIndex()));
    ASSERT_EQ(mClients.mSent.size(), 1u);
    const std::string& menu = mClients.mSent[0].mBytes;
    // Nine bytes of header, a 64-byte slot for each of the two items, then the six letters of
    // "Choose" with no terminator: 9 + 128 + 6 = 143.
    ASSERT_EQ(menu.size(), 9u + 2 * 64 + 6);
    EXPECT_EQ(menu[0], 49);
    EXPECT_EQ(std::string(menu.c_str() + 9), "Trade");
    EXPECT_EQ(menu.substr(9 + 128), "Choose");
    EXPECT_EQ(bp::extract<int>(eval("alice.t_CurMenuNpcID"))(), 12);
    EXPECT_EQ(bp::extract<std::string>(bp::str(eval("alice.t_CurMenuItems")))(),
              "[['Trade'], ['Leave']]");

    // A refused send leaves what the twin remembers.
    mClients.mSendOk = false;
    run("MMain.openMenu(alice, 13, 'Again', [['Other']])");
    EXPECT_EQ(bp::extract<int>(eval("alice.t_CurMenuNpcID"))(), 12);
    // No menu for an off-line player, nor for npc -1.
    mClients.mSendOk = true;
    mClients.mOnline.clear();
    run("MMain.openMenu(alice, 14, 'Offline', [['x']])");
    // Back on-line first, so that the next refusal can only come from the npc id.
    mClients.mOnline[mAlice->getIndex()] = kAliceClient;
    run("MMain.openMenu(alice, -1, 'No npc', [['x']])");
    EXPECT_EQ(mClients.mSent.size(), 1u);
    EXPECT_EQ(bp::extract<int>(eval("alice.t_CurMenuNpcID"))(), 12);
}

TEST_F(ScriptHandlersTest, ScriptsSendOnlyToOnlinePlayers) {
    EXPECT_TRUE(bp::extract<bool>(eval("MMain.sendTextProtocol(alice, 'hi', [1])"))());
    mClients.mOnline.clear();
    EXPECT_FALSE(bp::extract<bool>(eval("MMain.sendTextProtocol(alice, 'hi', [1])"))());
    EXPECT_FALSE(bp::extract<bool>(eval("MMain.sendTextProtocol(None, 'hi', [1])"))());
    EXPECT_EQ(mClients.mSent.size(), 1u);
    // A value that is no player raises to the script.
    run("try:\n"
        "    MMain.sendTextProtocol(3, 'hi', [1])\n"
        "    raised = False\n"
        "except TypeError:\n"
        "    raised = True\n");
    EXPECT_TRUE(bp::extract<bool>(eval("raised"))());
}

TEST_F(ScriptHandlersTest, ScriptsKeepSettingsThroughTheStore) {
    ScratchDir dir;
    ServerDefault* store = ServerDefault::getInstance();
    ASSERT_NE(store, nullptr);
    store->startup(2, (dir.path() + "/").c_str());
    EXPECT_TRUE(eval("MMain.getSetting('season')").is_none());
    run("MMain.setSetting('season', {'round': 4})");
    EXPECT_EQ(bp::extract<int>(eval("MMain.getSetting('season')['round']"))(), 4);
    // The value above may come from the store's cache, so the file is checked separately. Its
    // folder carries the server number 2 and its name is the key 'season' in Base64.
    EXPECT_FALSE(dir.read("svr_2/c2Vhc29u").empty());
    store->shutdown();
}

TEST_F(ScriptHandlersTest, PlayersInMemoryAreAnsweredNextFrameWithoutTheDatabase) {
    // Alice is already in the pool, yet the callback does not run inside this call; it waits for
    // the frame.
    run("MMain.loadOfflinePlayer('Alice', remember, 'x')");
    EXPECT_EQ(answers(), "[]");
    frame();
    EXPECT_EQ(answers(), "[('Alice', 'x')]");
    EXPECT_TRUE(mLoads.mQueued.empty());
}

TEST_F(ScriptHandlersTest, OtherPlayersAreAnsweredWhenTheDatabaseReplies) {
    run("MMain.loadOfflinePlayer('Nobody', remember, 1)\n"
        "MMain.loadOfflinePlayer('Bob', remember, 2)\n");
    frame();
    ASSERT_EQ(mLoads.mQueued.size(), 2u);
    EXPECT_EQ(mLoads.mQueued[0].mName, "Nobody");
    EXPECT_EQ(mLoads.mQueued[0].mOpType, OPLO_ForPython);
    EXPECT_EQ(mLoads.mQueued[1].mParam0, mLoads.mQueued[0].mParam0 + 1);
    frame();
    EXPECT_EQ(answers(), "[]");

    // The database brings Bob into the pool; Nobody is not found.
    Player* bob = addPlayer("Bob");
    // Answered in the reverse order of asking: each number is matched to its own callback, and
    // both answers are taken in the one frame below.
    mLoads.finish(mLoads.mQueued[1], bob->getIndex());
    mLoads.finish(mLoads.mQueued[0], -1);
    testing::internal::CaptureStdout();
    frame();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answers(), "[('Bob', 2), (None, 1)]");
    // Set up as a loaded player: his missing purchase counters get their allowance.
    EXPECT_NE(log.find("Player [account-Bob:Bob] loaded."), std::string::npos) << log;
    for (Engine::Int32 type = 0; type < VipManager::BNT_Count; ++type) {
        EXPECT_TRUE(bob->hasBuyNum(type)) << type;
    }
    EXPECT_EQ(mProbe->offlinePlayers().count("uuid-Bob"), 1u);
    EXPECT_EQ(mProbe->offlinePlayers().count("uuid-Nobody"), 0u);

    // An answer nobody waits for (already answered) is ignored.
    mLoads.finish(mLoads.mQueued[1], bob->getIndex());
    frame();
    EXPECT_EQ(answers(), "[('Bob', 2), (None, 1)]");
}

TEST_F(ScriptHandlersTest, ALoadThatCannotBeQueuedIsAnsweredAtOnce) {
    // The callback still runs, with None, in the same frame that tried to queue the load, so the
    // script is not left waiting.
    mLoads.mAccept = false;
    run("MMain.loadOfflinePlayer('Carol', remember, 'c')");
    frame();
    EXPECT_EQ(answers(), "[(None, 'c')]");
    // The real database layer refuses too while its statements are missing.
    mApp->setOfflinePlayerLoads(nullptr);
    run("MMain.loadOfflinePlayer('Dave', remember, 'd')");
    frame();
    EXPECT_EQ(answers(), "[(None, 'c'), (None, 'd')]");
}

TEST_F(ScriptHandlersTest, ARaisingCallbackEndsOnlyItsOwnRequest) {
    // Alice and Bob are in the pool and Eve is not, so the first frame answers requests 1 to 3 in
    // order and queues only request 4. Request 3 shows that the exception from 2 did not end the
    // step.
    ASSERT_NE(addPlayer("Bob"), nullptr);
    run("MMain.loadOfflinePlayer('Alice', remember, 1)\n"
        "MMain.loadOfflinePlayer('Bob', explode, 2)\n"
        "MMain.loadOfflinePlayer('Alice', remember, 3)\n"
        "MMain.loadOfflinePlayer('Eve', explode, 4)\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    frame();
    ASSERT_EQ(mLoads.mQueued.size(), 1u);
    // Eve comes from the database; her raising callback still leaves her registered.
    Player* eve = addPlayer("Eve");
    mLoads.finish(mLoads.mQueued[0], eve->getIndex());
    frame();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answers(), "[('Alice', 1), ('raised', 2), ('Alice', 3), ('raised', 4)]");
    EXPECT_NE(err.find("callback failed on purpose"), std::string::npos);
    EXPECT_NE(out.find("ScriptHandlers.cpp_"), std::string::npos);
    EXPECT_EQ(mProbe->offlinePlayers().count("uuid-Eve"), 1u);
    // A Python error left pending would surface in some later, unrelated Python call.
    EXPECT_EQ(PyErr_Occurred(), nullptr);
}

TEST_F(ScriptHandlersTest, RequestsMadeDuringTheStepWaitForTheNextFrame) {
    // The second request is added while the first is being answered. Serving it in the same step
    // would let a callback that keeps asking hold the frame open.
    run("def again(player, extra):\n"
        "    answers.append((player.getName(), extra))\n"
        "    if extra == 'first':\n"
        "        MMain.loadOfflinePlayer('Alice', again, 'second')\n"
        "MMain.loadOfflinePlayer('Alice', again, 'first')\n");
    frame();
    EXPECT_EQ(answers(), "[('Alice', 'first')]");
    frame();
    EXPECT_EQ(answers(), "[('Alice', 'first'), ('Alice', 'second')]");
}

TEST_F(ScriptHandlersTest, LoadThroughTheTextProtocolAnswersTheName) {
    ASSERT_NE(addPlayer("Bob"), nullptr);
    EXPECT_TRUE(handle(encoded("load", "['Bob']"), mAlice->getIndex()));
    EXPECT_TRUE(handle(encoded("load", "['Nobody']"), mAlice->getIndex()));
    frame();
    ASSERT_EQ(mLoads.mQueued.size(), 1u);
    mLoads.finish(mLoads.mQueued[0], -1);
    frame();
    ASSERT_EQ(mClients.mSent.size(), 2u);
    // The script replies under the same message name, with the player's name when he was found and
    // an empty list when not.
    EXPECT_EQ(mClients.mSent[0].mBytes, encoded("load", "['Bob']"));
    EXPECT_EQ(mClients.mSent[1].mBytes, encoded("load", "[]"));
}

}  // namespace
