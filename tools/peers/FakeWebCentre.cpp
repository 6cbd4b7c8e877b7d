// A web-centre stand-in: answers every HTTP request with 200 and the body "{}", or with the
// body that "answers.txt" in its working folder gives for the request's path: one line per
// path, "PATH BODY" (read again for every request; the first line whose PATH starts the
// request's path wins). Prints the request line, and "body: ..." for a request with a body.
// Connections stay open for further requests, as an HTTP/1.1 server keeps them, until the
// peer closes or asks "Connection: close".
// Usage: FakeWebCentre [port (8080)]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/peers/FakeShell.h"

namespace {

constexpr int kPollMs = 100;
constexpr size_t kMaxRequest = 65536;
// Connections served at once; one more is closed at once.
constexpr size_t kMaxPeers = 1024;
constexpr int kWriteTimeoutMs = 2000;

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

// The value of a header in the head (request line and headers, without the blank line),
// its name matched without regard to case; empty when absent.
std::string headerValue(const std::string& head, const char* name) {
    const size_t nameLength = std::strlen(name);
    for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
        const size_t line = at + 2;
        if (head.size() - line > nameLength && head[line + nameLength] == ':' &&
            strncasecmp(head.c_str() + line, name, nameLength) == 0) {
            size_t value = line + nameLength + 1;
            while (value < head.size() && head[value] == ' ') ++value;
            const size_t end = head.find("\r\n", value);
            return head.substr(value, end == std::string::npos ? end : end - value);
        }
    }
    return std::string();
}

// Writes all of data, waiting (bounded) while the socket is full.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, kWriteTimeoutMs) <= 0) return false;
    }
    return true;
}

// One connection: the bytes received that no answer has used yet.
struct Peer {
    int fd;
    std::string received;
};

// Answers each whole request at the front of peer.received. False when the connection is to
// be closed: the peer asked for it, spoke HTTP/1.0, sent more than a request may hold, or
// could not be written to.
bool answerRequests(Peer& peer) {
    for (;;) {
        const size_t end = peer.received.find("\r\n\r\n");
        if (end == std::string::npos) return peer.received.size() < kMaxRequest;
        const std::string head = peer.received.substr(0, end);
        const size_t bodyLength =
            std::strtoul(headerValue(head, "Content-Length").c_str(), nullptr, 10);
        if (bodyLength > kMaxRequest) return false;
        if (peer.received.size() < end + 4 + bodyLength) return true;
        const std::string requestLine = head.substr(0, head.find("\r\n"));
        fake::say(requestLine);
        if (bodyLength > 0) fake::say("body: " + peer.received.substr(end + 4, bodyLength));
        peer.received.erase(0, end + 4 + bodyLength);
        const bool keep = strcasecmp(headerValue(head, "Connection").c_str(), "close") != 0 &&
                          requestLine.find("HTTP/1.0") == std::string::npos;
        const std::string body = answerBody(requestLine);
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + (keep ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n") +
            body;
        if (!writeAll(peer.fd, answer) || !keep) return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    fake::installStopSignals();
    const long port = fake::argNumber(argc, argv, 1, 8080);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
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

    std::vector<Peer> peers;
    std::vector<pollfd> polled;
    char buffer[4096];
    while (!fake::stopFlag()) {
        polled.assign(1, pollfd{listener, POLLIN, 0});
        for (const Peer& peer : peers) polled.push_back(pollfd{peer.fd, POLLIN, 0});
        if (poll(polled.data(), polled.size(), kPollMs) <= 0) continue;
        // Peers first, by their place in this round's list; new ones join at the end.
        std::vector<Peer> kept;
        kept.reserve(peers.size());
        for (size_t i = 0; i < peers.size(); ++i) {
            Peer& peer = peers[i];
            bool open = true;
            if (polled[i + 1].revents != 0) {
                const ssize_t n = recv(peer.fd, buffer, sizeof(buffer), 0);
                if (n > 0) {
                    peer.received.append(buffer, static_cast<size_t>(n));
                    open = answerRequests(peer);
                } else {
                    open = n < 0 && (errno == EAGAIN || errno == EINTR);
                }
            }
            if (open) {
                kept.push_back(std::move(peer));
            } else {
                close(peer.fd);
            }
        }
        peers.swap(kept);
        if (polled[0].revents != 0) {
            for (int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK); fd >= 0;
                 fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) {
                if (peers.size() >= kMaxPeers) {
                    close(fd);
                    continue;
                }
                peers.push_back(Peer{fd, std::string()});
            }
        }
    }
    for (const Peer& peer : peers) close(peer.fd);
    close(listener);
    fake::say("FakeWebCentre stopped");
    return 0;
}
