// Activities with the sample activity objects in a world that serves one client: the schedule
// (overlaps, the end second, one setConfig per window, reloads, the world's minute event), the
// order of the lists, the script texts and their fallbacks, the client messages 107-109 and
// 87-89, and the MMain activity functions.

#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Social/ActivityManager.h"
#include "Projects/Worldhost/Social/GuildActivityManager.h"
#include "support/PlayingWorld.h"
#include "support/ScratchDir.h"

namespace bp = boost::python;

namespace {

// The bytes are the value's memory in host byte order, so i32(2) is 02 00 00 00 on a little-endian
// machine. The parameter is taken by value, which gives the cast an object of its own to point at.
std::string i32(Engine::Int32 value) { return std::string(reinterpret_cast<char*>(&value), 4); }
// A protocol number above 127 becomes a negative char with the same bits; next() casts back to
// UInt8 before it compares.
std::string id(Engine::UInt8 protocol) { return std::string(1, static_cast<char>(protocol)); }

// "2026;3;1;<hour>;0;0" and its seconds.
std::string at(int hour) { return "2026;3;1;" + std::to_string(hour) + ";0;0"; }
// Built from the very text that row() writes into the schedule, so a test can compare times
// without spelling out an absolute second.
Engine::Int32 secs(int hour) { return Engine::StringUtils::buildTime(at(hour).c_str()); }

// One schedule row: id, order, begin hour, end hour, path (valid time: the end).
std::string row(int actID, int order, int begin, int end, const std::string& path = "") {
    // The columns must stay in the order of kHeader. row(1, 5, 10, 12, "first/") gives id 1, order
    // 5, the texts of 10 and 12 o'clock, 12 o'clock again as the valid time, then the path;
    // without a path the last column is empty.
    return std::to_string(actID) + "\t" + std::to_string(order) + "\t" + at(begin) + "\t" +
           at(end) + "\t" + at(end) + "\t" + path + "\n";
}
const char kHeader[] = "ActivityID\tOrder\tBeginTime\tEndTime\tValidTime\tConfigPath\n";

// The window text of the schedule's rows above.
std::string windowText(int begin, int end, const std::string& path) {
    // The keys stand in alphabetical order and the text ends in a newline, as the manager writes
    // it. The path goes in without escaping, so this helper fits paths that hold no quote or
    // backslash.
    return "{\"BeginTime\":" + std::to_string(secs(begin)) + ",\"ConfigPath\":\"" + path +
           "\",\"EndTime\":" + std::to_string(secs(end)) +
           ",\"ValidTime\":" + std::to_string(secs(end)) + "}\n";
}

// The script activities live in the test's Python namespace and record the calls they get. A test
// registers them with a manager, moves time by the second it passes to update, and then reads
// either the recorded calls or what arrived at Alice's client.
class ActivityMessagesTest : public PlayingWorld {
protected:
    void SetUp() override {
        PlayingWorld::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the lines below would go on with a world that did not come up.
        if (HasFatalFailure()) return;
        mAlice = addPlayer("Alice");
        bindClient(mAlice);
        bind("alice", mAlice->getPyObject());
        // Recorded calls are tuples that begin with the method name. calls() keeps those of one
        // method and strips the name, so ('doAction', 'Alice', 'spin') becomes ('Alice', 'spin').
        run("import sampleactivity\n"
            "def activity(name):\n"
            "    return sampleactivity.SampleActivity(name)\n"
            "def calls(a, method):\n"
            "    return [c[1:] for c in a.calls if c[0] == method]\n");
    }

    // The client messages are answered from the same instance, so what a test registers or loads
    // here shows up in the replies.
    ActivityManager& manager() { return *ActivityManager::getInstance(); }
    GuildActivityManager& guildManager() { return *GuildActivityManager::getInstance(); }

