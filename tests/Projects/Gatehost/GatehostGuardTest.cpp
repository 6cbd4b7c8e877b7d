// The program under attack: peers that never read, addresses outside the allow-list, forged
// log lines and a token store that hangs, each against the real Gatehost on 127.0.0.1.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Compress.h"
#include "Projects/Gatehost/ProtocolData.h"
#include "Projects/Gatehost/support/GatehostFolder.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "Projects/Gatehost/support/LinkClient.h"
#include "Projects/Gatehost/support/PrivateRedis.h"
#include "Projects/Public/AuthTypes.h"
#include "support/LoopbackPeer.h"

namespace {

constexpr int kStartMs = 15000;
constexpr int kAnswerMs = 5000;

// The header goes out as its bytes in memory, so the record's layout is the wire layout. The code
// follows without a terminator; the length field alone says where it ends. The channel is narrowed
// to one signed byte, so it must lie in -128..127.
std::string loginFrame(int index, int authType, const std::string& code) {
    AC2SLogin header;
    header.mProtocol = AC2S_Login;
    header.mIndex = index;
    header.mAuthType = static_cast<Engine::Int8>(authType);
    header.mIdentifyCodeLength = static_cast<Engine::Int32>(code.size());
    return std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + code;
}

// A shorter name leaves zero bytes behind it. A name as long as the field fills it with no
// terminator, and a longer one is cut to the field.
std::string logoutFrame(int index, const std::string& account) {
    AC2SLogout notice;
    std::memset(&notice, 0, sizeof(notice));
    notice.mProtocol = AC2S_Logout;
    notice.mIndex = index;
    std::memcpy(notice.mUsername, account.data(),
                std::min(account.size(), sizeof(notice.mUsername)));
    return std::string(reinterpret_cast<const char*>(&notice), sizeof(notice));
}

// Reads one compressed frame from a plain socket and decodes it with the connection's
// decoder; false on time-out or a bad frame.
bool readAnswer(int fd, Engine::Compress& decoder, std::string& answer, int timeoutMs) {
    std::string payload;
    if (!LoopbackPeer::readFrame(fd, payload, timeoutMs) || payload.empty()) return false;
    char out[65536];
    const Engine::Int32 n = decoder.decompress(
        payload.data(), static_cast<Engine::Int32>(payload.size()), out, sizeof out);
    // A negative count marks a frame that does not decode. Zero is accepted and gives an empty
    // answer with true.
    if (n < 0) return false;
    answer.assign(out, static_cast<size_t>(n));
    return true;
}

// The size of the result is the number of log lines that hold the text, which lets tests require
// exactly one. A last line without its line break counts too.
std::vector<std::string> linesWith(const std::string& log, const std::string& needle) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        if (line.find(needle) != std::string::npos) lines.push_back(line);
    return lines;
}

class GatehostGuard : public ::testing::Test {
protected:
    // Returns only after "Startup ok.", so a test can connect right away. It is void because
    // ASSERT needs a function without a return value.
    void start(const std::string& mainLines,
               const std::string& urlLines = "VerifyUrl_AT_HM = local",
               const std::string& json = GatehostFolder::kDefaultJson) {
        mFolder.write(mainLines, urlLines, json);
        ASSERT_TRUE(mProcess.start(mFolder.path()));
        ASSERT_TRUE(mProcess.waitForOutput("Startup ok.", kStartMs)) << mProcess.output();
    }

    GatehostFolder mFolder;
    GatehostProcess mProcess;
};

