/*
 * Runs a small HTTP server on loopback that records requests and answers them with scripted
 * replies. start() binds the socket and launches a thread in serve(), which accepts connections
 * one after another and gives each to handleConnection(). There the request is parsed and
 * recorded, and then nextReply() picks the answer. The reply queue, the default reply and the
 * request list are shared with the test thread under mLock. url() gives a usable address only
 * after start() has succeeded.
 */
#include "FakeChannelService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Engine/ScopedLock.h"

namespace {

// Longest idle wait in serve() before it looks at mStop again, and so the usual delay of stop().
constexpr int kPollMs = 20;
// Applies to each read, not to the whole request: a client that keeps sending small pieces can
// take longer in total.
constexpr int kReadTimeoutMs = 5000;
constexpr size_t kMaxRequestBytes = 16 * 1024 * 1024;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

// "a%41+b" becomes "aA b". A percent sign with fewer than two characters after it is copied as it
// stands, so "5%" stays "5%".
std::string percentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads more bytes into buffer; false on close, error or time-out.
bool readMore(int fd, std::string& buffer) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kReadTimeoutMs) <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    // The limit covers headers and body together and is tested after appending, so buffer may end
    // up to one chunk over it when this gives false.
    return buffer.size() <= kMaxRequestBytes;
}

void sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return; without it SIGPIPE could end the whole test program.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

}  // namespace

// Names are stored in lower case, so lowerName must be lower case to match. The first of repeated
// headers wins, and a missing header looks the same as an empty one.
std::string FakeChannelService::Request::header(const std::string& lowerName) const {
    for (const auto& h : mHeaders)
        if (h.first == lowerName) return h.second;
    return "";
}

