/*
 * Talks to the debug console of a running world server over a real TCP connection: the first frame
 * has to carry the secret, and the frames after it carry Python scripts. One thread plays both
 * sides, so a test sends through mClient and then calls drainDebugClients() to let the console
 * handle what arrived. A test opens the console with open(), then uses connect() for a bare
 * connection or admit() for one past the secret. The folder, the interpreter and the server are
 * shared through the fixture, which takes them down in the order client, server, interpreter.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/ScopedLock.h"
#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/LocalPort.h"
#include "support/ScratchDir.h"
#include "support/ScriptFixture.h"

namespace {

const std::string kSecret = "open sesame";

// A request is a zero kind byte, the text and a closing zero byte, so request("print(2)") is 10
// bytes long. The first byte is built with std::string(1, '\0') because a literal "\0" would
// convert to an empty string.
std::string request(const std::string& text) { return std::string(1, '\0') + text + '\0'; }
// A reply is a zero byte, a status byte of 1 or 0 and the output with no closing zero.
// reply(false) is therefore two zero bytes.
std::string reply(bool ran, const std::string& output = "") {
    return std::string(1, '\0') + static_cast<char>(ran ? 1 : 0) + output;
}

// A running world server with the interpreter on the sample scripts and the console open,
// working in a scratch folder. Each test is a process of its own.
class DebugConsoleTest : public ::testing::Test {
protected:
    // The folder is changed before the server exists, so files named by a relative path, such as
    // PythonResult.txt, land in the scratch folder.
    void SetUp() override {
        ASSERT_NE(nullptr, getcwd(mOldCwd, sizeof(mOldCwd)));
        ASSERT_EQ(0, chdir(mDir.path().c_str()));
        mApp = std::make_unique<Worldhost>();
        mProbe = std::make_unique<WorldhostProbe>(*mApp);
        char program[] = "Worldhost";
        char* argv[] = {program, nullptr};
        {
            // The world mutex is held just while the interpreter starts. The block ends before any
            // test runs a console pass.
            Engine::ScopedLock lock(mProbe->worldMutex());
            mStarted = PythonEngine::startInterpreter(1, argv, mLogger, sampleScriptRoot().c_str());
        }
        ASSERT_TRUE(mStarted);
        mProbe->setRunning(true);
    }

    void TearDown() override {
        mClient.reset();
        mApp.reset();
        if (mStarted) {
            // The server's world mutex went away with mApp, so the fixture's own mutex is held
            // while the interpreter stops.
            Engine::ScopedLock lock(mWorldMutexAfterApp);
            PythonEngine::stopInterpreter(mLogger);
        }
        // Members are destroyed after TearDown, so the process has left the scratch folder by the
        // time mDir goes.
        if (chdir(mOldCwd) != 0) ADD_FAILURE() << "cannot go back";
    }

    void open(const std::string& secret = kSecret) {
        // A first argument of 0 would leave the console closed even with a secret. The port is not
        // chosen here, so clients ask mProbe->debugPort() for it.
        ASSERT_TRUE(mProbe->openDebugConsole(1, 0, 5, secret));
        ASSERT_TRUE(mProbe->hasDebugServer());
    }

    // Connects and waits until the console has registered the connection.
    void connect() {
        mClient = std::make_unique<ClientEnd>();
        // The count is taken before connecting. Taken afterwards, it could already include the new
        // connection, and the wait below would then run out.
        const size_t before = mProbe->debugClientCount();
        ASSERT_TRUE(mClient->connect(mProbe->debugPort()));
        // Registration happens on another thread, so the loop polls for it, for about one second
        // at most (500 x 2 ms).
        for (int i = 0; i < 500 && mProbe->debugClientCount() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(before + 1, mProbe->debugClientCount());
    }

    // Runs console passes until a reply arrives (bounded); "" when none came.
    std::string nextReply(int passes = 200) {
        for (int i = 0; i < passes; ++i) {
            // The console answers during a pass, so each round first drains and then waits briefly
            // for bytes. Waiting without draining would get nothing.
            mProbe->drainDebugClients();
            const std::string got = mClient->receive(10);
            if (!got.empty()) return got;
        }
        return std::string();
    }

    std::string exchange(const std::string& frame) {
        // EXPECT is used because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(mClient->send(frame));
        return nextReply();
    }

    // The right secret is answered with success and no output. From then on the same connection
    // takes scripts.
    void admit() {
        connect();
        ASSERT_EQ(reply(true), exchange(request(kSecret)));
    }

    ScratchDir mDir;
    char mOldCwd[4096] = {};
    Engine::ConsoleLogger mLogger{"Worldhost"};
    // Held by TearDown when the interpreter stops after the server is gone.
    Engine::Mutex mWorldMutexAfterApp;
    bool mStarted = false;
    std::unique_ptr<Worldhost> mApp;
    std::unique_ptr<WorldhostProbe> mProbe;
    std::unique_ptr<ClientEnd> mClient;
};

TEST_F(DebugConsoleTest, WrongSecretsAreRefusedLoggedAndClosed) {
    open();
    // Near misses on purpose: one letter in another case, a trailing blank, no text, the right
    // secret under kind byte 1, and a script in place of a secret.
    const std::string wrong[] = {request("open sesamE"), request("open sesame "), request(""),
                                 std::string(1, '\1') + kSecret + '\0', request("print(2)")};
    for (const std::string& frame : wrong) {
        SCOPED_TRACE(frame);
        connect();
        // Capturing starts after connect(), so the log checked below covers the refusal and the
        // closing.
        testing::internal::CaptureStdout();
        EXPECT_EQ(reply(false), exchange(frame));
        // Closed a moment after the answer.
        bool closed = false;
        // The close needs further passes after the reply, so the loop keeps draining while it
        // waits.
        for (int i = 0; i < 300 && !closed; ++i) {
            mProbe->drainDebugClients();
            closed = mClient->waitClosed(10);
        }
        EXPECT_TRUE(closed);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, log.find("refused: wrong secret")) << log;
        EXPECT_NE(std::string::npos, log.find("127.0.0.1:")) << log;
        // Two of the frames contain the full secret, the one with the trailing blank and the one
        // of kind 1, so an echo of the received text would be caught here.
        EXPECT_EQ(std::string::npos, log.find(kSecret)) << log;
    }
}

// A wrong secret that is itself a script, alone or with a second request in the same write:
// the answer is the refusal alone, nothing runs, the connection is closed and the refusal
// names the port the peer came from.
TEST_F(DebugConsoleTest, RefusedFrameRunsNothing) {
    open();
    // The script leaves a file in the working folder, which shows whether it ran even if no output
    // comes back.
    const std::string script = "open('forged.txt', 'w').write('ran')";
    struct Case {
        const char* mName;
        std::vector<std::string> mFrames;
    };
    const Case cases[] = {
        {"script as the secret", {request(script)}},
        {"script after a wrong secret", {request("not it"), request(script)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        connect();
        // The local port is looked up while the connection is open, to be matched against the log
        // line of the refusal. Exactly one may be found, so the connection of the previous case
        // must be gone.
        const std::vector<std::uint16_t> ports = localPortsConnectedTo(mProbe->debugPort());
        ASSERT_EQ(1u, ports.size());
        testing::internal::CaptureStdout();
        // Every frame is there before the console reads any.
        for (const std::string& frame : c.mFrames) ASSERT_TRUE(mClient->send(frame));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(reply(false), nextReply());
        bool closed = false;
        for (int i = 0; i < 300 && !closed; ++i) {
            mProbe->drainDebugClients();
            closed = mClient->waitClosed(10);
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(closed);
        EXPECT_EQ(0, mClient->mDropped);
        EXPECT_NE(0, access("forged.txt", F_OK));
        EXPECT_EQ(std::string::npos, log.find("Run debug script")) << log;
        EXPECT_NE(std::string::npos, log.find("127.0.0.1:" + std::to_string(ports[0]) +
                                              " refused: wrong secret"))
            << log;
    }

    // The same script behind the right secret does write the file.
    admit();
    EXPECT_EQ(reply(true), exchange(request(script)));
    EXPECT_EQ(0, access("forged.txt", F_OK));
}

TEST_F(DebugConsoleTest, AdmittedConnectionRunsScripts) {
    open();
    admit();
    struct Case {
        const char* mName;
        std::string mFrame;
        std::string mReply;  // "" when no reply is due
    };
    // Line ends come back as "\r\n", and an unfinished last line gets one too: "a\nb" returns as
    // "a\r\nb\r\n". Empty text is answered with status 0 but does not end the connection, since
    // the raising script below still runs on it.
    const Case cases[] = {
        {"prints", request("print(2)"), reply(true, "2\r\n")},
        {"no zero byte", std::string(1, '\0') + "print(3)", reply(true, "3\r\n")},
        {"last line without newline", request("import sys; sys.stdout.write('a\\nb')"),
         reply(true, "a\r\nb\r\n")},
        {"empty text", std::string(1, '\0'), reply(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(c.mReply, exchange(c.mFrame));
    }

    // A raising script still ran: its traceback is the output.
    const std::string traceback = exchange(request("raise ValueError('boom')"));
    ASSERT_GE(traceback.size(), 2u);
    EXPECT_EQ(reply(true), traceback.substr(0, 2));
    EXPECT_NE(std::string::npos, traceback.find("Traceback"));
    EXPECT_NE(std::string::npos, traceback.find("ValueError: boom\r\n"));

    // A frame of another kind is dropped without a reply.
    ASSERT_TRUE(mClient->send(std::string(1, '\1') + "print(9)"));
    for (int i = 0; i < 20; ++i) mProbe->drainDebugClients();
    EXPECT_EQ("", mClient->receive(50));

    // The captured output leaves no file behind.
    EXPECT_NE(0, access("PythonResult.txt", F_OK));
}

TEST_F(DebugConsoleTest, TwoRequestsOfOnePassAreAnsweredInOrder) {
    open();
    admit();
    ASSERT_TRUE(mClient->send(request("print(1)")));
    ASSERT_TRUE(mClient->send(request("print(2)")));
    // Both frames must have arrived before the single pass below. Otherwise the second would stay
    // unread and its reply would never come.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    mProbe->drainDebugClients();
    EXPECT_EQ(reply(true, "1\r\n"), mClient->receive(2000));
    EXPECT_EQ(reply(true, "2\r\n"), mClient->receive(2000));
}

TEST_F(DebugConsoleTest, OutputIsCutToOneFrameAndTheCutLogged) {
    open();
    admit();
    testing::internal::CaptureStdout();
    const std::string got = exchange(request("print('x' * 40000)"));
    const std::string log = testing::internal::GetCapturedStdout();
    // The limit counts output alone; the two leading reply bytes come on top of it, hence 2 +
    // limit below.
    const size_t limit = static_cast<size_t>(Engine::Net::Server::kMaxPackData) - 4;
    ASSERT_EQ(2 + limit, got.size());
    EXPECT_EQ(reply(true, std::string(limit, 'x')), got);
    // 40000 letters plus the "\r\n" of print make 40002 bytes. The cut removes the line end, so
    // the reply above holds nothing but letters.
    EXPECT_NE(std::string::npos, log.find("Debug output of 40002 bytes cut to")) << log;
    // The connection still works.
    EXPECT_EQ(reply(true, "5\r\n"), exchange(request("print(5)")));
}

TEST_F(DebugConsoleTest, ResultFileIsPrivateToTheOwner) {
    open();
    admit();
    // The script looks at the result file while its own output is being captured. Python prints
    // the mode in decimal: octal 600 is 6 x 64 = 384.
    EXPECT_EQ(reply(true, "384\r\n"),
              exchange(request("import os; print(os.stat('PythonResult.txt').st_mode & 0o777)")));
}

TEST_F(DebugConsoleTest, NoSecretNoListener) {
    testing::internal::CaptureStdout();
    // Leaving the console closed counts as success, so both calls return true and hasDebugServer()
    // tells the difference.
    EXPECT_TRUE(mProbe->openDebugConsole(1, 0, 5, ""));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(mProbe->hasDebugServer());
    EXPECT_NE(std::string::npos, log.find("Debug console stays closed")) << log;
    EXPECT_TRUE(mProbe->openDebugConsole(0, 0, 5, kSecret));
    EXPECT_FALSE(mProbe->hasDebugServer());
}

TEST_F(DebugConsoleTest, ListensOnLoopbackOnly) {
    open();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(mProbe->debugPort());
    inet_pton(AF_INET, "127.0.0.2", &peer.sin_addr);
    EXPECT_NE(0, ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer));
    ::close(fd);
}

TEST_F(DebugConsoleTest, ConnectionsAcceptedBeforeRunAreClosed) {
    // SetUp has already set the server running, so this is undone before the console opens.
    mProbe->setRunning(false);
    open();
    // connect() is of no use here: it waits for debugClientCount() to rise, while an early
    // connection is counted by earlyDebugClientCount().
    mClient = std::make_unique<ClientEnd>();
    ASSERT_TRUE(mClient->connect(mProbe->debugPort()));
    // The network thread reports the connection while the frames do not run yet.
    for (int i = 0; i < 500 && mProbe->earlyDebugClientCount() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(1u, mProbe->earlyDebugClientCount());
    mProbe->setRunning(true);
    bool closed = false;
    for (int i = 0; i < 100 && !closed; ++i) {
        mProbe->drainDebugClients();
        closed = mClient->waitClosed(20);
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(0u, mProbe->debugClientCount());
}

TEST_F(DebugConsoleTest, ConnectionsOlderThanTenMinutesAreClosed) {
    open();
    admit();
    const Engine::Int64 now = static_cast<Engine::Int64>(std::time(nullptr));
    // The connect time is moved back instead of waiting, and the same now is used throughout. An
    // age of exactly 600 seconds is kept, and 601 is closed.
    mProbe->setDebugConnectTime(static_cast<Engine::Int32>(now - 600));
    mProbe->closeStaleDebugClients(now);
    EXPECT_FALSE(mClient->waitClosed(200));
    mProbe->setDebugConnectTime(static_cast<Engine::Int32>(now - 601));
    mProbe->closeStaleDebugClients(now);
    EXPECT_TRUE(mClient->waitClosed(5000));
}

}  // namespace