TEST_F(GatehostGuard, PeerThatNeverReadsIsClosedWhileAnotherIsAnswered) {
    constexpr int kBound = 65536;
    start("AuthHandlerName = AT_HM\nMaxUnsentBytes = " + std::to_string(kBound));
    // The silent peer announces small segments: Gatehost's kernel then holds some hundred
    // kilobytes for it rather than megabytes, so the bound is passed after some ten thousand
    // answers however slowly they are made.
    constexpr int kSegment = 536;
    // Connected before the other peer, which is why the log is expected to call it connection 1 at
    // the end.
    const int silent = LoopbackPeer::connectFrom("127.0.0.1", mFolder.port(), 4096, true, kSegment);
    ASSERT_GE(silent, 0);
    LinkClient other;
    ASSERT_TRUE(other.connect(mFolder.port()));

    // Logins of a channel that is not started are refused at once; their varying indexes and
    // channels keep the answers from compressing to nothing. They go in batches of kBatch
    // frames.
    std::mt19937 random(11);
    constexpr int kBatch = 100;
    // Several times what the kernel and the bound hold together, even at a dozen bytes an
    // answer.
    constexpr int kMaxRequests = 100000;
    // The loop ends on the close, on the number of requests or after 90 seconds, so a program that
    // never closes the peer fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool closed = false;
    int sent = 0;
    int answered = 0;
    while (!closed && sent < kMaxRequests && std::chrono::steady_clock::now() < deadline) {
        std::string batch;
        for (int i = 0; i < kBatch; ++i) {
            // The remainder 0..255 is shifted to -128..127, the whole range of the one-byte
            // channel field: 0 becomes -128 and 255 becomes 127.
            int channel = static_cast<int>(random() % 256) - 128;
            // AT_HM is the one started channel. Moving on to the next value keeps every request on
            // the path that is refused at once, without a worker.
            if (channel == AT_HM) ++channel;
            LoopbackPeer::appendFrame(batch, loginFrame(static_cast<int>(random()), channel, ""));
        }
        // A batch that was not sent is not counted. The short wait finds out whether the
        // connection has gone; if it has not, the loop builds a new batch and tries again.
        if (!LoopbackPeer::trySend(silent, batch)) {
            closed = LoopbackPeer::waitGone(silent, 10);
            continue;
        }
        sent += kBatch;
        // Every 20 batches the second peer must get an answer within kAnswerMs, while the answers
        // to the silent one pile up.
        if (sent % 2000 == 0) {
            ASSERT_TRUE(other.sendLogout(sent, "other"));
            ASSERT_EQ(other.receive(1, kAnswerMs).size(), 1u) << "the other peer went unanswered";
            ++answered;
            // The log is searched first, so the longer wait for the close is spent only once the
            // program has reported the unsent bytes.
            closed = mProcess.output().find("unsent bytes") != std::string::npos &&
                     LoopbackPeer::waitGone(silent, kAnswerMs);
        }
    }
    ::close(silent);
    // The message shows at most the last 2000 characters. The size is compared first because the
    // subtraction is unsigned and would wrap on a shorter log.
    ASSERT_TRUE(closed) << sent << " requests sent; log tail:\n"
                        << mProcess.output().substr(mProcess.output().size() > 2000
                                                        ? mProcess.output().size() - 2000
                                                        : 0);
    // Had the close come before the first check of the other peer, the test would have shown
    // nothing about serving it meanwhile.
    EXPECT_GT(answered, 0);
    ASSERT_TRUE(other.sendLogout(1, "after"));
    EXPECT_EQ(other.receive(1, kAnswerMs).size(), 1u);
    EXPECT_TRUE(other.isOpen());
    const std::vector<std::string> lines = linesWith(mProcess.output(), "unsent bytes");
    // One closed connection must give one report, and the assertion also guards the access to
    // lines[0].
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Connection 1 from 127.0.0.1 has"), std::string::npos) << lines[0];
}

// The program has a single slot. If a refused connection held it even briefly, the allowed peer
// arriving at that moment would be turned away with a "Max connection" line.
TEST_F(GatehostGuard, RefusedAddressNeverTakesTheOnlySlot) {
    start("AuthHandlerName = AT_HM\nMaxClients = 1\nAllowedPeers = 127.0.0.2");
    constexpr int kRefused = 100;
    // Atomic because the crowd thread counts while this thread runs; the total is read only after
    // the join.
    std::atomic<int> closedAtOnce{0};
    std::thread crowd([&] {
        for (int i = 0; i < kRefused; ++i) {
            const int fd = LoopbackPeer::connectFrom("127.0.0.1", mFolder.port());
            if (fd < 0) continue;
            if (LoopbackPeer::waitClosed(fd, 3000)) ++closedAtOnce;
            ::close(fd);
        }
    });
    // Gives the crowd a head start, so that the allowed peer is likely to arrive among the refused
    // connections rather than before them.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int allowed = LoopbackPeer::connectFrom("127.0.0.2", mFolder.port());
    // Joined before the next ASSERT, since leaving the test with a joinable thread would terminate
    // the whole test program.
    crowd.join();
    ASSERT_GE(allowed, 0);
    Engine::Compress decoder;
    const std::string request = logoutFrame(42, "someone");
    ASSERT_TRUE(LoopbackPeer::trySendFrame(allowed, request));
    std::string answer;
    ASSERT_TRUE(readAnswer(allowed, decoder, answer, kAnswerMs)) << mProcess.output();
    ASSERT_EQ(answer.size(), sizeof(AS2CLogout));
    AS2CLogout record;
    std::memcpy(&record, answer.data(), sizeof record);
    // Copied to plain ints because EXPECT_EQ takes references, which cannot bind to the fields of
    // a packed record.
    const int protocol = record.mProtocol;
    const int index = record.mIndex;
    EXPECT_EQ(protocol, AS2C_Logout);
    EXPECT_EQ(index, 42);
    ::close(allowed);

    // An attempt that failed to connect was skipped without being counted, so it shows up here as
    // well.
    EXPECT_EQ(closedAtOnce.load(), kRefused);
    const std::string log = mProcess.output();
    const std::vector<std::string> refusals = linesWith(log, "not an allowed peer");
    // A hundred refusals from one address leave a single line, so repeated attempts do not fill
    // the log.
    ASSERT_EQ(refusals.size(), 1u) << log;
    EXPECT_NE(refusals[0].find("from 127.0.0.1 "), std::string::npos) << refusals[0];
    EXPECT_TRUE(linesWith(log, "Max connection").empty());
}

