#pragma once
// Fuzzing of a program's client listener over real TCP on 127.0.0.1: a raw link that writes
// any bytes and decodes the server's frames as a game client does, a generator of bad inputs
// from a fixed seed (random ids and lengths, mutated good messages, truncated, oversized and
// empty frames, bare random bytes), and a driver that sends a bounded number of them,
// opening a new link whenever the server closes one.
//
// Net frames are a 16-bit little-endian length that counts itself, then the message; the
// server's frames are coded with an Engine::Compress per connection.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Compress.h"

namespace ClientFuzz {

using Clock = std::chrono::steady_clock;

// One net frame around a message.
inline std::string frame(const std::string& message) {
    const size_t total = message.size() + 2;
    std::string out;
    out += static_cast<char>(total & 0xFF);
    out += static_cast<char>((total >> 8) & 0xFF);
    return out + message;
}

// A client connection that writes raw bytes and reads the server's frames decoded. One thread.
class RawLink {
public:
    RawLink() = default;
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;
    ~RawLink() { close(); }

    bool connect(std::uint16_t port) {
        mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (mFd < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close();
            return false;
        }
        int one = 1;
        setsockopt(mFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fcntl(mFd, F_SETFL, fcntl(mFd, F_GETFL) | O_NONBLOCK);
        mClosed = false;
        return true;
    }

    // Writes all bytes (waiting at most 2 s for room); false when the link is gone.
    bool write(const std::string& bytes) {
        size_t done = 0;
        const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
        while (!mClosed && done < bytes.size()) {
            const ssize_t n = ::send(mFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Clock::now() < end) {
                // The server may wait for us to read before it reads again.
                pump(nullptr);
                pollfd wait{mFd, POLLOUT, 0};
                (void)::poll(&wait, 1, 10);
                continue;
            }
            mClosed = true;
        }
        return !mClosed;
    }

    // Reads what has come; whole frames are decoded into messages (when given). False once
    // the server has closed the link.
    bool pump(std::vector<std::string>* messages) {
        if (mFd < 0) return false;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(mFd, buffer, sizeof buffer, 0);
            if (n > 0) {
                mIn.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) mClosed = true;
            break;
        }
        while (mIn.size() >= 2) {
            const size_t total = static_cast<unsigned char>(mIn[0]) |
                                 (static_cast<size_t>(static_cast<unsigned char>(mIn[1])) << 8);
            if (total < 2 || mIn.size() < total) break;
            std::vector<char> decoded(262143);
            const Engine::Int32 out =
                mDecoder.decompress(mIn.data() + 2, static_cast<Engine::Int32>(total - 2),
                                    decoded.data(), static_cast<Engine::Int32>(decoded.size()));
            mIn.erase(0, total);
            if (out < 0) {
                ++mBadFrames;
                continue;
            }
            ++mFrames;
            if (messages != nullptr)
                messages->emplace_back(decoded.data(), static_cast<size_t>(out));
        }
        return !mClosed;
    }

    // The next message whose first byte is id within timeoutMs; "" otherwise.
    std::string waitFor(int id, int timeoutMs) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::vector<std::string> messages;
        while (Clock::now() < end) {
            const bool open = pump(&messages);
            for (const std::string& message : messages)
                if (!message.empty() && static_cast<unsigned char>(message[0]) == id)
                    return message;
            messages.clear();
            if (!open) break;
            pollfd wait{mFd, POLLIN, 0};
            (void)::poll(&wait, 1, 10);
        }
        return std::string();
    }

    // True once the server has closed the link (waits at most timeoutMs).
    bool waitClosed(int timeoutMs) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pump(nullptr) && Clock::now() < end) {
            pollfd wait{mFd, POLLIN, 0};
            (void)::poll(&wait, 1, 10);
        }
        return mClosed;
    }

    bool closed() const { return mClosed; }
    void close() {
        if (mFd >= 0) ::close(mFd);
        mFd = -1;
        mClosed = true;
    }
    long frames() const { return mFrames; }
    long badFrames() const { return mBadFrames; }