    // Makes the script activity of that name in the test's namespace and registers it.
    void registerAs(const std::string& name, Engine::Int32 actID, bool guild = false) {
        // The Python variable and the activity's own name are the same text, so later snippets can
        // say a4.answers or a3.failing. The name must therefore be a valid Python identifier.
        run(name + " = activity('" + name + "')");
        if (guild) {
            // A failed ASSERT leaves this helper but not the calling test, which then runs on
            // without the registration.
            ASSERT_TRUE(guildManager().registerActivity(actID, eval(name)));
        } else {
            ASSERT_TRUE(manager().registerActivity(actID, eval(name)));
        }
    }
    // The window texts that setConfig of the named activity received.
    std::vector<std::string> configs(const std::string& name) {
        std::vector<std::string> texts;
        // Each setConfig call is a one-element tuple here, and c[0] takes the text out of it. The
        // result has one entry per call, in call order, so comparing it with a list also checks
        // that no window was handed over twice.
        bp::list received(eval("[c[0] for c in calls(" + name + ", 'setConfig')]"));
        for (bp::ssize_t i = 0; i < bp::len(received); ++i) {
            texts.push_back(bp::extract<std::string>(received[i]));
        }
        return texts;
    }
    // Overwrites the same scratch file on each call and returns the loader's verdict. The tests
    // follow it with update, which hands the windows to the scripts.
    bool loadSchedule(const std::string& rows) {
        return manager().loadConfig(mDir.write("activities.txt", kHeader + rows).c_str());
    }

    // The message goes straight to the dispatcher for Alice's slot, while the answers are read
    // from the client's end of the connection.
    void send(const std::string& message) { mProbe->dispatchPlaying(mSlot, message); }
    std::string next(Engine::Int32 protocol) {
        // Messages of other protocols are skipped, up to 16 reads, so a steady stream of them
        // cannot hold the test forever. A timeout gives an empty string, which must be returned
        // before message[0] is looked at; the caller's comparison then fails.
        for (int i = 0; i < 16; ++i) {
            const std::string message = mEnd->receive(3000);
            if (message.empty()) return message;
            if (static_cast<Engine::UInt8>(message[0]) == protocol) return message;
        }
        return std::string();
    }
    // A message of any protocol breaks the silence, so expected replies have to be read with
    // next() before this is asked.
    bool quiet() { return mEnd->receive(200).empty(); }

    ScratchDir mDir;
    Player* mAlice = nullptr;
    // The world's calendar clock, for the tests that set it.
    std::time_t mNow = 0;
};

TEST_F(ActivityMessagesTest, OverlappingWindowsOfOneActivityFailTheLoadWithTheirRow) {
    struct Case {
        const char* what;
        std::string rows;
        int failingRow;  // 0: the schedule loads
    };
    // A shared second is accepted in one direction: 10-12 followed by 12-14 loads, but 12-14
    // followed by 10-12 fails at row 2. The last case shows that a row is checked against all
    // earlier rows of its activity, not just its neighbour.
    const Case cases[] = {
        {"one window begins where the other ends", row(1, 0, 10, 12) + row(1, 0, 12, 14), 0},
        {"one window ends where the other begins", row(1, 0, 12, 14) + row(1, 0, 10, 12), 2},
        {"a window inside an earlier one", row(1, 0, 10, 14) + row(1, 0, 11, 12), 2},
        {"two windows beginning together", row(1, 0, 10, 10) + row(1, 0, 10, 12), 2},
        {"different activities overlap freely", row(1, 0, 10, 14) + row(2, 0, 11, 12), 0},
        {"the third row against the first",
         row(1, 0, 10, 12) + row(2, 0, 10, 12) + row(1, 0, 11, 13), 3},
    };
    for (const Case& c : cases) {
        // The loader returns a plain bool and names the failing row on standard output, so the
        // output is captured around the load. The capture ends before the expectations, which
        // keeps their own messages visible.
        testing::internal::CaptureStdout();
        const bool loaded = loadSchedule(c.rows);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.failingRow == 0, loaded) << c.what;
        if (c.failingRow != 0) {
            EXPECT_NE(std::string::npos,
                      output.find("Activity 1 time overlapping at line " +
                                  std::to_string(c.failingRow)))
                << c.what << ": " << output;
        }
    }
    EXPECT_FALSE(manager().loadConfig(mDir.file("missing.txt").c_str()));
}

