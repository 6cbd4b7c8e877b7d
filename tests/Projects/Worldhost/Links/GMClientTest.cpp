/*
 * Runs GMClient over loopback connections and checks its login, command answers, heartbeats,
 * reconnecting and shutdown. Usually a ScriptedPeer plays the tool server: its callback answers
 * logins on the peer's own thread, while the test thread pushes further frames with send() and
 * reads what the client wrote through received(). The client's login is the first frame recorded,
 * so in the fixture's tests the first answer sits at index 1 and is awaited with a count of 2.
 * Reconnect and login failures are also judged by the client's printed lines, taken through
 * gtest's stdout capture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "Projects/GMClient/GMClient.h"
#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/GMClient/GMProtocolData.h"
#include "Projects/Worldhost/Links/support/ScriptedPeer.h"
#include "support/FreePort.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kStartMs = 15000;
// How long a test keeps listening for an answer that must not come. It is slept in full on every
// run, unlike the waits that end as soon as a frame arrives.
constexpr int kSilenceMs = 300;

std::string loginAnswer(Engine::Int32 result) {
    return recordBytes(GMS2CLogin{GMS2C_Login, result});
}

// A command frame; extra bytes are added after the body without changing its length field.
std::string command(const std::string& serial, Engine::Int32 action, const std::string& body,
                    size_t extra = 0) {
    // The zeroing also terminates the serial: the copy below brings no zero byte of its own.
    GMS2CCommand header;
    std::memset(&header, 0, sizeof(header));
    header.mProtocol = GMS2C_Command;
    // A serial longer than the field is cut to fill it completely, which leaves no terminator in
    // the frame.
    std::memcpy(header.mSerialID, serial.data(), std::min(serial.size(), sizeof(header.mSerialID)));
    header.mAction = action;
    // Counts the body alone, so a body of 10 with extra = 1 announces 10 bytes but carries 11.
    header.mJsonDataLength = static_cast<Engine::Int32>(body.size());
    return recordBytes(header) + body + std::string(extra, ' ');
}

// A GM tool stand-in that accepts the login, then serves the test's frames.
class GMClientLink : public ::testing::Test {
protected:
    GMClientLink()
        : mPeer([](const std::string& frame, const ScriptedPeer::Reply& reply) {
              // Only logins get a reply. The client's command answers and heartbeat echoes are
              // recorded by the peer and left unanswered.
              if (frame.size() == sizeof(GMC2SLogin) && frame[0] == GMC2S_Login)
                  reply(loginAnswer(kGMLoginAccepted));
          }) {}
    // The peer must be listening before the client connects. Waiting for one frame pins the login
    // to index 0, on which the tests' indexes rely.
    void SetUp() override {
        ASSERT_TRUE(mPeer.started());
        ASSERT_TRUE(mLink.startup(5, "World-5", "127.0.0.1", mPeer.port()));
        ASSERT_TRUE(mPeer.waitReceived(1));
    }
    // Ends the link while the peer is still alive, since members are destroyed only after
    // TearDown.
    void TearDown() override { mLink.shutdown(); }

    ScriptedPeer mPeer;
    GMClient mLink;
};

TEST_F(GMClientLink, LoginNamesTheServer) {
    const std::string login = mPeer.received()[0];
    ASSERT_EQ(sizeof(GMC2SLogin), login.size());
    GMC2SLogin record;
    std::memcpy(&record, login.data(), sizeof(record));
    // The cast hands EXPECT_EQ a copy instead of a reference into the record.
    EXPECT_EQ(5, static_cast<Engine::Int32>(record.mServerID));
    EXPECT_STREQ("World-5", record.mServerName);
}

TEST_F(GMClientLink, CommandWithoutHandlerIsAnsweredOnceWithNoHandler) {
    // A body of 10 bytes makes a frame of 73 + 10 = 83 bytes; a frame one byte short or long
    // of that, or with a negative length, is dropped without an answer.
    struct Case {
        const char* mSerial;
        std::string mFrame;
    };
    const std::string body = "{\"a\":1234}";
    std::string negative = command("negative", GMA_ItemCheck, "");
    const Engine::Int32 minusOne = -1;
    // Overwrites the length field, the last 4 bytes of the 73-byte header: 73 - 4 = 69.
    std::memcpy(&negative[69], &minusOne, sizeof(minusOne));
    // 82 is one byte short of the whole frame and 72 one byte short of the bare header; the long
    // frame has 84 bytes but still announces a body of 10.
    const Case dropped[] = {
        {"short", command("short", GMA_ItemCheck, body).substr(0, 82)},
        {"long", command("long", GMA_ItemCheck, body, 1)},
        {"negative", negative},
        {"header only", command("header only", GMA_ItemCheck, body).substr(0, 72)},
    };
    for (const Case& c : dropped) ASSERT_TRUE(mPeer.send(c.mFrame)) << c.mSerial;
    const std::string exact = command("serial-2", GMA_ItemCheck, body);
    ASSERT_EQ(83u, exact.size());
    // Sent last on the same connection, so its answer arriving as the second frame shows that the
    // ones before it were passed over and did not break the link.
    ASSERT_TRUE(mPeer.send(exact));
    ASSERT_TRUE(mPeer.waitReceived(2));
    // waitReceived returns as soon as two frames are in, so a stray third one needs extra time to
    // show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSilenceMs));
    ASSERT_EQ(2u, mPeer.received().size()) << "a dropped frame got an answer";
    const std::string answer = mPeer.received()[1];
    ASSERT_EQ(sizeof(GMC2SCommand) + 2, answer.size());
    GMC2SCommand record;
    std::memcpy(&record, answer.data(), sizeof(record));
    EXPECT_EQ(GMC2S_Command, record.mProtocol);
    EXPECT_STREQ("serial-2", record.mSerialID);
    EXPECT_EQ(GMR_NoHandler, record.mResult);
    EXPECT_EQ(2, static_cast<Engine::Int32>(record.mJsonDataLength));
    EXPECT_EQ("{}", answer.substr(sizeof(record)));
    EXPECT_EQ(nullptr, mLink.getRequest("serial-2")) << "answered requests are forgotten";
}

TEST_F(GMClientLink, HeartbeatOfOneByteIsEchoedLongerOnesIgnored) {
    // The explicit length keeps the zero byte, which a plain C string would end at. The longer
    // frame goes first: had it been echoed, the count or the content of frame 1 would be wrong.
    ASSERT_TRUE(mPeer.send(std::string("\x03\x00", 2)));
    ASSERT_TRUE(mPeer.send(std::string("\x03", 1)));
    ASSERT_TRUE(mPeer.waitReceived(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(kSilenceMs));
    ASSERT_EQ(2u, mPeer.received().size());
    EXPECT_EQ(std::string("\x03", 1), mPeer.received()[1]);
}

// A handler that answers with the request body it was given.
class EchoHandler : public GMClientHandler {
public:
    bool handle(GMRequest* request, GMClient* client) override {
        return request != nullptr && client->sendResponse(request->mSerialID.c_str(), GMR_Ok,
                                                          request->mRequestData.c_str());
    }
};
class EchoCreator : public GMClientHandlerCreator {
public:
    // The creator keeps no pointer to the handler, so releasing it is up to the caller.
    GMClientHandler* create() override { return new EchoHandler; }
};

TEST_F(GMClientLink, RegisteredHandlerAnswersThroughTheLink) {
    EchoCreator creator;
    GMClientHandlerFactory::getInstance().registerCreator(GMA_ServerInfo, &creator);
    ASSERT_TRUE(mPeer.send(command(std::string(70, 's'), GMA_ServerInfo, "{\"x\":1}")));
    // The result is kept and asserted only after unregistering. A failed ASSERT leaves the test at
    // once, and the factory, shared by the whole process, would still refer to this local creator.
    const bool answered = mPeer.waitReceived(2);
    GMClientHandlerFactory::getInstance().unregisterCreator(GMA_ServerInfo);
    ASSERT_TRUE(answered);
    const std::string answer = mPeer.received()[1];
    GMC2SCommand record;
    ASSERT_GE(answer.size(), sizeof(record));
    std::memcpy(&record, answer.data(), sizeof(record));
    // The 70 characters fill all 64 bytes of the request's serial field without a terminator. The
    // answer holds 63 and a zero byte, so it can be read as a C string.
    EXPECT_EQ(std::string(63, 's'), record.mSerialID) << "cut to 63 bytes";
    EXPECT_EQ(GMR_Ok, record.mResult);
    EXPECT_EQ("{\"x\":1}", answer.substr(sizeof(record)));
}

TEST(GMClientReconnect, LostLinkIsRebuiltAndLoggedInAgainUntilAccepted) {
    std::unique_ptr<ScriptedPeer> first(
        new ScriptedPeer([](const std::string& frame, const ScriptedPeer::Reply& reply) {
            if (frame[0] == GMC2S_Login) reply(loginAnswer(kGMLoginAccepted));
        }));
    ASSERT_TRUE(first->started());
    // Saved because the second peer must listen on the same port after the first is gone.
    const Engine::UInt16 port = first->port();
    GMClient link;
    link.setReconnectPause(50);
    link.setLoginWait(2000);
    ASSERT_TRUE(link.startup(5, "W", "127.0.0.1", port));
    first.reset();  // the tool server goes away

    // The new tool server refuses the first login and accepts the next.
    std::atomic<int> logins{0};
    // Captures logins by reference, so the counter is declared first and outlives the peer's
    // thread. It is atomic because that thread writes it while the test thread reads it.
    ScriptedPeer second(
        [&logins](const std::string& frame, const ScriptedPeer::Reply& reply) {
            if (frame[0] != GMC2S_Login) return;
            // The first login makes the counter 1 and is refused; the second makes it 2 and is
            // accepted.
            reply(loginAnswer(++logins == 1 ? kGMLoginRefused : kGMLoginAccepted));
        },
        port);
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.waitReceived(2, kStartMs));
    // The rebuilt link serves again.
    bool echoed = false;
    // The peer records a login before it answers it, so the client may not be logged in yet when
    // the wait above ends. Heartbeats are therefore repeated for up to 100 * 50 ms = 5 s until one
    // comes back.
    for (int tries = 0; tries < 100 && !echoed; ++tries) {
        ASSERT_TRUE(second.send(std::string("\x03", 1)));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const std::string& frame : second.received()) echoed = echoed || frame == "\x03";
    }
    EXPECT_TRUE(echoed);
    // Still two after the echoes: once accepted, the client does not log in again.
    EXPECT_EQ(2, logins.load());
    const auto before = std::chrono::steady_clock::now();
    link.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

TEST(GMClientReconnect, ShutdownEndsAReconnectThatFindsNobody) {
    std::unique_ptr<ScriptedPeer> peer(
        new ScriptedPeer([](const std::string& frame, const ScriptedPeer::Reply& reply) {
            if (frame[0] == GMC2S_Login) reply(loginAnswer(kGMLoginAccepted));
        }));
    ASSERT_TRUE(peer->started());
    GMClient link;
    link.setReconnectPause(100);
    ASSERT_TRUE(link.startup(5, "W", "127.0.0.1", peer->port()));
    // Starts before the peer goes away, so that the first reconnect line is captured too.
    testing::internal::CaptureStdout();
    peer.reset();
    // Long enough for two attempts 100 ms apart even on a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto before = std::chrono::steady_clock::now();
    link.shutdown();
    const auto took = std::chrono::steady_clock::now() - before;
    const std::string output = testing::internal::GetCapturedStdout();
    size_t attempts = 0;
    for (size_t at = output.find("Reconnecting to GM server..."); at != std::string::npos;
         at = output.find("Reconnecting to GM server...", at + 1)) {
        ++attempts;
    }
    EXPECT_GE(attempts, 2u) << output;
    // A pause of 100 ms fits about 15 times into 1500 ms, so more than 20 attempts would mean the
    // pause is not kept.
    EXPECT_LE(attempts, 20u) << output;
    EXPECT_LT(took, std::chrono::milliseconds(2500));
}

// The link is never started: requests are stored and looked up by serial without a connection.
TEST(GMClientRequests, SameSerialReplacesTheEarlierRequest) {
    GMClient link;
    link.addRequest("s1", GMA_Kick, "{\"a\":1}");
    link.addRequest("s1", GMA_Ban, "{\"b\":2}");
    ASSERT_NE(nullptr, link.getRequest("s1"));
    EXPECT_EQ(GMA_Ban, link.getRequest("s1")->mAction);
    EXPECT_EQ("{\"b\":2}", link.getRequest("s1")->mRequestData);
    EXPECT_EQ(GMR_Unknown, link.getRequest("s1")->mResult);
    // The response fails, yet the request is removed, as the next check shows.
    EXPECT_FALSE(link.sendResponse("s1", GMR_Ok, "{}")) << "no link to send on";
    EXPECT_EQ(nullptr, link.getRequest("s1"));
}

TEST(GMClientLogin, AnswersOtherThanAcceptedFailTheStartup) {
    struct Case {
        const char* name;
        std::string answer;  // "" for a silent server
        const char* line;
    };
    const Case cases[] = {
        {"id repeat", loginAnswer(kGMLoginIdRepeat),
         "Login to GM server failed because of id repeat."},
        {"refused", loginAnswer(kGMLoginRefused), "Login to GM server failed..."},
        {"unknown result", loginAnswer(3), "Login to GM server failed."},
        {"silent server", "", "Login to GM server failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&c](const std::string& frame, const ScriptedPeer::Reply& reply) {
            // An empty answer sends nothing, so startup has to end through its own login wait of
            // 500 ms.
            if (frame[0] == GMC2S_Login && !c.answer.empty()) reply(c.answer);
        });
        ASSERT_TRUE(peer.started());
        GMClient link;
        link.setLoginWait(500);
        testing::internal::CaptureStdout();
        const auto before = std::chrono::steady_clock::now();
        const bool ok = link.startup(5, "W", "127.0.0.1", peer.port());
        const auto took = std::chrono::steady_clock::now() - before;
        // Capture ends before the checks, because gtest prints failures to stdout and they would
        // vanish into the captured text.
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string::npos, output.find(c.line)) << output;
        EXPECT_LT(took, std::chrono::seconds(3));
        link.shutdown();
    }
}

TEST(GMClientFake, AnswersTheFakeToolServersHeartbeats) {
    ScratchDir dir;
    ProgramProcess server("FakeGMServer");
    const int port = pickFreePort();
    ASSERT_TRUE(server.start(dir.path(), {std::to_string(port), "1"}));
    // The program starts in its own process, so connecting before it reports that it listens could
    // fail.
    ASSERT_TRUE(server.waitForOutput("listening on", kStartMs)) << server.output();
    GMClient link;
    ASSERT_TRUE(link.startup(3, "Local", "127.0.0.1", port));
    EXPECT_TRUE(server.waitForOutput("login of server 3 Local", kStartMs)) << server.output();
    EXPECT_TRUE(server.waitForOutput("heartbeat answered", kStartMs)) << server.output();
    link.shutdown();
}

}  // namespace
