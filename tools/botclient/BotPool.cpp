#include "tools/botclient/BotPool.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "Engine/Compress.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/ProtocolData.h"

namespace {

constexpr int kMaxEvents = 256;
constexpr int kWaitMs = 5;
constexpr size_t kLengthWidth = 2;
constexpr Engine::Int32 kDecodedSize = 262143;
constexpr size_t kReadChunk = 65536;

using Clock = std::chrono::steady_clock;

}  // namespace

// One bot: its socket, the bytes read and not yet framed, and its own decoder.
class BotConnection {
public:
    enum State { B_Connected, B_Greeted, B_LoginSent, B_LoggedIn, B_MustCreate, B_Closed };

    int mFd = -1;
    std::string mAccount;
    std::string mInput;
    Engine::Compress mDecoder;
    State mState = B_Connected;
    Clock::time_point mLoginSentAt;
};

BotPool::BotPool(BotConfig config)
    : mConfig(std::move(config)),
      mEpoll(epoll_create1(EPOLL_CLOEXEC)),
      mDecoded(new char[kDecodedSize]),
      mInFlight(0),
      mLoginWanted(false),
      mStop(false) {}

BotPool::~BotPool() {
    stop();
    if (mEpoll >= 0) close(mEpoll);
}

std::string BotPool::identifyCode(const std::string& account) const {
    return account + ":" + Engine::StringUtils::calMD5(account + "|" + mConfig.mHMKey);
}

bool BotPool::connect(Engine::Int32 count) {
    if (mEpoll < 0 || mThread.joinable()) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(mConfig.mPort);
    if (inet_pton(AF_INET, mConfig.mHost.c_str(), &addr.sin_addr) != 1) return false;
    for (Engine::Int32 i = 0; i < count; ++i) {
        std::unique_ptr<BotConnection> bot(new BotConnection);
        bot->mFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bot->mFd < 0 ||
            ::connect(bot->mFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            if (bot->mFd >= 0) close(bot->mFd);
            return false;
        }
        const int on = 1;
        setsockopt(bot->mFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        fcntl(bot->mFd, F_SETFL, fcntl(bot->mFd, F_GETFL) | O_NONBLOCK);
        bot->mAccount = mConfig.mAccountPrefix + std::to_string(mBots.size());
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = mBots.size();
        if (epoll_ctl(mEpoll, EPOLL_CTL_ADD, bot->mFd, &event) != 0) {
            close(bot->mFd);
            return false;
        }
        mBots.push_back(std::move(bot));
        std::lock_guard<std::mutex> lock(mStatsMutex);
        ++mStats.mConnected;
    }
    return true;
}

bool BotPool::start() {
    if (mEpoll < 0 || mThread.joinable()) return false;
    mStop = false;
    mThread = std::thread([this] { loop(); });
    return true;
}

void BotPool::stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    for (std::unique_ptr<BotConnection>& bot : mBots) closeBot(*bot);
}

BotStats BotPool::stats() const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    return mStats;
}

std::vector<double> BotPool::loginLatencies() const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    return mLatencies;
}

void BotPool::loop() {
    epoll_event events[kMaxEvents];
    while (!mStop) {
        const int ready = epoll_wait(mEpoll, events, kMaxEvents, kWaitMs);
        for (int i = 0; i < ready; ++i) {
            BotConnection& bot = *mBots[static_cast<size_t>(events[i].data.u64)];
            if (bot.mState != BotConnection::B_Closed) onReadable(bot);
        }
        if (mLoginWanted) sendLogins();
    }
}

void BotPool::onReadable(BotConnection& bot) {
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t n = read(bot.mFd, chunk, sizeof(chunk));
        if (n > 0) {
            bot.mInput.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            closeBot(bot);
            return;
        }
        if (errno != EINTR) break;
    }
    char* const decoded = mDecoded.get();
    while (bot.mInput.size() >= kLengthWidth) {
        const size_t frameLength =
            static_cast<unsigned char>(bot.mInput[0]) |
            (static_cast<size_t>(static_cast<unsigned char>(bot.mInput[1])) << 8);
        if (frameLength <= kLengthWidth) {
            closeBot(bot);
            return;
        }
        if (bot.mInput.size() < frameLength) break;
        const Engine::Int32 out = bot.mDecoder.decompress(
            bot.mInput.data() + kLengthWidth,
            static_cast<Engine::Int32>(frameLength - kLengthWidth), decoded, kDecodedSize);
        bot.mInput.erase(0, frameLength);
        if (out <= 0) {
            std::lock_guard<std::mutex> lock(mStatsMutex);
            ++mStats.mBadFrames;
            continue;
        }
        // A frame may hold several messages back to back; split by the known lengths.
        Engine::Int32 offset = 0;
        while (offset < out && bot.mState != BotConnection::B_Closed) {
            const char* message = decoded + offset;
            const Engine::Int32 rest = out - offset;
            Engine::Int32 length = rest;  // an id it does not know takes the rest
            switch (static_cast<Engine::UInt8>(message[0])) {
                case S2C_Ping:
                    length = rest == static_cast<Engine::Int32>(sizeof(S2CPing)) ? rest : 1;
                    break;
                case S2C_Waiting:
                    length = sizeof(S2CWaiting);
                    break;
                case S2C_Login:
                    if (rest >= static_cast<Engine::Int32>(sizeof(S2CLogin))) {
                        S2CLogin header;
                        std::memcpy(&header, message, sizeof(header));
                        const Engine::Int64 whole = static_cast<Engine::Int64>(sizeof(header)) +
                                                    header.mExtraDataLength +
                                                    header.mSessionIDLength;
                        length =
                            whole > 0 && whole <= rest ? static_cast<Engine::Int32>(whole) : rest;
                    }
                    break;
                case S2C_Create:
                    length = sizeof(S2CCreate);
                    break;
                case S2C_Kick:
                    length = sizeof(S2CKick);
                    break;
                default:
                    break;
            }
            if (length <= 0 || length > rest) length = rest;
            onMessage(bot, message, length);
            offset += length;
        }
    }
}