TEST_F(ActivityMessagesTest, EachWindowReachesItsScriptOnceAndTheEndSecondStillCounts) {
    registerAs("a", 1);
    // The two rows of activity 1 carry different orders, 5 and 3, so mOrder tells which of them is
    // applied. Activity 2 gets a window although no script is registered for it yet.
    ASSERT_TRUE(loadSchedule(row(1, 5, 10, 12, "first/") + row(1, 3, 12, 14, "second/") +
                             row(2, 1, 10, 14)));
    // The begin second is the first that counts: one second earlier nothing is handed over, at
    // secs(10) the window is.
    manager().update(secs(10) - 1);
    EXPECT_TRUE(configs("a").empty());

    manager().update(secs(10));
    manager().update(secs(11));
    const std::vector<std::string> first{windowText(10, 12, "first/")};
    EXPECT_EQ(first, configs("a"));
    // The record takes its order and times from the row in force, here order 5 from 10 to 12
    // o'clock.
    const ActivityManager::Info* info = manager().getActivity(1);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(5, info->mOrder);
    EXPECT_EQ(secs(10), info->mBeginTime);
    EXPECT_EQ(secs(12), info->mEndTime);

    // The end second belongs to both windows: the earlier row wins, nothing new is handed.
    manager().update(secs(12));
    EXPECT_EQ(first, configs("a"));
    // One second past the shared end the first row no longer matches, so the second row is
    // applied. The update at 13 o'clock finds the same window in force and makes no further call.
    manager().update(secs(12) + 1);
    manager().update(secs(13));
    const std::vector<std::string> both{windowText(10, 12, "first/"),
                                        windowText(12, 14, "second/")};
    EXPECT_EQ(both, configs("a"));
    EXPECT_EQ(3, manager().getActivity(1)->mOrder);

    // After the last window nothing is told; the activity keeps the window last applied.
    manager().update(secs(15));
    EXPECT_EQ(both, configs("a"));
    EXPECT_EQ(secs(14), manager().getActivity(1)->mEndTime);

    // Activity 2 registered after its window was applied hears of it only after a reload;
    // a failed reload keeps the schedule and the windows applied.
    registerAs("b", 2);
    // Time goes back from 15 to 13 o'clock, inside the window 10-14 that activity 2 was given
    // before b existed. It counts as applied already, so b is not told.
    manager().update(secs(13));
    EXPECT_TRUE(configs("b").empty());
    EXPECT_FALSE(loadSchedule(row(2, 0, 10, 14) + row(2, 0, 11, 12)));
    manager().update(secs(13));
    EXPECT_TRUE(configs("b").empty());
    // A successful load forgets which windows were applied, so the next update hands the current
    // ones out again, even to a script that had the same window before.
    ASSERT_TRUE(manager().loadConfig(mDir.write("activities.txt",
                                                kHeader + row(1, 3, 12, 14, "second/") +
                                                    row(2, 1, 10, 14))
                                         .c_str()));
    manager().update(secs(13));
    EXPECT_EQ(std::vector<std::string>{windowText(10, 14, "")}, configs("b"));
    // The three calls are the first window, the second window, and the second window again after
    // the reload.
    EXPECT_EQ(3u, configs("a").size());
}

// The world's minute event, not a direct call, applies the schedule at the world's time.
TEST_F(ActivityMessagesTest, TheMinuteEventHandsTheWindowInForceToItsScript) {
    registerAs("a", 1);
    ASSERT_TRUE(loadSchedule(row(1, 5, 10, 12, "first/")));
    // The lambda reads mNow on each call, so assigning mNow later is enough to move the world's
    // calendar time.
    mApp->setWallClock([this] { return mNow; });
    mNow = secs(9);
    mProbe->runTimeEvents(3000, 60000);
    EXPECT_TRUE(configs("a").empty()) << "no window in force yet";
    mNow = secs(11);
    mProbe->runTimeEvents(6000, 120000);
    EXPECT_EQ(std::vector<std::string>{windowText(10, 12, "first/")}, configs("a"));
    EXPECT_EQ(5, manager().getActivity(1)->mOrder);
}

