// A playing client's reply time on Engine::Net::Server while other peers keep connecting and
// closing (1,000 of each a second), beside the same client on a server with no churn.
// Counters: p99 and max round trip of both runs (ms), the time from connect to the first
// reply (kept out of the round trips), the churn actually reached, and the
// p99 ratio. Target: p99 under churn below 50 ms.

#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>

#include "LoopbackEcho.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPayload = 64;
constexpr int kChurnPerSecond = 1000;
// Churning peers stay open this long, so that the server takes each over before it goes.
constexpr int kChurnOpen = 50;
constexpr auto kRunTime = std::chrono::seconds(3);
constexpr auto kPlayerPause = std::chrono::milliseconds(5);

int connectLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct PlayerStats {
    double p99Ms = 0;
    double maxMs = 0;
    double firstMs = 0;  // connected to first reply
    bool ok = false;
};

// One frame every kPlayerPause, each waited for (at most 5 s) and timed.
PlayerStats play(std::uint16_t port) {
    PlayerStats stats;
    LoopbackEcho::detail::Peer peer;
    peer.fd = connectLoopback(port);
    if (peer.fd < 0) return stats;
    int one = 1;
    setsockopt(peer.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(peer.fd, F_SETFL, fcntl(peer.fd, F_GETFL) | O_NONBLOCK);
    Engine::Compress decoder;
    std::vector<char> payload(kPayload, 'p');
    std::vector<char> frame;
    std::vector<char> decoded(262143);
    std::vector<double> rtts;
    const Clock::time_point connected = Clock::now();
    const Clock::time_point end = Clock::now() + kRunTime;
    while (Clock::now() < end) {
        LoopbackEcho::detail::appendFrame(peer.out, payload.data(), payload.size());
        const Clock::time_point sent = Clock::now();
        if (!LoopbackEcho::detail::flush(peer)) break;
        bool got = false;
        while (!got && Clock::now() - sent < std::chrono::seconds(5)) {
            pollfd wait{peer.fd, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            if (!LoopbackEcho::detail::readAvailable(peer)) break;
            if (LoopbackEcho::detail::takeFrame(peer, frame)) {
                const int out =
                    decoder.decompress(frame.data(), static_cast<int>(frame.size()), decoded.data(),
                                       static_cast<int>(decoded.size()));
                got = out == kPayload;
                if (!got) break;
            }
        }
        if (!got) {
            std::fprintf(stderr, "no reply to round trip %zu\n", rtts.size());
            ::close(peer.fd);
            return stats;
        }
        if (stats.firstMs == 0) {
            // The first round trip also waits for the server to take the connection over.
            stats.firstMs =
                std::chrono::duration<double, std::milli>(Clock::now() - connected).count();
            continue;
        }
        rtts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        std::this_thread::sleep_for(kPlayerPause);
    }
    ::close(peer.fd);
    if (rtts.empty()) return stats;
    std::sort(rtts.begin(), rtts.end());
    stats.p99Ms = rtts[std::min(rtts.size() - 1, rtts.size() * 99 / 100)];
    stats.maxMs = rtts.back();
    stats.ok = true;
    return stats;
}

// Opens a connection every millisecond and closes the one opened kChurnOpen before; the
// number of closes done.
long churn(std::uint16_t port, const std::atomic<bool>& stop) {
    std::vector<int> open;
    long closed = 0;
    Clock::time_point next = Clock::now();
    const auto step = std::chrono::microseconds(1000000 / kChurnPerSecond);
    while (!stop) {
        const int fd = connectLoopback(port);
        if (fd >= 0) open.push_back(fd);
        if (open.size() > static_cast<size_t>(kChurnOpen)) {
            ::close(open.front());
            open.erase(open.begin());
            ++closed;
        }
        next += step;
        std::this_thread::sleep_until(next);
    }
    for (int fd : open) ::close(fd);
    return closed;
}

void BM_ReplyUnderChurn(benchmark::State& state) {
    PlayerStats quiet;
    PlayerStats busy;
    double churnRate = 0;
    for (auto _ : state) {
        {
            LoopbackEcho::EngineEcho server(2000);
            if (!server.started()) {
                state.SkipWithError("server did not start");
                return;
            }
            quiet = play(server.port());
        }
        {
            LoopbackEcho::EngineEcho server(2000);
            if (!server.started()) {
                state.SkipWithError("server did not start");
                return;
            }
            std::atomic<bool> stop{false};
            long closes = 0;
            const Clock::time_point start = Clock::now();
            std::thread crowd([&] { closes = churn(server.port(), stop); });
            busy = play(server.port());
            stop = true;
            crowd.join();
            churnRate = static_cast<double>(closes) /
                        std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (!quiet.ok || !busy.ok) {
            state.SkipWithError("a reply was lost");
            return;
        }
    }
    state.counters["quiet_p99_ms"] = quiet.p99Ms;
    state.counters["quiet_max_ms"] = quiet.maxMs;
    state.counters["churn_p99_ms"] = busy.p99Ms;
    state.counters["churn_max_ms"] = busy.maxMs;
    state.counters["quiet_first_ms"] = quiet.firstMs;
    state.counters["churn_first_ms"] = busy.firstMs;
    state.counters["closes_per_s"] = churnRate;
    state.counters["p99_ratio"] = busy.p99Ms / std::max(quiet.p99Ms, 0.001);
}

BENCHMARK(BM_ReplyUnderChurn)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
