#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Compress;
}

// One game client's TCP link to a battle server, as a phone speaks it: every message goes out
// as one plain frame (a 16-bit little-endian length that counts itself, then the bytes), and
// every frame the server sends is LZW-coded with a dictionary that runs on from frame to
// frame. Non-blocking: nothing here waits longer than the caller allows.
//
// Threads: one owner thread at a time.
class BotLink {
public:
    BotLink();
    ~BotLink();
    BotLink(const BotLink&) = delete;
    BotLink& operator=(const BotLink&) = delete;

    // Connects to a dotted IPv4 address within timeoutMs; false when already connected or the
    // connect failed.
    bool connect(const std::string& address, int port, int timeoutMs);
    // Queues one message as one frame and writes what the socket takes; false when the link is
    // closed or the message does not fit a frame.
    bool send(const char* data, int length);
    // Moves what the socket holds into decoded messages appended to `out`; false once the link
    // has closed (by the peer or after a broken frame). Never blocks.
    bool receive(std::vector<std::string>& out);
    // True when bytes (or a close) are waiting, within timeoutMs.
    bool waitReadable(int timeoutMs) const;
    void close();

    bool isOpen() const { return mFd >= 0; }
    // The socket, for callers that wait on many links at once (-1 when closed).
    int fd() const { return mFd; }
    // Bytes queued for sending that the socket has not taken yet.
    size_t pendingOutput() const { return mOut.size(); }

    // Largest message that fits one frame.
    static constexpr int kMaxMessage = 65532;

private:
    bool flush();

    int mFd = -1;
    std::unique_ptr<Engine::Compress> mDecoder;
    std::vector<char> mIn;   // received bytes not yet forming a whole frame
    std::vector<char> mOut;  // framed bytes the socket has not taken yet
    std::unique_ptr<char[]> mDecoded;
};