void BotPool::onMessage(BotConnection& bot, const char* data, Engine::Int32 length) {
    switch (static_cast<Engine::UInt8>(data[0])) {
        case S2C_Ping: {
            if (length == static_cast<Engine::Int32>(sizeof(S2CPing))) {
                S2CPing greeting;
                std::memcpy(&greeting, data, sizeof(greeting));
                if (greeting.mVersion == kProtocolVersion &&
                    bot.mState == BotConnection::B_Connected) {
                    bot.mState = BotConnection::B_Greeted;
                    std::lock_guard<std::mutex> lock(mStatsMutex);
                    ++mStats.mGreeted;
                }
            }
            if (sendMessage(bot, std::string(1, static_cast<char>(C2S_Ping)))) {
                std::lock_guard<std::mutex> lock(mStatsMutex);
                ++mStats.mPingsAnswered;
            }
            break;
        }
        case S2C_Login: {
            if (length < static_cast<Engine::Int32>(sizeof(S2CLogin))) break;
            S2CLogin answer;
            std::memcpy(&answer, data, sizeof(answer));
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - bot.mLoginSentAt).count();
            if (bot.mState == BotConnection::B_LoginSent) --mInFlight;
            std::lock_guard<std::mutex> lock(mStatsMutex);
            mLatencies.push_back(ms);
            if (answer.mResult == 1) {
                ++mStats.mLoggedIn;
                if (answer.mCreated == 0) ++mStats.mMustCreate;
                bot.mState =
                    answer.mCreated ? BotConnection::B_LoggedIn : BotConnection::B_MustCreate;
            } else {
                ++mStats.mRefused;
                bot.mState = BotConnection::B_Greeted;
            }
            break;
        }
        case S2C_Kick:
            closeBot(bot);
            break;
        default:
            break;
    }
}

void BotPool::sendLogins() {
    for (std::unique_ptr<BotConnection>& bot : mBots) {
        if (mInFlight >= mConfig.mMaxInFlight) return;
        if (bot->mState != BotConnection::B_Greeted) continue;
        const std::string code = identifyCode(bot->mAccount);
        const std::string description = "{\"DeviceId\":\"" + bot->mAccount + "\"}";
        const C2SLogin header{C2S_Login,
                              static_cast<Engine::Int8>(mConfig.mAuthType),
                              static_cast<Engine::Int8>(6),  // Linux
                              mConfig.mServerID,
                              static_cast<Engine::Int32>(code.size()),
                              static_cast<Engine::Int32>(description.size())};
        std::string message(reinterpret_cast<const char*>(&header), sizeof(header));
        message += code;
        message += description;
        if (!sendMessage(*bot, message)) continue;
        bot->mState = BotConnection::B_LoginSent;
        bot->mLoginSentAt = Clock::now();
        ++mInFlight;
        std::lock_guard<std::mutex> lock(mStatsMutex);
        ++mStats.mLoginsSent;
    }
}

bool BotPool::sendMessage(BotConnection& bot, const std::string& message) {
    const size_t frameLength = message.size() + kLengthWidth;
    if (bot.mState == BotConnection::B_Closed || frameLength > 0xFFFF) return false;
    std::string frame;
    frame += static_cast<char>(frameLength & 0xFF);
    frame += static_cast<char>((frameLength >> 8) & 0xFF);
    frame += message;
    // Small frames on a loopback socket: a short write means the peer stopped reading.
    const ssize_t n = send(bot.mFd, frame.data(), frame.size(), MSG_NOSIGNAL);
    if (n != static_cast<ssize_t>(frame.size())) {
        closeBot(bot);
        return false;
    }
    return true;
}

void BotPool::closeBot(BotConnection& bot) {
    if (bot.mState == BotConnection::B_Closed) return;
    if (bot.mState == BotConnection::B_LoginSent) --mInFlight;
    bot.mState = BotConnection::B_Closed;
    if (bot.mFd >= 0) {
        epoll_ctl(mEpoll, EPOLL_CTL_DEL, bot.mFd, nullptr);
        close(bot.mFd);
        bot.mFd = -1;
    }
    std::lock_guard<std::mutex> lock(mStatsMutex);
    ++mStats.mClosed;
}