TEST_F(ActivityMessagesTest, WindowTextsAreCompactJsonInKeyOrder) {
    ActivityManager::ConfigInfo window;
    window.mBeginTime = 1;
    window.mEndTime = -2;
    window.mValidTime = 2147483647;
    // The quotes and the backslash must come out escaped, while the slash and the two UTF-8 bytes
    // at the end must pass unchanged. The numbers cover a negative value and the largest signed
    // 32-bit one.
    window.mConfigPath = "a \"b\"\\c/\xc3\xa9";
    EXPECT_EQ(
        "{\"BeginTime\":1,\"ConfigPath\":\"a \\\"b\\\"\\\\c/\xc3\xa9\",\"EndTime\":-2,"
        "\"ValidTime\":2147483647}\n",
        ActivityManager::windowText(window));
}

TEST_F(ActivityMessagesTest, TheListIsInNumericOrderOfOrderThenIdAndShowsOnlyShownActivities) {
    // (id, order): 1000 and above must not sort as text.
    const std::pair<Engine::Int32, Engine::Int32> entries[] = {
        {1, 2}, {5, 1}, {3, 1}, {2, 1000}, {4, 999}, {1000, 1}, {7, -1}, {8, 1}};
    // Registration has to come first, because setActivityOrder returns false for an id that is not
    // registered, as the last line of this test checks with 99.
    for (const auto& entry : entries) {
        registerAs("a" + std::to_string(entry.first), entry.first);
        ASSERT_TRUE(manager().setActivityOrder(entry.first, entry.second));
    }
    run("a8.answers['isShow'] = False");
    std::list<ActivityManager::Info*> listed;
    manager().getActivedList(mAlice, listed);
    std::vector<Engine::Int32> ids;
    for (const ActivityManager::Info* info : listed) ids.push_back(info->mActID);
    // Order -1 puts 7 first; order 1 holds 3, 5 and 1000 by id, with 8 hidden; then come 1 with
    // order 2, 4 with 999 and 2 with 1000. Sorted as text, order 1000 would come before 2.
    EXPECT_EQ((std::vector<Engine::Int32>{7, 3, 5, 1000, 1, 4, 2}), ids);
    // The script comparison yields one of Python's two bool objects, so comparing pointers with
    // Py_True is enough. The recorded call shows that the activity was asked once, with the
    // player.
    EXPECT_TRUE(eval("calls(a1, 'isActived') == [('Alice',)]").ptr() == Py_True);
    // Hidden from the list, its information is still given.
    EXPECT_EQ("{\"name\":\"a8\"}", manager().getActivityInfo(8, mAlice));

    // A script error in the scan lists nothing; an inactive activity is not asked isShow.
    run("a4.answers['isActived'] = False");
    listed.clear();
    manager().getActivedList(mAlice, listed);
    // Seven were listed before; a4 is now inactive, which leaves six.
    EXPECT_EQ(6u, listed.size());
    // The single isShow call dates from the first scan. A second entry would mean that the
    // inactive a4 was asked again.
    EXPECT_TRUE(eval("calls(a4, 'isShow') == [('Alice',)]").ptr() == Py_True);
    run("a3.failing.add('isShow')");
    listed.clear();
    manager().getActivedList(mAlice, listed);
    // The error of a3 discards the whole list, including the activities that answered normally.
    // The guild list behaves differently and keeps what came before the error.
    EXPECT_TRUE(listed.empty());
    EXPECT_FALSE(manager().setActivityOrder(99, 1));
}