FakeChannelService::Fields FakeChannelService::Request::formFields() const {
    Fields fields;
    const std::string type = header("content-type");
    const size_t at = type.find("boundary=");
    if (at == std::string::npos) return fields;
    // Takes everything up to the end of the header, so the boundary must be its last parameter.
    std::string boundary = type.substr(at + std::strlen("boundary="));
    if (!boundary.empty() && boundary.front() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    const std::string delimiter = "--" + boundary;
    size_t pos = mBody.find(delimiter);
    while (pos != std::string::npos) {
        pos += delimiter.size();
        // Two dashes right after the delimiter mark the end of the whole body.
        if (mBody.compare(pos, 2, "--") == 0) break;
        pos += 2;  // CRLF after the delimiter
        const size_t headersEnd = mBody.find("\r\n\r\n", pos);
        if (headersEnd == std::string::npos) break;
        const std::string partHeaders = mBody.substr(pos, headersEnd - pos);
        // The CRLF before a delimiter belongs to the delimiter, not to the value. Searching from
        // headersEnd + 4 also finds it directly after the blank line, which gives an empty value.
        const size_t next = mBody.find("\r\n" + delimiter, headersEnd + 4);
        if (next == std::string::npos) break;
        std::string name;
        const size_t n = partHeaders.find("name=\"");
        if (n != std::string::npos) {
            const size_t e = partHeaders.find('"', n + 6);
            name = partHeaders.substr(n + 6, e - (n + 6));
        }
        // A part without a name is kept under an empty name, so positions in the result still
        // match the parts sent.
        fields.emplace_back(name, mBody.substr(headersEnd + 4, next - (headersEnd + 4)));
        // Skips only the CRLF, leaving pos on the dashes of the delimiter, where the top of the
        // loop expects it.
        pos = next + 2;
    }
    return fields;
}

FakeChannelService::Fields FakeChannelService::Request::queryFields() const {
    Fields fields;
    // Without this an empty query would give one pair of empty strings.
    if (mQuery.empty()) return fields;
    size_t start = 0;
    while (true) {
        const size_t amp = mQuery.find('&', start);
        const std::string pair =
            mQuery.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        // Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of its text.
        // Only the first "=" separates: "a=b=c" gives "a" and "b=c".
        const size_t eq = pair.find('=');
        if (eq == std::string::npos)
            fields.emplace_back(percentDecode(pair), "");
        else
            fields.emplace_back(percentDecode(pair.substr(0, eq)),
                                percentDecode(pair.substr(eq + 1)));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return fields;
}

FakeChannelService::FakeChannelService() = default;

// A std::thread that is still joinable when destroyed terminates the program, so the server must
// be stopped here.
FakeChannelService::~FakeChannelService() { stop(); }

bool FakeChannelService::start() {
    mListenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (mListenFd < 0) return false;
    int one = 1;
    setsockopt(mListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    if (::bind(mListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(mListenFd, 64) != 0) {
        ::close(mListenFd);
        mListenFd = -1;
        return false;
    }
    socklen_t len = sizeof(addr);
    getsockname(mListenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    mPort = ntohs(addr.sin_port);
    // Cleared before the thread exists, or a start after a stop would end serve() at once.
    mStop = false;
    mThread = std::thread([this] { serve(); });
    return true;
}

void FakeChannelService::stop() {
    mStop = true;
    // The thread is joined before the socket is closed, because serve() still polls that
    // descriptor. A connection in progress is finished first.
    if (mThread.joinable()) mThread.join();
    if (mListenFd >= 0) ::close(mListenFd);
    mListenFd = -1;
}

std::string FakeChannelService::url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(mPort) + pathAndQuery;
}

void FakeChannelService::pushReply(const Reply& reply) {
    Engine::ScopedLock lock(mLock);
    mReplies.push_back(reply);
}

void FakeChannelService::setDefaultReply(const Reply& reply) {
    Engine::ScopedLock lock(mLock);
    mDefaultReply = reply;
}

std::vector<FakeChannelService::Request> FakeChannelService::requests() {
    Engine::ScopedLock lock(mLock);
    // Returns a copy, so the caller can read it without the lock while the server thread adds
    // more.
    return mRequests;
}

size_t FakeChannelService::requestCount() {
    Engine::ScopedLock lock(mLock);
    return mRequests.size();
}

FakeChannelService::Request FakeChannelService::lastRequest() {
    Engine::ScopedLock lock(mLock);
    return mRequests.empty() ? Request() : mRequests.back();
}

void FakeChannelService::clearRequests() {
    Engine::ScopedLock lock(mLock);
    mRequests.clear();
}

std::string FakeChannelService::closedUrl() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    // The port must be read while the socket is still open; it was left at 0 for the kernel to
    // choose.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/verify";
}

FakeChannelService::Reply FakeChannelService::nextReply() {
    Engine::ScopedLock lock(mLock);
    if (mReplies.empty()) return mDefaultReply;
    Reply reply = mReplies.front();
    mReplies.pop_front();
    return reply;
}

void FakeChannelService::serve() {
    while (!mStop) {
        pollfd p{mListenFd, POLLIN, 0};
        // A time-out and an error both lead back to the test of mStop.
        if (poll(&p, 1, kPollMs) <= 0) continue;
        const int fd = ::accept(mListenFd, nullptr, nullptr);
        if (fd < 0) continue;
        handleConnection(fd);
        ::close(fd);
    }
}

void FakeChannelService::handleConnection(int fd) {
    std::string data;
    size_t headerEnd;
    // Headers may arrive in several pieces. If the client goes away before the blank line, nothing
    // is recorded and no scripted reply is used up.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
        if (!readMore(fd, data)) return;

    Request request;
    const std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t sp1 = requestLine.find(' ');
    const size_t sp2 = requestLine.rfind(' ');
    request.mMethod = requestLine.substr(0, sp1);
    // For "GET /verify?a=1 HTTP/1.1" the spaces are at 3 and 15, so the target is the 11
    // characters from index 4.
    request.mTarget = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    const size_t q = request.mTarget.find('?');
    request.mPath = request.mTarget.substr(0, q);
    if (q != std::string::npos) request.mQuery = request.mTarget.substr(q + 1);
    // head stops before the blank line, so the last header has no CRLF after it; it is still
    // stored before the loop ends.
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.mHeaders.emplace_back(lower(line.substr(0, colon)),
                                          trim(line.substr(colon + 1)));
    }

    // A missing header converts to 0, which means no body is awaited.
    const size_t length = static_cast<size_t>(std::atol(request.header("content-length").c_str()));
    // Such a client may hold its body back until told to go on, so the interim answer must go out
    // before the wait below.
    if (lower(request.header("expect")) == "100-continue" && data.size() - (headerEnd + 4) < length)
        sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    while (data.size() - (headerEnd + 4) < length)
        if (!readMore(fd, data)) return;
    request.mBody = data.substr(headerEnd + 4, length);

    {
        Engine::ScopedLock lock(mLock);
        // Recorded before the answer is sent, so a client that has its reply can count on
        // requestCount() including it. The block frees mLock before nextReply() takes it.
        mRequests.push_back(request);
    }
    const Reply reply = nextReply();
    // A dropped request has still been recorded and has used up its reply.
    if (reply.mDrop) return;
    sendAll(fd, "HTTP/1.1 " + std::to_string(reply.mStatus) +
                    " Canned\r\nContent-Length: " + std::to_string(reply.mBody.size()) +
                    "\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + reply.mBody);
}
