/*
 * Tests the login link from the world server to the account server, partly against a real Gatehost
 * process and partly against a scripted server inside the test. A test queues requests with
 * requestAuth, then runs update in a bounded loop until the answers it expects have been taken out
 * with hasResponse. The real process shows verification and queueing across a restart; the fake
 * one sends exact bytes, so that frame lengths, field limits and reconnect attempts can be
 * checked. The fake server's connection number is kept in the shared gPeer, which waitPeer must
 * have seen before a test sends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Gatehost/ProtocolData.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "Projects/Public/AuthTypes.h"
#include "Projects/Worldhost/Links/AuthClient.h"
#include "support/FreePort.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kStartMs = 15000;
constexpr int kWaitMs = 5000;
constexpr int kPollMs = 5;
constexpr Engine::Int32 kBufferSize = 2097152;

// Frames until `done` holds (bounded).
template <typename Done>
bool updateUntil(AuthClient& link, Done done, int timeoutMs = kWaitMs) {
    // The limit counts sleeps, not clock time: 5000 ms gives 1000 rounds of 5 ms, and time spent
    // in update comes on top. update runs before the check, so done sees the state after that
    // frame.
    for (int waited = 0; waited < timeoutMs; waited += kPollMs) {
        link.update();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return false;
}

// Drains the link: hasResponse fills response and reports whether there was one, and the same
// object is reused and copied into the list each time.
std::vector<AuthClient::Response> takeResponses(AuthClient& link) {
    std::vector<AuthClient::Response> responses;
    AuthClient::Response response;
    while (link.hasResponse(response)) responses.push_back(response);
    return responses;
}

// Gatehost itself, on a free port, verifying AT_HM codes locally with one worker per
// channel, so that its answers keep the order of the requests.
class RealGatehost {
public:
    // The port is written into the config once, so a stop followed by a start comes back on the
    // same port, which the restart test relies on.
    RealGatehost() : mPort(pickFreePort()) {
        mDir.write("gh.config", "[Main]\nServicePort = " + std::to_string(mPort) +
                                    "\nAuthWorkerNum = 1\nOptions = " + mDir.path() +
                                    "/gh.json\nAuthHandlerName = AT_HM\nAllowUnverified = 1\n"
                                    "[VerifyUrl]\nVerifyUrl_AT_HM = local\n");
        // The same key that code() mixes into its digest; if the two differed, the local check
        // would refuse the codes.
        mDir.write("gh.json", "{ \"HM_AppKey\": \"hmkey\" }");
    }
    bool start() {
        if (!mProcess.start(mDir.path())) return false;
        // Waits for the startup line, so that a caller may connect as soon as start returns true.
        return mProcess.waitForOutput("Startup ok.", kStartMs);
    }
    void stop() { mProcess.stop(); }
    // A code the local AT_HM check accepts for userid.
    static std::string code(const std::string& userid) {
        return userid + ":" + Engine::StringUtils::calMD5(userid + "|hmkey");
    }

    const int mPort;
    GatehostProcess mProcess;

private:
    ScratchDir mDir;
};

TEST(AuthClientGatehost, AnswersComeBackLowerCasedAndRefusalsEmpty) {
    RealGatehost gatehost;
    ASSERT_TRUE(gatehost.start()) << gatehost.mProcess.output();
    AuthClient link;
    ASSERT_TRUE(link.startup("127.0.0.1", gatehost.mPort));
    EXPECT_FALSE(link.startup("127.0.0.1", gatehost.mPort)) << "already connected";

    link.requestAuth(41, AT_HM, RealGatehost::code("PlayerOne_X").c_str());
    link.requestAuth(42, AT_HM, ("PlayerOne_X:" + std::string(32, '0')).c_str());
    std::vector<AuthClient::Response> responses;
    ASSERT_TRUE(updateUntil(link, [&] {
        // Appended rather than assigned, because the two answers can arrive in different frames.
        for (const AuthClient::Response& r : takeResponses(link)) responses.push_back(r);
        return responses.size() == 2;
    })) << gatehost.mProcess.output();
    EXPECT_EQ(0u, link.getRequestCount());
    EXPECT_EQ(41, responses[0].mClientID);
    EXPECT_EQ(AT_HM, responses[0].mChannel);
    EXPECT_STREQ("hm_playerone_x", responses[0].mAccount);
    EXPECT_EQ(42, responses[1].mClientID);
    EXPECT_STREQ("", responses[1].mAccount) << "a refusal is an empty account";
    link.shutdown();
}

TEST(AuthClientGatehost, RequestsQueuedWhileGatehostRestartsGoOutInOrder) {
    RealGatehost gatehost;
    ASSERT_TRUE(gatehost.start()) << gatehost.mProcess.output();
    AuthClient link;
    link.setReconnectPause(50);
    ASSERT_TRUE(link.startup("127.0.0.1", gatehost.mPort));
    gatehost.stop();
    // The frames notice the loss; the requests wait.
    ASSERT_TRUE(updateUntil(link, [&] { return !link.isConnected(); }));
    // Queued only once the loss is known, since a request handed to a dead connection would go
    // with it. update runs after each one, so a queue that dropped or reordered requests while
    // offline would show below.
    for (int id = 1; id <= 3; ++id) {
        link.requestAuth(id, AT_HM, RealGatehost::code("u" + std::to_string(id)).c_str());
        link.update();
    }
    ASSERT_TRUE(gatehost.start()) << gatehost.mProcess.output();
    std::vector<AuthClient::Response> responses;
    // The limit is kStartMs here, as the answers also have to wait for the reconnect.
    ASSERT_TRUE(updateUntil(
        link,
        [&] {
            for (const AuthClient::Response& r : takeResponses(link)) responses.push_back(r);
            return responses.size() == 3;
        },
        kStartMs))
        << gatehost.mProcess.output();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i + 1, responses[static_cast<size_t>(i)].mClientID);
        EXPECT_EQ("hm_u" + std::to_string(i + 1), responses[static_cast<size_t>(i)].mAccount);
    }
    link.shutdown();
}

// Number of the connected peer, -1 while there is none. It is at namespace scope because the
// callback is a plain function, and atomic because the polling test and the server's callback may
// run on different threads.
std::atomic<Engine::Int32> gPeer{-1};

void onFakeEvent(void*, Engine::Int32 connectionID, Engine::Int32 event) {
    if (event == Engine::Net::SE_Connected) gPeer = connectionID;
}

// A Gatehost stand-in that writes answers byte by byte, for frames the real one never sends.
class FakeGatehost {
public:
    FakeGatehost() : mServer(4, kBufferSize, kBufferSize, kBufferSize, false, true) {
        // Reset before the service starts, so that waitPeer does not take the connection of an
        // earlier test for its own.
        gPeer = -1;
        mServer.setCallback(nullptr, onFakeEvent);
        mStarted = mServer.startService(0);
    }
    Engine::UInt16 port() const { return mServer.getListenPort(); }
    bool waitPeer() {
        for (int waited = 0; gPeer < 0 && waited < kWaitMs; waited += kPollMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        return gPeer >= 0;
    }
    // An answer of 78 + extraBytes bytes announcing extraLength extra bytes.
    bool answer(Engine::Int32 index, const char* account, Engine::Int32 extraLength,
                size_t extraBytes) {
        AS2CLogin header;
        std::memset(&header, 0, sizeof(header));
        header.mProtocol = AS2C_Login;
        header.mIndex = index;
        header.mResult = 1;
        header.mChannel = 5;
        // Copies at most one byte less than the field holds; with the memset above the last byte
        // stays zero, so the name is terminated.
        std::strncpy(header.mUsername, account, sizeof(header.mUsername) - 1);
        // The announced length is independent of the bytes appended below: answer(1, "One", 600,
        // 599) announces 678 bytes in all and sends 677.
        header.mExtraDataLength = extraLength;
        std::string frame(reinterpret_cast<const char*>(&header), sizeof(header));
        for (size_t i = 0; i < extraBytes; ++i) frame += static_cast<char>('a' + i % 26);
        return sendRaw(frame);
    }
    bool sendRaw(const std::string& frame) {
        return mServer.sendDataDirect(gPeer, frame.data(),
                                      static_cast<Engine::Int32>(frame.size())) == 0;
    }
    // Polls for one message and copies it out; the string is empty when none came within about
    // kWaitMs.
    std::string receive() {
        for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
            Engine::Int32 length = 0;
            const char* data = mServer.recvData(gPeer, length);
            if (data != nullptr && length > 0)
                return std::string(data, static_cast<size_t>(length));
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return std::string();
    }

    Engine::Net::Server mServer;
    bool mStarted = false;
};

TEST(AuthClientFrames, RequestIsATenByteHeaderAndTheCode) {
    FakeGatehost gatehost;
    ASSERT_TRUE(gatehost.mStarted);
    AuthClient link;
    ASSERT_TRUE(link.startup("127.0.0.1", gatehost.port()));
    ASSERT_TRUE(gatehost.waitPeer());
    link.requestAuth(0x01020304, AT_HM, "abc");
    link.update();
    // Id byte 1, then 0x01020304 with its low byte first, channel 8, and length 3 as four bytes:
    // 10 bytes, plus 3 of code. The literal is split because a, b and c are hex digits and would
    // otherwise join the last \x00 escape, and the 13 is given because the bytes contain NULs.
    const std::string expected(
        "\x01\x04\x03\x02\x01\x08\x03\x00\x00\x00"
        "abc",
        13);
    static_assert(AT_HM == 8, "the expected bytes name channel 8");
    EXPECT_EQ(expected, gatehost.receive());
    link.shutdown();
}

TEST(AuthClientFrames, AnswerLengthMustMatchItsExtraDataExactly) {
    FakeGatehost gatehost;
    ASSERT_TRUE(gatehost.mStarted);
    AuthClient link;
    ASSERT_TRUE(link.startup("127.0.0.1", gatehost.port()));
    ASSERT_TRUE(gatehost.waitPeer());

    testing::internal::CaptureStdout();
    ASSERT_TRUE(gatehost.answer(1, "One", 600, 599));  // one byte short: dropped
    ASSERT_TRUE(gatehost.answer(2, "Two", -10, 0));    // negative: dropped
    ASSERT_TRUE(gatehost.sendRaw(std::string("\x02\x07\x00\x00\x00\x01", 6)));  // logout: ignored
    ASSERT_TRUE(gatehost.answer(3, "Three", 600, 600));  // whole: taken, extra cut to 511
    ASSERT_TRUE(gatehost.answer(4, "Four", 5, 5));
    std::vector<AuthClient::Response> responses;
    // The bad frames go out first, so by the time both good answers are in, the link has already
    // passed over them.
    const bool done = updateUntil(link, [&] {
        for (const AuthClient::Response& r : takeResponses(link)) responses.push_back(r);
        return responses.size() >= 2;
    });
    // Taken before the ASSERT on done, so that a timeout does not leave stdout captured.
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(done);
    ASSERT_EQ(2u, responses.size());
    EXPECT_EQ(3, responses[0].mClientID);
    EXPECT_EQ(5, responses[0].mChannel);
    EXPECT_STREQ("three", responses[0].mAccount);
    EXPECT_EQ(511u, std::strlen(responses[0].mExtraLoginData));
    EXPECT_EQ(0, std::memcmp(responses[0].mExtraLoginData, "abcdefghij", 10));
    EXPECT_EQ(4, responses[1].mClientID);
    EXPECT_STREQ("abcde", responses[1].mExtraLoginData);
    size_t sizeErrors = 0;
    for (size_t at = output.find("Login protocol from account server size error.");
         at != std::string::npos;
         at = output.find("Login protocol from account server size error.", at + 1)) {
        ++sizeErrors;
    }
    // One line each for answers 1 and 2; the logout frame adds none.
    EXPECT_EQ(2u, sizeErrors) << output;
    link.shutdown();
}

TEST(AuthClientFrames, LowerCasingStaysWithinTheAccountField) {
    FakeGatehost gatehost;
    ASSERT_TRUE(gatehost.mStarted);
    AuthClient link;
    ASSERT_TRUE(link.startup("127.0.0.1", gatehost.port()));
    ASSERT_TRUE(gatehost.waitPeer());
    // A 64-byte account without a NUL, then extra data in capitals right after it.
    AS2CLogin header;
    // Filling with 'Q' instead of zero leaves mUsername without a terminator and makes mResult
    // nonzero.
    std::memset(&header, 'Q', sizeof(header));
    header.mProtocol = AS2C_Login;
    header.mIndex = 9;
    header.mUsername[0] = static_cast<char>(0xC3);  // a byte above 127 stays
    header.mExtraDataLength = 3;
    ASSERT_TRUE(gatehost.sendRaw(
        std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + "XYZ"));
    std::vector<AuthClient::Response> responses;
    ASSERT_TRUE(updateUntil(link, [&] {
        responses = takeResponses(link);
        return !responses.empty();
    }));
    // 63 characters: the C3 byte and 62 lowered letters; the 64th byte gives way to the
    // terminator. XYZ staying in capitals shows that lowering stopped at the end of the field.
    EXPECT_EQ("\xC3" + std::string(62, 'q'), responses[0].mAccount);
    EXPECT_STREQ("XYZ", responses[0].mExtraLoginData);
    link.shutdown();
}

TEST(AuthClientReconnect, FailedAttemptsPauseAndShutdownEndsTheReconnect) {
    std::unique_ptr<FakeGatehost> gatehost(new FakeGatehost);
    ASSERT_TRUE(gatehost->mStarted);
    const Engine::UInt16 port = gatehost->port();
    AuthClient link;
    link.setReconnectPause(200);
    ASSERT_TRUE(link.startup("127.0.0.1", port));
    ASSERT_TRUE(gatehost->waitPeer());
    // The capture begins after the first connect, so the check further down can demand that no
    // connected line appears at all.
    testing::internal::CaptureStdout();
    gatehost.reset();  // nobody listens on the port any more
    // Room for the link to see the close first, even on a loaded machine: a request handed
    // to a connection that is already gone on the far side is lost with it.
    for (int i = 0; i < 10; ++i) {
        link.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    link.requestAuth(1, AT_HM, "code");
    for (int i = 0; i < 20; ++i) {
        link.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto before = std::chrono::steady_clock::now();
    link.shutdown();
    const auto took = std::chrono::steady_clock::now() - before;
    // Longer than the 200 ms pause, so an attempt made after shutdown would land in the captured
    // output.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string output = testing::internal::GetCapturedStdout();
    size_t attempts = 0;
    for (size_t at = output.find("Reconnecting to account server..."); at != std::string::npos;
         at = output.find("Reconnecting to account server...", at + 1)) {
        ++attempts;
    }
    // About two and a half seconds of attempts 200 ms apart: a handful, never a flood.
    EXPECT_GE(attempts, 2u) << output;
    EXPECT_LE(attempts, 14u) << output;
    EXPECT_LT(took, std::chrono::milliseconds(2500)) << "shutdown waits one attempt at most";
    EXPECT_EQ(std::string::npos, output.find("Connected to account server.")) << output;
    EXPECT_EQ(1u, link.getRequestCount()) << "the request stays queued";
}

}  // namespace