TEST_F(ActivityMessagesTest, ScriptTextsFallBackToAnEmptyObject) {
    registerAs("a", 1);
    // The longest text that fits behind the reply's header. It is computed from the struct, so the
    // limit tested below follows any change to it.
    const std::size_t fits = ActivityManager::maxReplyText(sizeof(S2CActivityText));
    EXPECT_EQ("{}", manager().getActivityInfo(2, mAlice));
    EXPECT_EQ("{}", manager().doActivityAction(2, mAlice, "x"));
    // Bytes that are no UTF-8 reach the script and come back unchanged.
    EXPECT_EQ(std::string("a\xff\0b", 4), manager().doActivityAction(1, mAlice, std::string("a\xff\0b", 4)));
    // The sample activity echoes the action, so the action's length sets the reply's length:
    // exactly fits characters come back whole, and one more gives "{}" and a line in the log.
    EXPECT_EQ(std::string(fits, 'x'), manager().doActivityAction(1, mAlice, std::string(fits, 'x')));
    testing::internal::CaptureStdout();
    const std::string tooLong = manager().doActivityAction(1, mAlice, std::string(fits + 1, 'x'));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ("{}", tooLong);
    EXPECT_NE(std::string::npos, output.find("more than one reply holds")) << output;
    // Two ways to fail with the same result: getInfo raises, and doAction returns a number instead
    // of a text.
    run("a.failing.add('getInfo')\na.answers['doAction'] = 5");
    EXPECT_EQ("{}", manager().getActivityInfo(1, mAlice));
    EXPECT_EQ("{}", manager().doActivityAction(1, mAlice, "x"));

    // Registration needs a name; a new registration replaces the old one.
    run("bad = activity('bad')\nbad.failing.add('getName')");
    // A failed registration leaves no entry behind, which the null lookup on the next line checks.
    EXPECT_FALSE(manager().registerActivity(3, eval("bad")));
    EXPECT_EQ(nullptr, manager().getActivity(3));
    registerAs("again", 1);
    EXPECT_EQ("again", manager().getActivity(1)->mName);
    // False stands for an unregistered id here and, further down, for a script that raised.
    EXPECT_FALSE(manager().setActivityConfig(3, "{}"));
    EXPECT_TRUE(manager().setActivityConfig(1, "{}"));
    run("again.failing.add('setConfig')");
    EXPECT_FALSE(manager().setActivityConfig(1, "{}"));
    EXPECT_FALSE(manager().reloadActivityConfig(3, "p"));
    EXPECT_TRUE(manager().reloadActivityConfig(1, "p/"));
    // The script's own answer decides: loadConfig returning False makes the reload report false
    // although nothing was raised.
    run("again.answers['loadConfig'] = False");
    EXPECT_FALSE(manager().reloadActivityConfig(1, "p/"));
    manager().clearActivities();
    EXPECT_EQ(nullptr, manager().getActivity(1));
}

