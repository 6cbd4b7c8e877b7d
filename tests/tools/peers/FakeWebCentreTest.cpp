#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/FreePort.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kStartMs = 15000;
constexpr int kReadMs = 5000;

// Sends one request on a fresh connection and returns the whole answer (bounded wait).
std::string exchange(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    std::string answer;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, kReadMs) > 0) {
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
        }
    }
    if (fd >= 0) close(fd);
    return answer;
}

TEST(FakeWebCentre, AnswersEveryRequestWith200AndAnEmptyObject) {
    ScratchDir dir;
    ProgramProcess web("FakeWebCentre");
    const int port = pickFreePort();
    ASSERT_TRUE(web.start(dir.path(), {std::to_string(port)}));
    ASSERT_TRUE(web.waitForOutput("listening on", kStartMs)) << web.output();

    const std::string get =
        exchange(port, "GET /private/game_status?svrid=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(0u, get.rfind("HTTP/1.1 200 OK\r\n", 0)) << get;
    EXPECT_EQ("\r\n\r\n{}", get.substr(get.size() - 6));
    const std::string post = exchange(port,
                                      "POST /private/update_ranks HTTP/1.1\r\nContent-Length: "
                                      "5\r\n\r\na=1&b");
    EXPECT_EQ(0u, post.rfind("HTTP/1.1 200 OK\r\n", 0)) << post;
    EXPECT_TRUE(web.waitForOutput("GET /private/game_status?svrid=1 HTTP/1.1", kReadMs));
    EXPECT_TRUE(web.waitForOutput("POST /private/update_ranks HTTP/1.1", kReadMs));
}

TEST(FakeWebCentre, AnswersAPathWithTheBodyItWasGiven) {
    ScratchDir dir;
    dir.write("answers.txt", "/private/ranks_award [1,2]\n/private {\"other\":1}\n");
    ProgramProcess web("FakeWebCentre");
    const int port = pickFreePort();
    ASSERT_TRUE(web.start(dir.path(), {std::to_string(port)}));
    ASSERT_TRUE(web.waitForOutput("listening on", kStartMs)) << web.output();
    const std::string ranks = exchange(port, "GET /private/ranks_award?id=1 HTTP/1.1\r\n\r\n");
    EXPECT_EQ("\r\nContent-Length: 5\r\nConnection: close\r\n\r\n[1,2]",
              ranks.substr(ranks.find("\r\nContent-Length")));
    const std::string other = exchange(port, "GET /private/pay HTTP/1.1\r\n\r\n");
    EXPECT_EQ("{\"other\":1}", other.substr(other.size() - 11));
    const std::string none = exchange(port, "GET /elsewhere HTTP/1.1\r\n\r\n");
    EXPECT_EQ("\r\n\r\n{}", none.substr(none.size() - 6));
}

}  // namespace
