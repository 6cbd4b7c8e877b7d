/*
 * Exercises PythonEngine, through which the server raises events in the scripts and calls script
 * methods with a typed result. invoke hands a message id and two parameters to the sample scripts,
 * which record them, so a test can read back with recordedEvents what arrived. Other tests make
 * script functions raise, exit or answer with the wrong type, and expect a None answer or the
 * caller's fallback, with no Python error left pending. Python is entered with the lock held,
 * which the last test passes to another thread and takes back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/python.hpp>
#include <chrono>
#include <future>
#include <string>

#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

class EventTest : public ScriptFixture {
protected:
    void SetUp() override { startSample(); }
};

TEST_F(EventTest, IdsAndValuesReachTheEngineInOrder) {
    Engine::Int32 index = mPlayers->addBlankPlayer(1, "uuid-1", "account-1", "Alice");
    Player* player = mPlayers->getPlayer(index);
    ASSERT_NE(player, nullptr);

    struct Case {
        PyMessages id;
        bp::object param1;
        bp::object param2;
    };
    // The list mixes numbers, text, None, a tuple, a bool and a player's twin. 1 << 40 does not
    // fit into 32 bits, so a narrowing conversion would change it and fail the comparison below.
    const Case cases[] = {
        {MSG_SERVER_STARTUP, bp::object(0), bp::object(0)},
        {MSG_RELOAD_CONFIG, toPyText("Common/2026"), toPyText("")},
        {MSG_DAY_CHANGED, bp::object(), bp::object()},
        {MSG_TIME_SECOND, bp::object(Engine::UInt64(1) << 40), bp::object(Engine::UInt64(123456))},
        {MSG_PLAYER_ONLINE, player->getPyObject(), bp::object(0)},
        {MSG_PLAYER_GOLDMONEY_CHANGED, player->getPyObject(),
         bp::make_tuple(-5, int(GMCW_GoldMoneyUse), toPyText("use"))},
        {MSG_BATTLEGAME_GAME_START_FAILED, bp::object(7), bp::object(false)},
        {MSG_PLAYER_JOIN_ESCORT, player->getPyObject(), bp::object(0)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(bp::extract<bool>(PythonEngine::invoke(c.id, c.param1, c.param2))());
    }

    bp::list events = recordedEvents();
    ASSERT_EQ(bp::len(events), static_cast<bp::ssize_t>(sizeof(cases) / sizeof(cases[0])));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(cases[i].id);
        bp::object event = events[i];
        EXPECT_EQ(bp::extract<int>(event[0])(), static_cast<int>(cases[i].id));
        EXPECT_TRUE(event[1] == cases[i].param1);
        EXPECT_TRUE(event[2] == cases[i].param2);
    }
    // The player's own twin arrives, bound to the player.
    bind("events", events);
    // Index 4, counted from zero, is the MSG_PLAYER_ONLINE case.
    EXPECT_EQ(bp::extract<std::string>(eval("events[4][1].getName()"))(), "Alice");
    EXPECT_EQ(bp::extract<int>(eval("events[4][1].getIndex()"))(), index);
}

TEST_F(EventTest, ScriptErrorInsideAnEventStaysInTheBridge) {
    // The sample raises for ids in this set, and 7 is the id of the shutdown event sent below.
    run("import engine\nengine.Instance.failing.add(7)");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bp::object answer = PythonEngine::invoke(MSG_SERVER_SHUTDOWN, bp::object(0), bp::object(0));
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(answer.is_none());
    // An error left set would surface in a later, unrelated Python call.
    EXPECT_EQ(PyErr_Occurred(), nullptr) << "no pending error reaches the caller";
    EXPECT_NE(err.find("event 7 failed on purpose"), std::string::npos) << err;
    EXPECT_NE(out.find("PythonEngine.cpp_"), std::string::npos) << out;

    // The engine goes on with the next event.
    EXPECT_FALSE(PythonEngine::invoke(MSG_TIME_MINUTE, bp::object(1), bp::object(2)).is_none());
    // Both events are in the list, so the failing one was recorded before it raised.
    EXPECT_EQ(bp::len(recordedEvents()), 2);
}

TEST_F(EventTest, ScriptErrorTextsStayWithinTheirLine) {
    struct Case {
        const char* mWhat;
        const char* mRaise;  // the script's raise statement
        const char* mShown;  // the exception's line as reported
    };
    // The doubled backslashes leave the escapes to Python. In the first case the message holds a
    // real line break, reported as the four characters \x0A. In the second, surrogateescape turns
    // the byte FF into a lone surrogate, which UTF-8 cannot encode, and it is reported as \xFF.
    const Case cases[] = {
        {"line break", "raise ValueError('bad\\n[ERROR] FORGED')",
         "ValueError: bad\\x0A[ERROR] FORGED\n"},
        {"undecodable byte", "raise ValueError(b'x\\xff'.decode('utf-8', 'surrogateescape'))",
         "ValueError: x\\xFF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // The function is set on the Instance object itself, so it is called without self and
        // takes just the three arguments.
        run(std::string("import engine\n"
                        "def fail(message, param1, param2):\n"
                        "    ") +
            c.mRaise + "\nengine.Instance.invoke = fail\n");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        (void)PythonEngine::invoke(MSG_TIME_SECOND, bp::object(1), bp::object(2));
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(err.find("Traceback (most recent call last):\n"), std::string::npos) << err;
        EXPECT_NE(err.find(c.mShown), std::string::npos) << err;
        EXPECT_EQ(err.find("\n[ERROR] FORGED"), std::string::npos) << err;
        // The position line ends with its line break and names the file from the tree on.
        EXPECT_NE(out.find("Projects/Worldhost/Script/PythonEngine.cpp_"), std::string::npos) << out;
        // A slash before Projects would mean that directories above the tree are still in the
        // path.
        EXPECT_EQ(out.find("/Projects/"), std::string::npos) << out;
        ASSERT_FALSE(out.empty());
        EXPECT_EQ('\n', out.back()) << out;
    }
}

TEST_F(EventTest, ScriptExitInsideAnEventDoesNotEndTheServer) {
    // sys.exit raises SystemExit, on which PyErr_Print would end the process. The bridge has to
    // report it like other errors without letting that happen.
    run("import engine\n"
        "import sys\n"
        "def leave(message, param1, param2):\n"
        "    sys.exit(3)\n"
        "engine.Instance.invoke = leave\n");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bp::object answer = PythonEngine::invoke(MSG_TIME_SECOND, bp::object(1), bp::object(2));
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(answer.is_none());
    EXPECT_EQ(PyErr_Occurred(), nullptr);
    EXPECT_NE(err.find("SystemExit"), std::string::npos) << err;
    EXPECT_NE(out.find("PythonEngine.cpp_"), std::string::npos) << out;
}

TEST_F(EventTest, TypedCallFallsBackOnErrorsAndWrongTypes) {
    // The third argument of call is the fallback. The working method doubles 21 to 42.
    // isLockDungeon raises, getLostLootDesc returns a number where text is wanted and noSuchMethod
    // does not exist, so these three give false, "fallback" and -3.
    run("import maintask\n"
        "maintask.Instance.getDungeonStar = lambda player, dungeon: dungeon * 2\n"
        "maintask.Instance.getLostLootDesc = lambda: 42\n"
        "def broken(*args):\n"
        "    raise KeyError('nope')\n"
        "maintask.Instance.isLockDungeon = broken\n");
    EXPECT_EQ(
        PythonEngine::call<int>(PythonEngine::SS_MainTask, "getDungeonStar", 0, bp::object(), 21),
        42);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PythonEngine::call<bool>(PythonEngine::SS_MainTask, "isLockDungeon", false, 1, 2));
    EXPECT_EQ(PythonEngine::call<std::string>(PythonEngine::SS_MainTask, "getLostLootDesc",
                                              std::string("fallback")),
              "fallback");
    EXPECT_EQ(PythonEngine::call<int>(PythonEngine::SS_MainTask, "noSuchMethod", -3), -3);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(PyErr_Occurred(), nullptr);
}

TEST_F(EventTest, AnotherThreadEntersThroughTheLock) {
    // The test body holds the lock; hand it over the way a GM handler waits for a frame. The
    // handler enters with lock/unlock (lockPythonEngine / unlockPythonEngine).
    mLock.reset();
    std::atomic<bool> entered(false);
    auto worker = std::async(std::launch::async, [this, &entered] {
        PythonEngine::lock(mPythonMutex);
        entered = true;
        // The answer of invoke is a temporary destroyed at the end of this statement, so its
        // Python reference is released before unlock.
        PythonEngine::invoke(MSG_PLAYER_VIPLEVEL_CHANGED, bp::object(), bp::object(3));
        PythonEngine::unlock(mPythonMutex);
    });
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    worker.get();
    EXPECT_TRUE(entered);
    // Taken again before the recorded events, which are Python objects, are touched.
    mLock = std::make_unique<PythonEngine::Lock>(mPythonMutex);

    bp::list events = recordedEvents();
    ASSERT_EQ(bp::len(events), 1);
    EXPECT_EQ(bp::extract<int>(events[0][0])(), static_cast<int>(MSG_PLAYER_VIPLEVEL_CHANGED));
    EXPECT_EQ(bp::extract<int>(events[0][2])(), 3);
}