TEST_F(ActivityMessagesTest, TheClientListsAsksAndActs) {
    registerAs("Wheel", 2);
    registerAs("Sign", 1);
    // Only Wheel has a row. It gets order 1 and the window's times, and so stands after Sign,
    // although it was registered first.
    ASSERT_TRUE(loadSchedule(row(2, 1, 10, 12)));
    manager().update(secs(11));

    // Sign has had no window: order 0 and no times.
    send(id(C2S_GetActivityList));
    // After the count, each entry is id, begin time, end time, name length and name. The name has
    // no terminator, so its length field must be exact.
    EXPECT_EQ(id(S2C_GetActivityList) + i32(2) + i32(1) + i32(0) + i32(0) + i32(4) + "Sign" +
                  i32(2) + i32(secs(10)) + i32(secs(12)) + i32(5) + "Wheel",
              next(S2C_GetActivityList));
    send(id(C2S_GetActivityInfo) + i32(1));
    // 15 is the byte length of {"name":"Sign"}.
    EXPECT_EQ(id(S2C_GetActivityInfo) + i32(1) + i32(15) + "{\"name\":\"Sign\"}",
              next(S2C_GetActivityInfo));
    send(id(C2S_GetActivityInfo) + i32(9));
    EXPECT_EQ(id(S2C_GetActivityInfo) + i32(9) + i32(2) + "{}", next(S2C_GetActivityInfo));
    // The length says 3 but four bytes follow, so the message is dropped as a whole and not cut to
    // "spi".
    send(id(C2S_DoActivityAction) + i32(2) + i32(3) + "spin");
    EXPECT_TRUE(quiet());
    send(id(C2S_DoActivityAction) + i32(2) + i32(4) + "spin");
    EXPECT_EQ(id(S2C_DoActivityAction) + i32(2) + i32(4) + "spin", next(S2C_DoActivityAction));
    // One recorded call proves that the message with the wrong length never reached the script.
    EXPECT_TRUE(eval("calls(Wheel, 'doAction') == [('Alice', 'spin')]").ptr() == Py_True);
    // An empty action is valid. Its empty answer is sent as length 0 and is not replaced by "{}".
    send(id(C2S_DoActivityAction) + i32(2) + i32(0));
    EXPECT_EQ(id(S2C_DoActivityAction) + i32(2) + i32(0), next(S2C_DoActivityAction));

    // Each of these must be dropped unanswered: surplus bytes, a missing id, a negative length, a
    // length shorter than the text and a missing length.
    const std::string wrong[] = {
        id(C2S_GetActivityList) + "x",
        id(C2S_GetActivityInfo) + i32(1) + "x",
        id(C2S_GetActivityInfo),
        id(C2S_DoActivityAction) + i32(2) + i32(-1),
        id(C2S_DoActivityAction) + i32(2) + i32(1) + "ab",
        id(C2S_DoActivityAction) + i32(2),
    };
    for (const std::string& message : wrong) {
        send(message);
        // The sizes are 2, 6, 1, 9, 11 and 5, all different, so the printed size identifies the
        // failing message.
        EXPECT_TRUE(quiet()) << message.size();
    }
    // A client without a player gets no answer.
    mSlot->setPlayerIndex(-1);
    send(id(C2S_GetActivityList));
    EXPECT_TRUE(quiet());
}

TEST_F(ActivityMessagesTest, GuildActivitiesAnswerInAscendingId) {
    // Registered out of order on purpose of the check below: sorted as text, 1000 would come
    // before 2 and 30.
    for (Engine::Int32 actID : {30, 2, 1000, 7}) {
        registerAs("g" + std::to_string(actID), actID, true);
    }
    run("g7.answers['isActived'] = False");
    send(id(C2S_GetGuildActivityList));
    // Guild entries hold id, name length and name, without times. g7 is inactive, so three of the
    // four are counted.
    EXPECT_EQ(id(S2C_GetGuildActivityList) + i32(3) + i32(2) + i32(2) + "g2" + i32(30) + i32(3) +
                  "g30" + i32(1000) + i32(5) + "g1000",
              next(S2C_GetGuildActivityList));
    // A script error ends the scan with what was listed before it.
    run("g30.failing.add('isActived')");
    send(id(C2S_GetGuildActivityList));
    // Activity 2 was listed before 30 raised and stays in the reply; 1000 comes later in the scan
    // and is missing.
    EXPECT_EQ(id(S2C_GetGuildActivityList) + i32(1) + i32(2) + i32(2) + "g2",
              next(S2C_GetGuildActivityList));

    send(id(C2S_GetGuildActivityInfo) + i32(2));
    EXPECT_EQ(id(S2C_GetGuildActivityInfo) + i32(2) + i32(13) + "{\"name\":\"g2\"}",
              next(S2C_GetGuildActivityInfo));
    send(id(C2S_GetGuildActivityInfo) + i32(3));
    EXPECT_EQ(id(S2C_GetGuildActivityInfo) + i32(3) + i32(2) + "{}",
              next(S2C_GetGuildActivityInfo));
    send(id(C2S_DoGuildActivityAction) + i32(1000) + i32(3) + "hit");
    EXPECT_EQ(id(S2C_DoGuildActivityAction) + i32(1000) + i32(3) + "hit",
              next(S2C_DoGuildActivityAction));
    // A text of 40000 characters is replaced by "{}" here too; the client still gets an answer.
    run("g1000.answers['doAction'] = 'x' * 40000");
    send(id(C2S_DoGuildActivityAction) + i32(1000) + i32(3) + "hit");
    EXPECT_EQ(id(S2C_DoGuildActivityAction) + i32(1000) + i32(2) + "{}",
              next(S2C_DoGuildActivityAction));

    run("bad = activity('bad')\nbad.failing.add('getName')");
    EXPECT_FALSE(guildManager().registerActivity(5, eval("bad")));
    guildManager().clearActivities();
    send(id(C2S_GetGuildActivityList));
    // With nothing registered the client still gets a reply, holding a count of 0.
    EXPECT_EQ(id(S2C_GetGuildActivityList) + i32(0), next(S2C_GetGuildActivityList));
}

