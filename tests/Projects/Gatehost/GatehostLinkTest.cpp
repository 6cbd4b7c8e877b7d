/*
 * Talks to the real program over one loopback link, as a world server would, and checks what comes
 * back for logins, logouts and malformed frames. The fixture writes the configuration, starts the
 * process, waits until it is up and only then connects the link. Tests then send a record, read
 * the answer frames within a time limit and compare index, result, channel and account. Where the
 * absence of an answer or a log text matters, they first wait long enough for it to have shown up.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Projects/Gatehost/support/GatehostFolder.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "Projects/Gatehost/support/LinkClient.h"
#include "Projects/Public/AuthTypes.h"
#include "support/Bytes.h"

namespace {

// Start-up of the program under the sanitizers takes a moment.
constexpr int kStartMs = 15000;
constexpr int kAnswerMs = 5000;
// How long "no answer" is watched for.
constexpr int kSilenceMs = 500;

// The real program on a loopback port with a world server's link to it.
class GatehostLink : public ::testing::Test {
protected:
    // The order matters: the program reads the folder when it starts, and the link is opened only
    // after "Startup ok." so that the port is already listening.
    void start(const std::string& mainLines, const std::string& urlLines,
               const std::string& json = GatehostFolder::kDefaultJson) {
        mFolder.write(mainLines, urlLines, json);
        ASSERT_TRUE(mProcess.start(mFolder.path()));
        ASSERT_TRUE(mProcess.waitForOutput("Startup ok.", kStartMs)) << mProcess.output();
        ASSERT_TRUE(mLink.connect(mFolder.port()));
    }
    // AT_GI accepts codes unchecked and would be left out without AllowUnverified. The extra text
    // comes last and forms its own configuration line.
    void startLocal(const std::string& extraMain = "") {
        start("AuthHandlerName = AT_HM,AT_GI\nAllowUnverified = 1\n" + extraMain,
              "VerifyUrl_AT_HM = local\nVerifyUrl_AT_GI = local");
    }
    // Returns a value, so it cannot use ASSERT. Without an answer it records a failure with the
    // log and hands back a default LoginAnswer, which lets the caller's checks go on.
    LoginAnswer answerOne() {
        std::vector<std::string> frames = mLink.receive(1, kAnswerMs);
        if (frames.size() != 1) {
            ADD_FAILURE() << "no answer; log:\n" << mProcess.output();
            return LoginAnswer();
        }
        LoginAnswer a = LoginAnswer::parse(frames[0]);
        EXPECT_TRUE(a.valid) << "frame of " << frames[0].size() << " bytes";
        return a;
    }

    // Destroyed in reverse order: the link first, then the process, then the folder that the
    // process was started on.
    GatehostFolder mFolder;
    GatehostProcess mProcess;
    LinkClient mLink;
};

TEST_F(GatehostLink, LoginIsAnsweredOnceWithItsIndex) {
    startLocal();
    const std::string code = GatehostFolder::hmCode("player1");
    ASSERT_TRUE(mLink.sendLogin(77, AT_HM, code));
    LoginAnswer a = answerOne();
    EXPECT_EQ(a.index, 77);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.channel, AT_HM);
    EXPECT_EQ(a.account(), "hm_player1");
    EXPECT_EQ(a.extraLength, 0);
    // Waits the full kSilenceMs when all is well, since silence can only be shown by letting time
    // pass.
    EXPECT_TRUE(mLink.receive(1, kSilenceMs).empty()) << "answered twice";

    ASSERT_TRUE(mLink.sendLogin(78, AT_HM, "player1:" + std::string(32, '0')));
    LoginAnswer refused = answerOne();
    EXPECT_EQ(refused.index, 78);
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.channel, AT_HM);
    // Compares the whole field, not just the text before the first zero byte, so leftovers behind
    // an empty name would be noticed.
    EXPECT_EQ(refused.username, std::string(kAuthUsernameSize, '\0'));
    // Waits for the refusal to be logged, so that the search for the identify code covers the
    // lines of both logins.
    ASSERT_TRUE(mProcess.waitForOutput("is invalid.", kAnswerMs));
    const std::string log = mProcess.output();
    EXPECT_NE(log.find("Account hm_player1 login."), std::string::npos) << log;
    EXPECT_EQ(log.find(code), std::string::npos) << "an identify code reached the log";
}

// The wire layout checked against literal offsets, independent of the record structures.
TEST_F(GatehostLink, RecordsSitAtTheirWireOffsets) {
    startLocal();
    const std::string code = GatehostFolder::hmCode("wire");
    // The login header takes 1 + 4 + 1 + 4 = 10 bytes: record id, index, channel and code length,
    // with the code straight after it.
    const std::string login = Bytes()
                                  .u8(1)
                                  .i32(0x11223344)
                                  .u8(AT_HM)
                                  .i32(static_cast<Engine::Int32>(code.size()))
                                  .text(code);
    ASSERT_TRUE(mLink.sendRaw(login));
    std::vector<std::string> frames = mLink.receive(1, kAnswerMs);
    ASSERT_EQ(frames.size(), 1u) << mProcess.output();
    const std::string& answer = frames[0];
    // 1 + 4 + 1 + 4 + 64 + 4 = 78: record id, index, result, channel, account field and extra
    // length, with no padding between them.
    ASSERT_EQ(answer.size(), 78u);
    EXPECT_EQ(answer[0], '\x01');
    EXPECT_EQ(Bytes::readI32(answer, 1), 0x11223344);
    EXPECT_EQ(answer[5], '\x01');
    // The channel is one byte in the request but four bytes in the answer.
    EXPECT_EQ(Bytes::readI32(answer, 6), static_cast<Engine::Int32>(AT_HM));
    EXPECT_EQ(answer.substr(10, 64), "hm_wire" + std::string(64 - 7, '\0'));
    EXPECT_EQ(Bytes::readI32(answer, 74), 0);

    // 1 + 4 + 64 = 69 bytes. The negative index must come back unchanged, because the program only
    // echoes it.
    const std::string logout = Bytes().u8(2).i32(-2).text(std::string(64, 'q'));
    ASSERT_TRUE(mLink.sendRaw(logout));
    frames = mLink.receive(1, kAnswerMs);
    ASSERT_EQ(frames.size(), 1u);
    // 1 + 4 + 1 = 6: record id, index and result.
    ASSERT_EQ(frames[0].size(), 6u);
    EXPECT_EQ(frames[0][0], '\x02');
    EXPECT_EQ(Bytes::readI32(frames[0], 1), -2);
    EXPECT_EQ(frames[0][5], '\x01');
}

TEST_F(GatehostLink, MalformedFramesGetNoAnswerAndTheLinkStaysOpen) {
    startLocal();
    const std::string code = GatehostFolder::hmCode("p");
    ASSERT_TRUE(mLink.sendLogin(1, AT_HM, code, +1));
    ASSERT_TRUE(mLink.sendLogin(2, AT_HM, code, -1));
    ASSERT_TRUE(mLink.sendRaw(std::string("\x01\x02\x03", 3)));             // shorter than a header
    ASSERT_TRUE(mLink.sendRaw(std::string(20, '\x07')));                    // unknown record id
    // The length is passed explicitly because the literal holds zero bytes, at which a plain C
    // string would end after two characters.
    std::string badLength("\x01\x03\x00\x00\x00\x08\xFF\xFF\xFF\xFF", 10);  // length -1
    ASSERT_TRUE(mLink.sendRaw(badLength));
    ASSERT_TRUE(mLink.sendRaw(std::string(68, '\x02')));  // logout one byte short
    ASSERT_TRUE(mLink.sendLogin(3, AT_HM, code));
    // Asks for two frames although one is expected, so the wait runs its full time and a late
    // answer to a malformed frame would be caught.
    std::vector<std::string> frames = mLink.receive(2, 1500);
    ASSERT_EQ(frames.size(), 1u) << mProcess.output();
    EXPECT_EQ(LoginAnswer::parse(frames[0]).index, 3);
    EXPECT_TRUE(mLink.isOpen());
}

TEST_F(GatehostLink, ChannelNotStartedIsRefusedAtOnceWithTheRequestedValue) {
    startLocal();
    // One channel that exists but is not configured, and one value that names none. The negative
    // one also shows that the sign survives from the one-byte request field to the four-byte
    // answer field.
    for (int channel : {static_cast<int>(AT_HuaWei), -5}) {
        SCOPED_TRACE(channel);
        ASSERT_TRUE(mLink.sendLogin(500 + channel, channel, "whatever"));
        LoginAnswer a = answerOne();
        EXPECT_EQ(a.index, 500 + channel);
        EXPECT_EQ(a.result, 0);
        EXPECT_EQ(a.channel, channel);
        EXPECT_EQ(a.account(), "");
    }
}

TEST_F(GatehostLink, LogoutIsAcknowledged) {
    startLocal();
    // A name of 64 characters fills the field without a terminator, so the log line must end at
    // the field's edge and not run past it.
    ASSERT_TRUE(mLink.sendLogout(42, std::string(64, 'z')));
    std::vector<std::string> frames = mLink.receive(1, kAnswerMs);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), sizeof(AS2CLogout));
    AS2CLogout ack;
    std::memcpy(&ack, frames[0].data(), sizeof(ack));
    const int protocol = ack.mProtocol;
    const int index = ack.mIndex;
    const int result = ack.mResult;
    EXPECT_EQ(protocol, AS2C_Logout);
    EXPECT_EQ(index, 42);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(mProcess.waitForOutput("Account " + std::string(64, 'z') + " logout.", kAnswerMs));
}

// Cutting could make different accounts equal: 61 and 62 times "a" would end up as the same name,
// so the login is refused instead.
TEST_F(GatehostLink, AccountThatDoesNotFitItsFieldIsRefusedNotCut) {
    startLocal();
    // "gi_" and 60 characters make 63 bytes: whole. One more would have to be cut.
    ASSERT_TRUE(mLink.sendLogin(1, AT_GI, std::string(60, 'a')));
    LoginAnswer whole = answerOne();
    EXPECT_EQ(whole.result, 1);
    EXPECT_EQ(whole.account(), "gi_" + std::string(60, 'a'));
    // Three bytes of prefix and 61 characters make 64, which would leave no room for a closing
    // zero byte in the 64-byte field.
    ASSERT_TRUE(mLink.sendLogin(2, AT_GI, std::string(61, 'a')));
    LoginAnswer tooLong = answerOne();
    EXPECT_EQ(tooLong.index, 2);
    EXPECT_EQ(tooLong.result, 0);
    EXPECT_EQ(tooLong.account(), "");
    // A code with a zero byte is verified up to that byte.
    ASSERT_TRUE(mLink.sendLogin(3, AT_GI, std::string("ab\0cd", 5)));
    EXPECT_EQ(answerOne().account(), "gi_ab");
}

TEST_F(GatehostLink, PeerOutsideTheAllowedAddressesIsClosed) {
    // The link comes from loopback, which is not on this list. Connecting still succeeds, because
    // the system completes the connection before the program can look at the address.
    startLocal("AllowedPeers = 10.9.8.7");
    ASSERT_TRUE(mLink.sendLogin(1, AT_HM, GatehostFolder::hmCode("p")));
    EXPECT_TRUE(mLink.receive(1, 1500).empty());
    // Checked after the receive, whose waiting time lets the close reach this side.
    EXPECT_FALSE(mLink.isOpen());
    EXPECT_TRUE(mProcess.waitForOutput("not an allowed peer", kAnswerMs));
}

TEST_F(GatehostLink, TokenStoreLoginThroughTheProgram) {
    const char* host = std::getenv("GS_REDIS_HOST");
    const char* port = std::getenv("GS_REDIS_PORT");
    if (!host || !port) GTEST_SKIP() << "GS_REDIS_HOST/GS_REDIS_PORT not set: no Redis";
    // The process id keeps test runs that share one store from using each other's token.
    const std::string token = "gs-link-test-" + std::to_string(getpid());
    const std::string set = std::string("redis-cli -h ") + host + " -p " + port + " SET " + token +
                            " tokenuser >/dev/null";
    ASSERT_EQ(std::system(set.c_str()), 0);
    start("AuthHandlerName = AT_Internal",
          std::string("VerifyUrl_AT_Internal = ") + host + ":" + port);
    ASSERT_TRUE(mLink.sendLogin(9, AT_Internal, token));
    LoginAnswer a = answerOne();
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.account(), "tokenuser");
    // The first login used the token up, so the same token must now be refused.
    ASSERT_TRUE(mLink.sendLogin(10, AT_Internal, token));
    LoginAnswer again = answerOne();
    EXPECT_EQ(again.index, 10);
    EXPECT_EQ(again.result, 0);
}

}  // namespace