private:
    int mFd = -1;
    bool mClosed = true;
    std::string mIn;
    Engine::Compress mDecoder;
    long mFrames = 0;
    long mBadFrames = 0;  // frames that did not decode
};

// Bad inputs from a fixed seed. corpus: good messages of the program, which mutations start
// from; idCount: the program's client message ids run 0..idCount-1 (most random ids fall there).
class Generator {
public:
    enum Kind {
        K_RandomMessage,  // a whole frame of a random id and random bytes
        K_Mutated,        // a whole frame of a good message with bytes, fields or length changed
        K_Truncated,      // a frame that announces more bytes than follow
        K_Oversized,      // a frame announcing more than a receive ring holds
        K_TinyLength,     // a length field of 0 or 1
        K_RawBytes,       // bytes with no framing at all
        K_LargeMessage,   // a whole frame of 4..10 KB
        K_KindCount
    };

    Generator(std::uint32_t seed, std::vector<std::string> corpus, int idCount)
        : mRandom(seed), mCorpus(std::move(corpus)), mIdCount(idCount > 0 ? idCount : 1) {}

    struct Input {
        std::string bytes;
        Kind kind = K_RandomMessage;
    };

    // The next input; closing kinds (those that may end the connection) come rarely, so that
    // most inputs reach the handlers.
    Input next() {
        Input input;
        const int roll = below(100);
        if (roll < 35) {
            input.kind = K_Mutated;
        } else if (roll < 75) {
            input.kind = K_RandomMessage;
        } else if (roll < 85) {
            input.kind = K_LargeMessage;
        } else if (roll < 90) {
            input.kind = K_Truncated;
        } else if (roll < 94) {
            input.kind = K_Oversized;
        } else if (roll < 97) {
            input.kind = K_TinyLength;
        } else {
            input.kind = K_RawBytes;
        }
        if (input.kind == K_Mutated && mCorpus.empty()) input.kind = K_RandomMessage;
        switch (input.kind) {
            case K_RandomMessage:
                input.bytes = frame(randomMessage(smallLength()));
                break;
            case K_Mutated:
                input.bytes = frame(
                    mutate(mCorpus[static_cast<size_t>(below(static_cast<int>(mCorpus.size())))]));
                break;
            case K_LargeMessage:
                input.bytes = frame(randomMessage(4096 + below(6144)));
                break;
            case K_Truncated: {
                const std::string whole = frame(randomMessage(8 + smallLength()));
                input.bytes = whole.substr(
                    0, 2 + static_cast<size_t>(below(static_cast<int>(whole.size()) - 2)));
                break;
            }
            case K_Oversized: {
                const int announced = 10241 + below(65535 - 10241);
                input.bytes += static_cast<char>(announced & 0xFF);
                input.bytes += static_cast<char>((announced >> 8) & 0xFF);
                input.bytes += randomBytes(below(4096));
                break;
            }
            case K_TinyLength:
                input.bytes += static_cast<char>(below(2));
                input.bytes += '\0';
                input.bytes += randomBytes(below(16));
                break;
            case K_RawBytes:
            case K_KindCount:
                input.bytes = randomBytes(1 + below(512));
                break;
        }
        return input;
    }