TEST_F(ActivityMessagesTest, TheScriptFunctionsReachTheManagers) {
    run("import MMain\n"
        "a = activity('A')\n"
        "g = activity('G')\n"
        "MMain.registerActivity(4, a)\n"
        "MMain.registerGuildActivity(6, g)\n");
    ASSERT_NE(nullptr, manager().getActivity(4));
    EXPECT_EQ("A", manager().getActivity(4)->mName);
    EXPECT_EQ("{\"name\":\"G\"}", guildManager().getActivityInfo(6, mAlice));

    // The push reaches the player's connection; nobody else, None and unknown ids are calm.
    run("MMain.notifyActivityInfo(alice, 4)\n"
        "MMain.notifyActivityInfo(None, 4)\n");
    // 12 is the byte length of {"name":"A"}. Had the call with None pushed something as well, it
    // would turn up in the next read, which expects activity 5.
    EXPECT_EQ(id(S2C_GetActivityInfo) + i32(4) + i32(12) + "{\"name\":\"A\"}",
              next(S2C_GetActivityInfo));
    run("MMain.notifyActivityInfo(alice, 5)");
    EXPECT_EQ(id(S2C_GetActivityInfo) + i32(5) + i32(2) + "{}", next(S2C_GetActivityInfo));
    // Bob has no client. The silence shows that his push is dropped and does not end up on Alice's
    // connection.
    Player* bob = addPlayer("Bob");
    bind("bob", bob->getPyObject());
    run("MMain.notifyActivityInfo(bob, 4)");
    EXPECT_TRUE(quiet());
    // Anything else than a player twin is the caller's type error.
    run("try:\n"
        "    MMain.notifyActivityInfo(a, 4)\n"
        "    raised = False\n"
        "except TypeError:\n"
        "    raised = True\n");
    EXPECT_TRUE(eval("raised").ptr() == Py_True);

    // Reloads: one activity's own configuration, None doing nothing, and the whole schedule
    // from the world's settings folder.
    run("MMain.reloadActivityConfig(4, 'cfg/')\n"
        "MMain.reloadActivityConfig(4, None)\n"
        "MMain.reloadActivityConfig(9, 'cfg/')\n");
    // Exactly one call was recorded: None is not passed on to the script, and the unregistered id
    // 9 is ignored without an exception.
    EXPECT_TRUE(eval("calls(a, 'loadConfig') == [('cfg/',)]").ptr() == Py_True);
    // The function takes no path and finds this file relative to the working directory, which is
    // why the test moves into the scratch folder.
    mDir.write("settings/activity/activities.txt", kHeader + row(4, 1, 10, 12, "p/"));
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The working directory belongs to the whole process. Nothing between the two switches may
    // leave the test early, or later tests would run in the scratch folder.
    std::filesystem::current_path(mDir.path());
    run("MMain.reloadAllActivityConfig()");
    std::filesystem::current_path(cwd);
    manager().update(secs(11));
    EXPECT_EQ(std::vector<std::string>{windowText(10, 12, "p/")}, configs("a"));
}

}  // namespace