TEST_F(GatehostGuard, AccountWithALineBreakLeavesOneLogLine) {
    start("AuthHandlerName = AT_HM");
    LinkClient link;
    ASSERT_TRUE(link.connect(mFolder.port()));
    // The line break tries to begin a second, genuine-looking log line, and the ending is the
    // terminal sequence that erases the current line.
    const std::string forged = "x\n[ LOG ][Gatehost] Account admin login.\x1b[2K";
    ASSERT_TRUE(link.sendLogout(7, forged));
    ASSERT_EQ(link.receive(1, kAnswerMs).size(), 1u);
    // The answer can arrive before the log line does, so the test waits for the end of that line
    // before it reads the log.
    ASSERT_TRUE(mProcess.waitForOutput(" logout.", kAnswerMs));
    const std::string log = mProcess.output();
    const std::vector<std::string> lines = linesWith(log, "Account admin login.");
    // The forged text may appear, but only inside the logout line: the break is written as the
    // four characters \x0A, so no new line begins.
    ASSERT_EQ(lines.size(), 1u) << log;
    EXPECT_NE(lines[0].find("Account x\\x0A[ LOG ][Gatehost] Account admin login.\\x1B[2K logout."),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << "an escape sequence reached the log";
}

TEST_F(GatehostGuard, HungTokenStoreRefusesAfterItsRetriesAndRecovers) {
    if (access("/usr/bin/redis-server", X_OK) != 0) GTEST_SKIP() << "no redis-server";
    PrivateRedis redis(pickFreePort());
    ASSERT_TRUE(redis.start());
    // With one worker, the second login is handled by the same worker that had to give up on the
    // first, which makes it a test of recovery.
    start("AuthHandlerName = AT_Internal\nAuthWorkerNum = 1",
          "VerifyUrl_AT_Internal = " + redis.address(), "{ \"Internal_CommandTimeoutMs\": 300 }");
    LinkClient link;
    ASSERT_TRUE(link.connect(mFolder.port()));

    // Paused only after the start, because a channel whose token store cannot be reached at
    // start-up is left out.
    redis.pause();
    ASSERT_TRUE(link.sendLogin(1, AT_Internal, "hung-token"));
    // Five transfers of 300 ms each with their pauses between: refused in a few seconds,
    // never held for as long as the store hangs.
    std::vector<std::string> frames = link.receive(1, 15000);
    // Resumed before the assertion, so a failing test does not leave the store paused.
    redis.resume();
    ASSERT_EQ(frames.size(), 1u) << mProcess.output();
    LoginAnswer refused = LoginAnswer::parse(frames[0]);
    EXPECT_EQ(refused.index, 1);
    EXPECT_EQ(refused.result, 0);
    const std::string log = mProcess.output();
    // Two or more failed commands for one code prove a retry, while the single "Gave up" line
    // shows that the retries ended once.
    EXPECT_GE(linesWith(log, "Redis command failed").size(), 2u) << "no retry: " << log;
    EXPECT_EQ(linesWith(log, "Gave up on identify code").size(), 1u) << log;

    redis.put("good-token", "came_back");
    ASSERT_TRUE(link.sendLogin(2, AT_Internal, "good-token"));
    frames = link.receive(1, kAnswerMs);
    ASSERT_EQ(frames.size(), 1u) << mProcess.output();
    LoginAnswer verified = LoginAnswer::parse(frames[0]);
    EXPECT_EQ(verified.index, 2);
    EXPECT_EQ(verified.result, 1);
    EXPECT_EQ(verified.account(), "came_back");
}

}  // namespace
