/*
 * Runs the FakeWebCentre program on a free port and talks plain HTTP to it over a loopback socket.
 * The fixture starts the program and waits until it says that it is listening; a WebPeer then
 * sends requests and cuts whole answers out of the bytes received. The tests check the answers,
 * when the connection stays open or closes, the requests the program prints, and the bodies it
 * takes from answers.txt.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/FreePort.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kStartMs = 15000;
constexpr int kReadMs = 5000;

// A client connection to the fake that sends requests and reads whole answers.
class WebPeer {
public:
    explicit WebPeer(int port) : mFd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        // A failed connection leaves mFd at -1, on which exchange returns an empty string.
        if (mFd >= 0 && connect(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            close(mFd);
            mFd = -1;
        }
    }
    ~WebPeer() {
        if (mFd >= 0) close(mFd);
    }
    // A copy would close the same descriptor a second time.
    WebPeer(const WebPeer&) = delete;
    WebPeer& operator=(const WebPeer&) = delete;

    // Sends request and returns its answer: the head and the Content-Length bytes of body
    // after it (empty when nothing whole came within the bounded wait).
    std::string exchange(const std::string& request) {
        // An empty request writes nothing and passes this check, so exchange("") just reads the
        // next answer already due on the connection.
        if (mFd < 0 ||
            write(mFd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
            return std::string();
        for (;;) {
            const size_t end = mReceived.find("\r\n\r\n");
            if (end != std::string::npos) {
                const size_t at = mReceived.find("Content-Length: ");
                // A head without the field gives npos, which is not below end, so the body counts
                // as 0 bytes. The 16 skips "Content-Length: " itself, and strtoul stops at the
                // line end.
                const size_t body =
                    at < end ? std::strtoul(mReceived.c_str() + at + 16, nullptr, 10) : 0;
                if (mReceived.size() >= end + 4 + body) {
                    std::string answer = mReceived.substr(0, end + 4 + body);
                    // Only this answer is removed; bytes of a following one stay for the next
                    // call.
                    mReceived.erase(0, end + 4 + body);
                    return answer;
                }
            }
            if (!readMore()) return std::string();
        }
    }

    // Whether the fake closed the connection within the bounded wait.
    bool closedByPeer() {
        // Unread bytes are drained first, since the end of the stream shows only after them. The
        // loop also stops on a timeout, and mClosed tells the two apart.
        while (readMore()) {
        }
        return mClosed;
    }

private:
    // Waits up to kReadMs for more bytes and appends them to mReceived. The wait starts anew on
    // each call, so an answer arriving in pieces may take longer in total. A read error counts as
    // closed, like the end of the stream.
    bool readMore() {
        pollfd p{mFd, POLLIN, 0};
        if (mClosed || poll(&p, 1, kReadMs) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(mFd, buffer, sizeof(buffer));
        if (n <= 0) {
            mClosed = true;
            return false;
        }
        mReceived.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int mFd;
    bool mClosed = false;
    std::string mReceived;
};

class FakeWebCentreTest : public ::testing::Test {
protected:
    void start() {
        mPort = pickFreePort();
        ASSERT_TRUE(mWeb.start(mDir.path(), {std::to_string(mPort)}));
        // Without this wait a WebPeer could try to connect before the port is open.
        ASSERT_TRUE(mWeb.waitForOutput("listening on", kStartMs)) << mWeb.output();
    }

    // Members are destroyed in reverse order, so mWeb goes before the folder it was started in.
    ScratchDir mDir;
    ProgramProcess mWeb{"FakeWebCentre"};
    int mPort = 0;
};

TEST_F(FakeWebCentreTest, AnswersEveryRequestOfAConnectionWith200AndAnEmptyObject) {
    start();
    WebPeer peer(mPort);
    const std::string get =
        peer.exchange("GET /private/game_status?svrid=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(0u, get.rfind("HTTP/1.1 200 OK\r\n", 0)) << get;
    EXPECT_EQ(std::string::npos, get.find("Connection: close")) << get;
    EXPECT_EQ("\r\n\r\n{}", get.substr(get.size() - 6));
    // A request with a body and a second one behind it in the same write.
    const std::string post = peer.exchange(
        "POST /private/update_ranks HTTP/1.1\r\ncontent-length: 5\r\n\r\na=1&b"
        "GET /private/next HTTP/1.1\r\n\r\n");
    EXPECT_EQ(0u, post.rfind("HTTP/1.1 200 OK\r\n", 0)) << post;
    const std::string next = peer.exchange("");
    EXPECT_EQ("\r\n\r\n{}", next.substr(next.size() - 6)) << next;
    EXPECT_TRUE(mWeb.waitForOutput("GET /private/game_status?svrid=1 HTTP/1.1", kReadMs));
    EXPECT_TRUE(mWeb.waitForOutput("POST /private/update_ranks HTTP/1.1", kReadMs));
    EXPECT_TRUE(mWeb.waitForOutput("body: a=1&b", kReadMs));
    EXPECT_TRUE(mWeb.waitForOutput("GET /private/next HTTP/1.1", kReadMs));
}

TEST_F(FakeWebCentreTest, ClosesAfterTheAnswerWhenAskedOrSpokenToInHttp10) {
    start();
    const std::string requests[] = {
        "GET /private/a HTTP/1.1\r\nConnection: close\r\n\r\n",
        "GET /private/b HTTP/1.0\r\n\r\n",
    };
    for (const std::string& request : requests) {
        SCOPED_TRACE(request);
        // Each request needs a new connection, as the fake closes the one before.
        WebPeer peer(mPort);
        const std::string answer = peer.exchange(request);
        EXPECT_NE(std::string::npos, answer.find("\r\nConnection: close\r\n")) << answer;
        EXPECT_TRUE(peer.closedByPeer());
    }
}

TEST_F(FakeWebCentreTest, AnswersAPathWithTheBodyItWasGiven) {
    // Each line is a path and the body to answer with. "/private" also begins the ranks_award
    // path, yet that request must get the first line's body, while /private/pay gets the second's.
    mDir.write("answers.txt", "/private/ranks_award [1,2]\n/private {\"other\":1}\n");
    start();
    WebPeer peer(mPort);
    const std::string ranks = peer.exchange("GET /private/ranks_award?id=1 HTTP/1.1\r\n\r\n");
    // Comparing from the length field to the end checks the count, 5 for "[1,2]", together with
    // the body.
    EXPECT_EQ("\r\nContent-Length: 5\r\n\r\n[1,2]", ranks.substr(ranks.find("\r\nContent-Length")));
    const std::string other = peer.exchange("GET /private/pay HTTP/1.1\r\n\r\n");
    EXPECT_EQ("{\"other\":1}", other.substr(other.size() - 11));
    const std::string none = peer.exchange("GET /elsewhere HTTP/1.1\r\n\r\n");
    EXPECT_EQ("\r\n\r\n{}", none.substr(none.size() - 6));
}

}  // namespace
