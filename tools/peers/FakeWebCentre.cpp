// A web-centre stand-in: answers every HTTP request with 200 and the body "{}", or with the
// body that "answers.txt" in its working folder gives for the request's path: one line per
// path, "PATH BODY" (read again for every request; the first line whose PATH starts the
// request's path wins). Prints the request line, and "body: ..." for a request with a body.
// Usage: FakeWebCentre [port (8080)]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tools/peers/FakeShell.h"

namespace {

constexpr int kPollMs = 100;
constexpr size_t kMaxRequest = 65536;
constexpr int kReadTimeoutMs = 2000;

// Reads until the end of the headers and of a Content-Length body (bounded in size and time).
std::string readRequest(int fd) {
    std::string request;
    char buffer[4096];
    while (request.size() < kMaxRequest) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kReadTimeoutMs) <= 0) break;
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
        const size_t end = request.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        size_t bodyLength = 0;
        const size_t at = request.find("Content-Length:");
        if (at != std::string::npos && at < end) {
            bodyLength = std::strtoul(request.c_str() + at + 15, nullptr, 10);
        }
        if (request.size() >= end + 4 + bodyLength) break;
    }
    return request;
}

// The body answers.txt gives for the request line's path; "{}" when none.
std::string answerBody(const std::string& requestLine) {
    const size_t start = requestLine.find(' ');
    const size_t end = requestLine.find(' ', start + 1);
    if (start == std::string::npos) return "{}";
    const std::string target = requestLine.substr(start + 1, end - start - 1);
    std::ifstream answers("answers.txt");
    std::string line;
    while (std::getline(answers, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        if (target.compare(0, space, line, 0, space) == 0) return line.substr(space + 1);
    }
    return "{}";
}

}  // namespace

int main(int argc, char** argv) {
    fake::installStopSignals();
    const long port = fake::argNumber(argc, argv, 1, 8080);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(listener, SOMAXCONN) != 0) {
        fake::say("FakeWebCentre cannot listen on " + std::to_string(port));
        return 1;
    }
    socklen_t length = sizeof(addr);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
    fake::say("FakeWebCentre listening on " + std::to_string(ntohs(addr.sin_port)));
    while (!fake::stopFlag()) {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, kPollMs) <= 0) continue;
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        const std::string request = readRequest(fd);
        const std::string requestLine = request.substr(0, request.find("\r\n"));
        fake::say(requestLine);
        const size_t bodyStart = request.find("\r\n\r\n");
        if (bodyStart != std::string::npos && bodyStart + 4 < request.size()) {
            fake::say("body: " + request.substr(bodyStart + 4));
        }
        const std::string body = answerBody(requestLine);
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        const ssize_t written = write(fd, answer.data(), answer.size());
        static_cast<void>(written);
        close(fd);
    }
    close(listener);
    fake::say("FakeWebCentre stopped");
    return 0;
}