    // Whether a kind leaves the stream out of step, so that the connection should be
    // replaced after it.
    static bool breaksStream(Kind kind) {
        return kind == K_Truncated || kind == K_Oversized || kind == K_TinyLength ||
               kind == K_RawBytes;
    }

private:
    int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(mRandom); }
    int smallLength() {
        // Mostly short, now and then up to 2 KB.
        return below(10) < 8 ? below(64) : below(2048);
    }
    std::string randomBytes(int n) {
        std::string out(static_cast<size_t>(n), '\0');
        for (char& c : out) c = static_cast<char>(below(256));
        return out;
    }
    std::uint8_t randomID() {
        return static_cast<std::uint8_t>(below(10) < 9 ? below(mIdCount) : below(256));
    }
    std::string randomMessage(int payload) {
        std::string out(1, static_cast<char>(randomID()));
        out += randomBytes(payload);
        // Lengths and counts are 32-bit fields: plant extreme ones now and then.
        if (payload >= 4 && below(3) == 0) plantExtreme(out);
        return out;
    }
    void plantExtreme(std::string& message) {
        if (message.size() < 5) return;
        static const std::int32_t values[] = {-1,      0,     1,     0x7FFFFFFF, INT32_MIN, 0xFFFF,
                                              0x10000, 10240, 65535, 255,        256,       -65536};
        const std::int32_t value = values[below(static_cast<int>(sizeof values / sizeof *values))];
        const size_t at = 1 + static_cast<size_t>(below(static_cast<int>(message.size()) - 4));
        std::memcpy(&message[at], &value, sizeof value);
    }
    std::string mutate(std::string message) {
        const int steps = 1 + below(4);
        for (int i = 0; i < steps; ++i) {
            switch (below(6)) {
                case 0:  // flip bytes
                    if (!message.empty())
                        message[static_cast<size_t>(below(static_cast<int>(message.size())))] ^=
                            static_cast<char>(1 + below(255));
                    break;
                case 1:  // cut
                    if (message.size() > 1)
                        message.resize(
                            1 + static_cast<size_t>(below(static_cast<int>(message.size()) - 1)));
                    break;
                case 2:  // extend
                    message += randomBytes(1 + below(64));
                    break;
                case 3:  // an extreme 32-bit field
                    plantExtreme(message);
                    break;
                case 4:  // another id
                    if (!message.empty()) message[0] = static_cast<char>(randomID());
                    break;
                default:  // control bytes and invalid UTF-8 in the text
                    if (message.size() > 1) {
                        static const char bad[] = {'\n', '\r', '\0', '\x1b', '\xff', '\xc3'};
                        message[1 +
                                static_cast<size_t>(below(static_cast<int>(message.size()) - 1))] =
                            bad[below(static_cast<int>(sizeof bad))];
                    }
                    break;
            }
        }
        return message;
    }

    std::mt19937 mRandom;
    std::vector<std::string> mCorpus;
    int mIdCount;
};

// Inputs a run sends: GS_FUZZ_INPUTS when set (a longer run by hand), otherwise fallback.
inline long inputsToRun(long fallback) {
    const char* text = std::getenv("GS_FUZZ_INPUTS");
    const long value = text != nullptr ? std::atol(text) : 0;
    return value > 0 ? value : fallback;
}

// The time bound of a run of that many inputs: generous, as the programs run under sanitizers.
inline Clock::time_point deadlineFor(long inputs) {
    return Clock::now() + std::chrono::seconds(120) + std::chrono::milliseconds(40 * inputs);
}

struct Counts {
    long inputs = 0;
    long links = 0;         // links opened
    long serverCloses = 0;  // links the server closed
    long byKind[Generator::K_KindCount] = {};
};

// Sends `count` inputs (stopping early at the deadline). open() makes a ready link (connected,
// and logged in where the run fuzzes after login) or returns null. The server's replies are
// read and dropped as they come. A link whose stream a bad frame broke is replaced.
inline Counts run(Generator& generator, long count, Clock::time_point deadline,
                  const std::function<std::unique_ptr<RawLink>()>& open) {
    Counts counts;
    std::unique_ptr<RawLink> link;
    int failedOpens = 0;
    while (counts.inputs < count && Clock::now() < deadline) {
        if (!link || link->closed()) {
            if (link) ++counts.serverCloses;
            link = open();
            if (!link) {
                // The server may be busy closing the last one: a few tries, then give up.
                if (++failedOpens > 50) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            failedOpens = 0;
            ++counts.links;
        }
        const Generator::Input input = generator.next();
        ++counts.inputs;
        ++counts.byKind[input.kind];
        if (link->write(input.bytes)) (void)link->pump(nullptr);
        if (Generator::breaksStream(input.kind) && !link->closed()) {
            // Give the server a moment to refuse it, then go on with a fresh link.
            (void)link->waitClosed(20);
            link.reset();
        }
    }
    return counts;
}

}  // namespace ClientFuzz
