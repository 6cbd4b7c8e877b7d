// What the world server's timed work hands to the scripts: the web centre's rank answers and
// the reload windows' folders, with the sample scripts recording the calls.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/FreePort.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

// Upper limits in milliseconds, one for the helper program to report that it listens and one for
// the answers. The wait for answers ends as soon as its condition holds.
constexpr int kStartMs = 15000;
constexpr int kWaitMs = 10000;

class WorldScriptCallsTest : public ScriptFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(startScripts(sampleScriptRoot()));
        ASSERT_TRUE(PythonEngine::initPyObjs());
        mApp = std::make_unique<Worldhost>();
        mProbe = std::make_unique<WorldhostProbe>(*mApp);
        // The server reads its wall clock from mNow, so a test moves time by assigning to that
        // field.
        mApp->setWallClock([this] { return mNow; });
    }
    void TearDown() override {
        // The probe was built on a reference to the server, so it goes first. Both go before the
        // base class stops the interpreter that the server calls into.
        mProbe.reset();
        mApp.reset();
        ScriptFixture::TearDown();
    }

    bp::object maintask() { return bp::import("maintask").attr("Instance"); }

    std::unique_ptr<Worldhost> mApp;
    std::unique_ptr<WorldhostProbe> mProbe;
    ScratchDir mDir;
    std::time_t mNow = 0;
};

TEST_F(WorldScriptCallsTest, RankAnswersWaitedForReachTheScriptsAndNoOthers) {
    mDir.write("answers.txt", "/private/ranks_award [1,2,3]\n");
    ProgramProcess web("FakeWebCentre");
    const int port = pickFreePort();
    ASSERT_TRUE(web.start(mDir.path(), {std::to_string(port)}));
    ASSERT_TRUE(web.waitForOutput("listening on", kStartMs)) << web.output();
    mProbe->setWebCenter("http://127.0.0.1:" + std::to_string(port) + "/", "Test");
    ASSERT_TRUE(mProbe->httpQueue().startup(1, mApp.get()));

    maintask().attr("clear")();
    // Both requests carry the same parameters. The first is sent as HQT_None, and its answer must
    // not reach the scripts; the second is sent as HQT_GetTopRank, and its answer must.
    std::map<std::string, std::string> params{{"id", "9"}};
    (void)mApp->sendRequest("private/update_ranks", params, true, 0, HQT_None);
    ASSERT_GE(mApp->sendRequest("private/ranks_award", params, false, 0, HQT_GetTopRank), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    // Waits until no tracked request is open and the fake centre has reported the untracked one.
    // Without the second condition, the count below could be right only because that request had
    // not arrived yet.
    while ((mProbe->httpWaitingCount() != 0 ||
            web.output().find("update_ranks") == std::string::npos) &&
           std::chrono::steady_clock::now() < until) {
        mProbe->httpQueue().update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(0u, mProbe->httpWaitingCount()) << web.output();
    // The untracked report's answer may still be on its way: hand back what is left.
    for (int i = 0; i < 50; ++i) {
        mProbe->httpQueue().update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Exactly one call: at least 250 ms of further polling (50 rounds of 5 ms) must not have added
    // one for the untracked answer.
    ASSERT_EQ(1, bp::len(maintask().attr("calls")));
    const bp::object call = maintask().attr("lastCall")();
    EXPECT_EQ("notifyTopRank", std::string(bp::extract<std::string>(call[0])));
    EXPECT_EQ("[1,2,3]", std::string(bp::extract<std::string>(call[1])));
}

TEST_F(WorldScriptCallsTest, AReloadWindowPointsTheScriptsAtItsFolderAndBack) {
    const std::string folder = mDir.file("event");
    mDir.write("event/.keep", "");
    // The window starts and ends in the same second, midnight of 1 October 2015: a pass at that
    // second opens it, and a pass one second later closes it.
    mProbe->watchFile(mDir.write("ReloadConfig.txt",
                                 "start\tend\tfolder\n"
                                 "2015;10;1;0;0;0\t2015;10;1;0;0;0\t" +
                                     folder + "\n"));
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 115 and 9 give October 2015, the moment
    // in the table. With tm_isdst at -1, mktime works out daylight saving itself.
    local.tm_year = 115;
    local.tm_mon = 9;
    local.tm_mday = 1;
    local.tm_isdst = -1;
    mNow = std::mktime(&local);
    // Runs before the count is taken, so that events recorded by this round are not mistaken for
    // the two expected from the reload passes.
    mProbe->runTimeEvents(50, 1000);
    const bp::ssize_t before = bp::len(recordedEvents());
    mProbe->processReloadConfig();
    mNow += 1;
    mProbe->processReloadConfig();
    bp::list events = recordedEvents();
    ASSERT_EQ(before + 2, bp::len(events));
    // Opening the window sends the event folder with an empty second parameter; closing it sends
    // the settings folder first and the folder being left second.
    const bp::object in = events[before];
    const bp::object out = events[before + 1];
    EXPECT_EQ(MSG_RELOAD_CONFIG, bp::extract<int>(in[0])());
    EXPECT_EQ(folder, std::string(bp::extract<std::string>(in[1])));
    EXPECT_EQ("", std::string(bp::extract<std::string>(in[2])));
    EXPECT_EQ(MSG_RELOAD_CONFIG, bp::extract<int>(out[0])());
    EXPECT_EQ("settings", std::string(bp::extract<std::string>(out[1])));
    EXPECT_EQ(folder, std::string(bp::extract<std::string>(out[2])));
}

}  // namespace
