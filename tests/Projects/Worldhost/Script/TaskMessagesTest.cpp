/*
 * Drives the task, achievement, stage claim and role messages between a playing client and the
 * Python scripts. Requests are put straight into the Playing-state dispatch, the script doubles
 * record the calls and return prepared answers, and the bytes the client end receives are compared
 * with hand-built messages. Scripts also push messages through MMain, which covers the way from
 * script to client without a request. Silence is proved by sending one more task list request and
 * finding its answer first in line. Because of that, recorded calls have to be checked before the
 * silence check adds its own.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/Character/ModifiedAttributeType.h"
#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/TextProtocol.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/Bytes.h"
#include "support/PlayingWorld.h"

namespace bp = boost::python;

namespace {

// How long a reply that is not expected is waited for (ms).
constexpr int kQuietMs = 200;

// A request is the id byte alone, or the id and a 32-bit value, which makes 5 bytes. Tests cut or
// extend these strings to get a wrong length.
std::string request(Engine::UInt8 id) { return Bytes().u8(id); }
std::string request(Engine::UInt8 id, Engine::Int32 value) { return Bytes().u8(id).i32(value); }

// The sample settings folder of the source tree, with its trailing slash.
std::string sampleSettings() {
    // Without the environment variable the path is relative to the current directory, so the tests
    // then have to run from the source root.
    const char* source = std::getenv("GS_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings/";
}

// Three bytes: the id and a 16-bit count of zero. It is the expected answer in several cases and
// also the marker that expectNothingBefore waits for.
const std::string kEmptyTaskList = Bytes().u8(S2C_GetTaskList).i16(0);

// The playing world's client is bound to the player Alice (level 12, VIP 3). Bob is in
// memory but off line.
class TaskMessagesTest : public PlayingWorld {
protected:
    void SetUp() override {
        PlayingWorld::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the setup would go on with a half-built world.
        if (HasFatalFailure()) return;
        VipManager* vip = VipManager::getInstance();
        ASSERT_TRUE(vip->loadVipLevelConfig((sampleSettings() + "vip/viplevel.txt").c_str()));
        ASSERT_TRUE(vip->loadBuyNumConfig((sampleSettings() + "vip/buynum.txt").c_str()));
        mAlice = addPlayer("Alice");
        ASSERT_NE(mAlice, nullptr);
        mAlice->setLevel(12);
        mAlice->setVipLevel(3);
        mBob = addPlayer("Bob");
        ASSERT_NE(mBob, nullptr);
        bindClient(mAlice);
        bind("alice", mAlice->getPyObject());
        bind("bob", mBob->getPyObject());
        bind("tasks", PythonEngine::getSingleton(PythonEngine::SS_MainTask));
        bind("achievements", PythonEngine::getSingleton(PythonEngine::SS_Achievement));
        bind("engine", PythonEngine::getSingleton(PythonEngine::SS_Engine));
        // Drops the events recorded while the world was set up, so tests can compare engine.events
        // with an exact list.
        run("import MMain\nengine.clear()");
    }

    // One message from the client, as the frame hands it to the Playing-state table.
    void send(const std::string& message) { mProbe->dispatchPlaying(mSlot, message); }
    // What the client receives next ("" when nothing comes within the wait).
    std::string reply(int waitMs = 5000) { return mEnd->receive(waitMs); }
    // Shows that nothing was sent before: the next message the client reads is the answer
    // to a fresh task list request.
    void expectNothingBefore() {
        // Messages arrive in order, so a stray one sent earlier would be read in place of the
        // empty list, with no need to wait for a timeout. This replaces the prepared buildTaskList
        // answer and adds a call to tasks.calls. The slot must be bound to a player, or the
        // request is dropped and no answer comes.
        run("tasks.answers['buildTaskList'] = []");
        send(request(C2S_GetTaskList));
        EXPECT_EQ(reply(), kEmptyTaskList);
    }
    bool holds(const std::string& expression) { return bp::extract<bool>(eval(expression))(); }

    Player* mAlice = nullptr;
    Player* mBob = nullptr;
};

TEST_F(TaskMessagesTest, TaskListRepliesCarryTheScriptsListByteForByte) {
    struct Case {
        const char* mWhat;
        const char* mSetup;
        std::string mReply;
    };
    // Each task takes 10 bytes: a 32-bit number, two single bytes and another 32-bit number. In
    // the first case (8, 256, 1, -1) goes out as 8, 0, 1, -1, since the low byte of 256 is 0. One
    // bad element empties the whole list: the valid (1, 1, 1, 1) ahead of 'x' is not sent either.
    const Case cases[] = {
        {"two tasks; valid 256 is its low byte",
         "tasks.answers['buildTaskList'] = "
         "[(7, 1, 0, 3), [8, 256, 1, -1]]",
         Bytes().u8(52).i16(2).i32(7).u8(1).u8(0).i32(3).i32(8).u8(0).u8(1).i32(-1)},
        {"no tasks", "tasks.answers['buildTaskList'] = []", kEmptyTaskList},
        {"a failing script", "tasks.failing.add('buildTaskList')", kEmptyTaskList},
        {"an answer that is no list", "tasks.answers['buildTaskList'] = 5", kEmptyTaskList},
        {"an element that is no task", "tasks.answers['buildTaskList'] = [(1, 1, 1, 1), 'x']",
         kEmptyTaskList},
        {"a count outside 32 bits", "tasks.answers['buildTaskList'] = [(1, 1, 1, 2 ** 40)]",
         kEmptyTaskList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // The failing set outlives a case, so it is cleared first; otherwise the failing script
        // case would also decide the ones after it.
        run("tasks.failing.clear()\n" + std::string(c.mSetup));
        // Empties the recorded calls but keeps the answer just prepared, so the check below can
        // demand exactly one call.
        run("tasks.clear()");
        send(request(C2S_GetTaskList));
        EXPECT_EQ(reply(), c.mReply);
        EXPECT_TRUE(holds("tasks.calls == [('buildTaskList', alice)]"));
    }
}

TEST_F(TaskMessagesTest, TaskListsTooLongForOneMessageAreCut) {
    // 3,274 tasks fill 32,743 bytes; one more would pass the largest message. 40,000 would
    // also wrap the 16-bit count.
    for (int total : {3275, 40000}) {
        SCOPED_TRACE(total);
        run("tasks.answers['buildTaskList'] = [(i, 1, 0, i) for i in range(" +
            std::to_string(total) + ")]");
        testing::internal::CaptureStdout();
        send(request(C2S_GetTaskList));
        // The capture ends before the reply is read, so the notice about the cut must be written
        // while the request is being dispatched.
        const std::string log = testing::internal::GetCapturedStdout();
        const std::string bytes = reply();
        // This has to be fatal: on an empty reply the size() - 10 below would wrap around and
        // substr would throw.
        ASSERT_EQ(bytes.size(), 3u + 10u * 3274u);
        EXPECT_EQ(bytes.substr(0, 3), std::string(Bytes().u8(52).i16(3274)));
        // The last task sent is number 3273, counted from zero, so the list loses its end and
        // keeps its order.
        EXPECT_EQ(bytes.substr(bytes.size() - 10),
                  std::string(Bytes().i32(3273).u8(1).u8(0).i32(3273)));
        EXPECT_NE(log.find("cut to 3274"), std::string::npos) << log;
    }
}

TEST_F(TaskMessagesTest, MalformedRequestsAreDroppedUnheard) {
    struct Case {
        const char* mWhat;
        std::string mBytes;
        bool mBound;
    };
    // The first six cases have a bound player and a wrong length; a completion is 5 bytes, so the
    // cases send 4 and 6. The last four are well formed but come from a slot without a player.
    const Case cases[] = {
        {"task list one byte long", request(C2S_GetTaskList) + "x", true},
        {"completion one byte short", request(C2S_CompleteTask, 9).substr(0, 4), true},
        {"completion one byte long", request(C2S_CompleteTask, 9) + "x", true},
        {"achievement list one byte long", request(C2S_GetAchievementList) + "x", true},
        {"stage claim one byte short", request(C2S_GetAchievementReward, 2).substr(0, 4), true},
        {"stage claim one byte long", request(C2S_GetAchievementReward, 2) + "x", true},
        {"task list without a player", request(C2S_GetTaskList), false},
        {"completion without a player", request(C2S_CompleteTask, 9), false},
        {"achievement list without a player", request(C2S_GetAchievementList), false},
        {"stage claim without a player", request(C2S_GetAchievementReward, 2), false},
    };
    // Prepares an answer that pays out, so a claim let through by mistake would produce a reply
    // and not pass for a quiet failure.
    run("achievements.answers['chanting'] = (1, 0, 5, 5)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // The index -1 marks the slot as having no player.
        mSlot->setPlayerIndex(c.mBound ? mAlice->getIndex() : -1);
        send(c.mBytes);
    }
    // The last cases left the slot unbound; it needs its player again, or the closing task list
    // request would be dropped as well.
    mSlot->setPlayerIndex(mAlice->getIndex());
    // One check after the loop covers all cases, because none of them may leave a trace. It comes
    // before expectNothingBefore, which records a buildTaskList call of its own.
    EXPECT_TRUE(holds("tasks.calls == [] and achievements.calls == [] and engine.events == []"));
    EXPECT_TRUE(mLogs.empty());
    expectNothingBefore();
}

TEST_F(TaskMessagesTest, ACompletionRequestGoesToTheScriptsAndTheLogWithoutAReply) {
    run("tasks.answers['completeTask'] = True");
    send(request(C2S_CompleteTask, 9));
    // A single request has three effects: the task script is called, the engine script gets an
    // event with the same task number, and one log record is written.
    EXPECT_TRUE(holds("tasks.calls == [('completeTask', alice, 9)]"));
    EXPECT_TRUE(
        holds("engine.events == [(" + std::to_string(MSG_PLAYER_FINISH_TASK) + ", alice, 9)]"));
    ASSERT_EQ(mLogs.size(), 1u);
    const DbLogRecord& log = mLogs[0];
    EXPECT_EQ(log.mAccount, "account-Alice");
    EXPECT_EQ(log.mName, "Alice");
    EXPECT_EQ(log.mLevel, 12);
    EXPECT_EQ(log.mVipLevel, 3);
    EXPECT_EQ(log.mType, 26);
    // The task number 9 goes into the first parameter and the other three stay zero.
    EXPECT_EQ(std::vector<Engine::Int32>(log.mParams, log.mParams + 4),
              (std::vector<Engine::Int32>{9, 0, 0, 0}));
    EXPECT_EQ(log.mDescription, "");
    EXPECT_EQ(log.mExtra, "NULL");
    // The script answered True, yet nothing was sent: the return value of completeTask does not
    // reach the client.
    expectNothingBefore();

    // The client hears of the outcome when the scripts give their verdict.
    run("MMain.completeTask(alice, 9, 1)\n"
        "MMain.completeTask(alice, 10, 0)\n"
        "MMain.completeTask(alice, 11, 2)\n"
        "MMain.completeTask(bob, 12, 1)\n"
        "MMain.completeTask(None, 13, 1)\n");
    EXPECT_EQ(reply(), std::string(Bytes().u8(53).i32(9).u8(1)));
    EXPECT_EQ(reply(), std::string(Bytes().u8(53).i32(10).u8(0)));
    // The verdict 2 goes out as 1, so the byte is a yes or no and not the script's own number.
    EXPECT_EQ(reply(), std::string(Bytes().u8(53).i32(11).u8(1)));
    // Nothing for Bob, who is off line, nor for None.
    expectNothingBefore();
}

TEST_F(TaskMessagesTest, ScriptsPushTaskListsAndChangesToOnlinePlayersOnly) {
    run("MMain.sendTaskNotify(alice, 5, 256, 1, 77)\n"
        "MMain.sendTaskNotify(alice, -2, 1, 257, -1)\n"
        "MMain.sendTaskList(alice, [(4, 1, 1, 6)])\n"
        "MMain.sendTaskList(alice, 'no list')\n"
        "MMain.sendTaskNotify(bob, 5, 1, 1, 1)\n"
        "MMain.sendTaskList(bob, [(4, 1, 1, 6)])\n"
        "MMain.sendTaskList(None, [(4, 1, 1, 6)])\n");
    // The two middle values are cut to their low byte: 256 becomes 0 here, and 257 becomes 1 in
    // the next message. The outer two keep their sign and all 32 bits.
    EXPECT_EQ(reply(), std::string(Bytes().u8(51).i32(5).u8(0).u8(1).i32(77)));
    EXPECT_EQ(reply(), std::string(Bytes().u8(51).i32(-2).u8(1).u8(1).i32(-1)));
    EXPECT_EQ(reply(), std::string(Bytes().u8(52).i16(1).i32(4).u8(1).u8(1).i32(6)));
    // A push whose argument is no list still sends a message with a count of zero, as a bad answer
    // to a request does.
    EXPECT_EQ(reply(), kEmptyTaskList);
    expectNothingBefore();
}

TEST_F(TaskMessagesTest, AchievementListRepliesCarryTheDescriptions) {
    struct Case {
        const char* mWhat;
        const char* mSetup;
        std::string mReply;  // "" : nothing is sent
    };
    // The header is the id and a 32-bit count. Each entry has 13 fixed bytes, the last four being
    // the description's length in bytes, followed by the text without a terminator: two accented
    // characters give a length of 4. The flag 7 goes out as 1, so it is reduced to a truth value
    // and not to a low byte. A malformed entry suppresses the whole reply, while a failing script
    // still yields an empty list.
    const Case cases[] = {
        {"two entries; an empty description has nothing after its record",
         "achievements.answers['getAchievements'] = [(3, True, 2, 'Slay'), [4, 0, 1, '']]",
         Bytes().u8(104).i32(2).i32(3).u8(1).i32(2).i32(4).text("Slay").i32(4).u8(0).i32(1).i32(0)},
        {"a description of two-byte characters counts bytes",
         "achievements.answers['getAchievements'] = [(5, 7, -1, '\\u00e9\\u00e9')]",
         Bytes().u8(104).i32(1).i32(5).u8(1).i32(-1).i32(4).text("\xc3\xa9\xc3\xa9")},
        {"no achievements", "achievements.answers['getAchievements'] = []", Bytes().u8(104).i32(0)},
        {"a failing script answers an empty list", "achievements.failing.add('getAchievements')",
         Bytes().u8(104).i32(0)},
        {"a description that is no text",
         "achievements.answers['getAchievements'] = "
         "[(3, True, 2, 'Slay'), (4, 0, 1, 5)]",
         ""},
        {"an entry that is too short", "achievements.answers['getAchievements'] = [(3, True, 2)]",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // Here the clearing comes before the setup, so each case starts with no failures or calls
        // left from the one before.
        run("achievements.failing.clear()\nachievements.clear()\n" + std::string(c.mSetup));
        send(request(C2S_GetAchievementList));
        // Holds for the silent cases too: the script was asked, and it was its answer that stopped
        // the reply.
        EXPECT_TRUE(holds("achievements.calls == [('getAchievements', alice)]"));
        if (c.mReply.empty()) {
            expectNothingBefore();
        } else {
            EXPECT_EQ(reply(), c.mReply);
        }
    }
}

TEST_F(TaskMessagesTest, AchievementListsTooLongForOneMessageAreCut) {
    // Each entry takes 13 + 1,000 bytes: 32 fit behind the 5-byte header, the 33rd not.
    run("achievements.answers['getAchievements'] = [(i, 1, i, 'd' * 1000) for i in range(40)]");
    testing::internal::CaptureStdout();
    send(request(C2S_GetAchievementList));
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string bytes = reply();
    // That is 32,421 bytes; a 33rd entry would bring it to 33,434.
    ASSERT_EQ(bytes.size(), 5u + 32u * 1013u);
    EXPECT_EQ(bytes.substr(0, 5), std::string(Bytes().u8(104).i32(32)));
    // Skips the header and 31 whole entries, landing at byte 31,408 on the fixed part of the last
    // entry sent, number 31.
    EXPECT_EQ(bytes.substr(5 + 31 * 1013, 13),
              std::string(Bytes().i32(31).u8(1).i32(31).i32(1000)));
    EXPECT_NE(log.find("cut to 32 of 40"), std::string::npos) << log;
}

TEST_F(TaskMessagesTest, StageClaimsAnswerTheScriptsResult) {
    struct Case {
        const char* mWhat;
        const char* mSetup;
        std::string mReply;  // "" : nothing is sent
    };
    // The reply holds the result as one byte, the requested stage 6 and two 32-bit values taken
    // from the third and fourth elements of the answer. The second element is not used, so a text
    // there does no harm. The last two values go out only when the full result equals 1; 14 and
    // 257 both send zeros, although the low byte of 257 is 1 too.
    const Case cases[] = {
        {"paid out", "achievements.answers['chanting'] = (1, 'unread', 77, 5)",
         Bytes().u8(105).u8(1).i32(6).i32(77).i32(5)},
        {"refused: the code, no resource", "achievements.answers['chanting'] = [14, 0, 77, 5]",
         Bytes().u8(105).u8(14).i32(6).i32(0).i32(0)},
        {"257 is sent as its low byte but is no success",
         "achievements.answers['chanting'] = (257, 0, 77, 5)",
         Bytes().u8(105).u8(1).i32(6).i32(0).i32(0)},
        {"a failing script", "achievements.failing.add('chanting')", ""},
        {"an answer of None", "achievements.answers['chanting'] = None", ""},
        {"a paid answer without its count", "achievements.answers['chanting'] = (1, 0, 77)", ""},
        {"a result that is no number", "achievements.answers['chanting'] = ('1', 0, 77, 5)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        run("achievements.failing.clear()\nachievements.clear()\n" + std::string(c.mSetup));
        send(request(C2S_GetAchievementReward, 6));
        EXPECT_TRUE(holds("achievements.calls == [('chanting', alice, 6)]"));
        if (c.mReply.empty()) {
            expectNothingBefore();
        } else {
            EXPECT_EQ(reply(), c.mReply);
        }
    }
}

TEST_F(TaskMessagesTest, AFloodOfStageClaimsTheScriptsFailOnLogsAFewTracebacksAndASummary) {
    // Counts occurrences by searching again from one character past each hit.
    const auto count = [](const std::string& text, const std::string& what) {
        size_t found = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++found;
        return found;
    };
    // Far more than the five lines allowed below, so that some are certain to be held back.
    constexpr size_t kClaims = 200;
    // None cannot be read as a result tuple, so each claim fails with a TypeError after the script
    // call itself succeeded.
    run("achievements.answers['chanting'] = None");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (size_t i = 0; i < kClaims; ++i) send(request(C2S_GetAchievementReward, 6));
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string lines = testing::internal::GetCapturedStdout();
    const size_t written = count(lines, "TaskHandlers.cpp_");
    EXPECT_GE(written, 1u) << lines;
    EXPECT_LE(written, 5u) << lines;
    // Tracebacks go to stderr and log lines to stdout. Equal counts show that a held-back line
    // holds back its traceback as well.
    EXPECT_EQ(count(errors, "TypeError"), written) << errors;

    // Once the minute is over, one line says how many were held back.
    mClock.mNow += 61000;
    testing::internal::CaptureStdout();
    mProbe->flushClientLog();
    const std::string summary = testing::internal::GetCapturedStdout();
    // The expected number follows from what was written, for example 195 after 5 lines, so the
    // test does not fix the exact limit.
    EXPECT_NE(summary.find(std::to_string(kClaims - written) +
                           " more lines of Script error at Projects/Worldhost/Character/"
                           "TaskHandlers.cpp_"),
              std::string::npos)
        << summary;
    expectNothingBefore();
}

TEST_F(TaskMessagesTest, ScriptsGiveARoleOfAJobOnlyOnce) {
    // The role is created from its template, so the sample templates are loaded before the script
    // asks for job 3.
    ASSERT_TRUE(RoleTemplateSet::getInstance()->loadTemplates(sampleSettings().c_str()));
    run("MMain.invokeRole(alice, 3)");
    ASSERT_TRUE(mAlice->hasRoleByJob(3));
    std::vector<Engine::Int32> roles;
    mAlice->getRoleList(roles);
    // Fatal because roles[0] is read several times below.
    ASSERT_EQ(roles.size(), 1u);
    // The new role's information comes first, then the grant and the battle point.
    const std::string info = reply();
    ASSERT_GE(info.size(), 1u + 121u + 32u);
    EXPECT_EQ(info.substr(0, 5), std::string(Bytes().u8(S2C_GetRoleInfo).i32(roles[0])));
    const std::string notice = reply();
    ASSERT_EQ(notice.size(), 11u);
    // The 11 bytes are the id, a 16-bit kind and two 32-bit values: here the job number 3 and then
    // the index of the new role.
    EXPECT_EQ(notice.substr(0, 7), std::string(Bytes().u8(41).i16(MAT_InvokeRole).i32(3)));
    EXPECT_EQ(notice.substr(7), std::string(Bytes().i32(roles[0])));
    const std::string battlePoint = reply();
    ASSERT_EQ(battlePoint.size(), 11u);
    // Just the id and kind are compared; the battle point itself is left open.
    EXPECT_EQ(battlePoint.substr(0, 3), std::string(Bytes().u8(41).i16(MAT_BattlePoint)));
    run("MMain.invokeRole(alice, 3)\nMMain.invokeRole(None, 3)");
    // Emptied first, so the size below can only reflect the second query. The repeated grant and
    // the one for None must add neither a role nor a message.
    roles.clear();
    mAlice->getRoleList(roles);
    EXPECT_EQ(roles.size(), 1u);
    expectNothingBefore();
}

TEST_F(TaskMessagesTest, TextMessagesOfAPlayingClientReachTheScriptsThroughTheFrame) {
    std::string echo;
    // The float 2.5 is exact in 32 bits, so the script's echo can match the request byte for byte.
    ASSERT_TRUE(TextProtocol::encode("echo", eval("[1, 2.5, 'ab', -3]"),
                                     Engine::Net::Server::kMaxPackData, echo));
    ASSERT_TRUE(mEnd->send(echo));
    std::string answer;
    // The bytes travel over the connection and may need several passes to arrive. Each pass
    // handles what is there and waits up to 5 ms for an answer, so the loop ends after a bounded
    // time if none comes.
    for (int pass = 0; pass < 1000 && answer.empty(); ++pass) {
        mProbe->drainClients();
        answer = reply(5);
    }
    EXPECT_EQ(answer, echo);

    // An unknown tag closes the connection.
    std::string tag3 = echo;
    // The last value, -3, takes a tag byte and four bytes of integer, so its tag is the fifth byte
    // from the end. The length stays right and the type alone is wrong.
    tag3[tag3.size() - 5] = 3;
    ASSERT_TRUE(mEnd->send(tag3));
    bool closed = false;
    // The close is noticed on a later pass, so it is polled for in the same way as the answer.
    for (int pass = 0; pass < 1000 && !closed; ++pass) {
        mProbe->drainClients();
        closed = mEnd->waitClosed(5);
    }
    EXPECT_TRUE(closed);
}

}  // namespace
