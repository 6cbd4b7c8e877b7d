/*
 * Serves one fixed body over loopback HTTP and stores what each client sent. The constructor opens
 * the socket and starts serve(), which passes accepted connections to handle() one by one.
 * handle() reads a request, stores it under mMutex, waits for the set delay and then answers.
 * mStop is tested in the waiting loops, so the destructor can end the thread early.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A channel's web service on 127.0.0.1: answers every request with a fixed body and keeps
// the raw requests. Serves one connection at a time on its own thread; every wait is bounded
// and the thread ends with the object.
class FakeHttpServer {
public:
    explicit FakeHttpServer(std::string body, int delayMs = 0)
        : mBody(std::move(body)), mDelayMs(delayMs) {
        mSocket = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(mSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (bind(mSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            listen(mSocket, 8) == 0 &&
            getsockname(mSocket, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            mPort = ntohs(addr.sin_port);
        // Started last, when the socket and mPort are set. If binding failed, mPort stays 0 and
        // the thread runs all the same.
        mThread = std::thread([this] { serve(); });
    }
    ~FakeHttpServer() {
        // Must be set before join, which would otherwise wait for a loop that never ends. The
        // socket is closed only after the thread has stopped using it.
        mStop = true;
        mThread.join();
        close(mSocket);
    }

    std::string url(const std::string& path = "/verify") const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequests;
    }

private:
    static constexpr int kPollMs = 20;

    void serve() {
        while (!mStop) {
            pollfd p{mSocket, POLLIN, 0};
            if (poll(&p, 1, kPollMs) <= 0) continue;
            int c = accept(mSocket, nullptr, nullptr);
            if (c < 0) continue;
            handle(c);
            close(c);
        }
    }

    // Reads one request (headers and a Content-Length body) and answers it.
    void handle(int c) {
        std::string request;
        // npos means that the end of the headers has not been seen yet.
        size_t needed = std::string::npos;
        // A silent client is given up after 500 rounds of 20 ms, about 10 s. Rounds that read data
        // count as well.
        for (int rounds = 0; rounds < 500 && !mStop; ++rounds) {
            if (needed != std::string::npos && request.size() >= needed) break;
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, kPollMs) <= 0) continue;
            char buffer[4096];
            ssize_t n = recv(c, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
            const size_t end = request.find("\r\n\r\n");
            if (end != std::string::npos && needed == std::string::npos) {
                size_t length = 0;
                // The match is case-sensitive and 16 characters long. It must lie before the blank
                // line, so the same text inside a body is not taken for the header.
                const size_t at = request.find("Content-Length: ");
                if (at != std::string::npos && at < end)
                    length = std::strtoul(request.c_str() + at + 16, nullptr, 10);
                // With the blank line at 120 and a length of 30, the request is complete at 154
                // bytes.
                needed = end + 4 + length;
            }
        }
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Stored even when the client closed early or the rounds ran out, so an entry may be
            // partial or empty.
            mRequests.push_back(request);
        }
        // Sleeps in short steps so that destruction can cut the delay off. The delay is rounded up
        // to whole steps: 50 ms becomes 60.
        for (int waited = 0; waited < mDelayMs && !mStop; waited += kPollMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(mBody.size()) +
            "\r\nConnection: close\r\n\r\n" + mBody;
        size_t sent = 0;
        while (sent < reply.size()) {
            ssize_t n = send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
    }

    const std::string mBody;
    const int mDelayMs;
    int mSocket = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::vector<std::string> mRequests;
    std::thread mThread;
};
