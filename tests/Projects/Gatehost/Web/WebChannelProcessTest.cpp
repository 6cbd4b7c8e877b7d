/*
 * Runs the real server program as a separate process and logs in over its link as a world server
 * would, with a local fake service answering for two web channels. The order in SetUp matters: the
 * fake service starts first because its URLs go into the configuration, which must be written
 * before the process starts, and the link connects once start-up is reported. Each test queues
 * replies, sends a login and reads one answer through answerOne. The checks cover accounts,
 * retries and the absence of login secrets from the log.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Projects/Gatehost/support/GatehostFolder.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "Projects/Gatehost/support/LinkClient.h"
#include "Projects/Public/AuthTypes.h"
#include "support/FakeChannelService.h"

namespace {

// Start-up of the program under the sanitizers takes a moment.
constexpr int kStartMs = 15000;
// Covers the worker's retry back-off after a failed transfer.
constexpr int kAnswerMs = 10000;

// The program's folder sits next to this test binary's folder; the variable that names it is
// not always handed to the tests.
void locateProgram() {
    if (std::getenv("GS_BINARY_DIR")) return;
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    // readlink returns the length and writes no terminator, so the path is built from n and not
    // from a search for its end.
    if (n <= 0) return;
    std::string dir(self, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));  // .../tests
    dir = dir.substr(0, dir.rfind('/'));  // the build folder
    // The final 0 keeps a value that is already set.
    setenv("GS_BINARY_DIR", dir.c_str(), 0);
}

// The real program with two web channels pointed at the fake service, and a world server's
// link to it.
class WebChannelProcess : public ::testing::Test {
protected:
    void SetUp() override {
        locateProgram();
        ASSERT_TRUE(mService.start());
        const std::string json =
            R"({ "HuaWei_GameKey": "gk", "HuaWei_SecurityKey": "sk", "UC_GameID": "7",
                 "UC_ApiKey": "uk" })";
        mFolder.write("AuthHandlerName = AT_HuaWei,AT_UC\n",
                      "VerifyUrl_AT_HuaWei = " + mService.url("/huawei") +
                          "\nVerifyUrl_AT_UC = " + mService.url("/uc"),
                      json);
        ASSERT_TRUE(mProcess.start(mFolder.path()));
        ASSERT_TRUE(mProcess.waitForOutput("Startup ok.", kStartMs)) << mProcess.output();
        ASSERT_TRUE(mLink.connect(mFolder.port()));
    }

    // Fatal assertions need a function returning void, so a missing answer is recorded with
    // ADD_FAILURE. The default answer returned then lets the test run on with the log already
    // printed.
    LoginAnswer answerOne() {
        std::vector<std::string> frames = mLink.receive(1, kAnswerMs);
        if (frames.size() != 1) {
            ADD_FAILURE() << "no answer; log:\n" << mProcess.output();
            return LoginAnswer();
        }
        return LoginAnswer::parse(frames[0]);
    }

    // Members are destroyed in reverse order, so the link goes first and the fake service outlives
    // the process object that depends on it.
    FakeChannelService mService;
    GatehostFolder mFolder;
    GatehostProcess mProcess;
    LinkClient mLink;
};

TEST_F(WebChannelProcess, LoginsAreVerifiedWithTheChannelServices) {
    mService.pushReply(R"({"result":"0"})");
    // The token part contains "secret", which is searched for in the log at the end.
    const std::string code = "open1:u7:secret#token:l";
    ASSERT_TRUE(mLink.sendLogin(5, AT_HuaWei, code));
    LoginAnswer a = answerOne();
    EXPECT_EQ(a.index, 5);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.channel, AT_HuaWei);
    EXPECT_EQ(a.account(), "huawei_u7");
    EXPECT_EQ(mService.lastRequest().mPath, "/huawei");

    // The session is confirmed but data names no account. The UC code holds only a session, so
    // there is nothing to build an account from and the login is refused.
    mService.pushReply(R"({"state":{"code":1},"data":{}})");
    ASSERT_TRUE(mLink.sendLogin(6, AT_UC, "uc-session"));
    LoginAnswer refused = answerOne();
    EXPECT_EQ(refused.index, 6);
    EXPECT_EQ(refused.result, 0) << "confirmed without an account id";
    EXPECT_EQ(mService.lastRequest().mPath, "/uc");

    // Read after both answers have arrived, so the output covers both logins.
    const std::string log = mProcess.output();
    for (const char* secret : {"secret", "uc-session"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " reached the log";
}

TEST_F(WebChannelProcess, FailedTransferIsRetriedUntilAnswered) {
    FakeChannelService::Reply drop;
    drop.mDrop = true;
    // Two failures and then a confirmation make three requests but a single answer: the world
    // server sees only the final result.
    mService.pushReply(drop);
    mService.pushReply(drop);
    mService.pushReply(R"({"result":"0"})");
    ASSERT_TRUE(mLink.sendLogin(9, AT_HuaWei, "o:u9:t:l"));
    LoginAnswer a = answerOne();
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.account(), "huawei_u9");
    EXPECT_EQ(mService.requestCount(), 3u);
}

}  // namespace
