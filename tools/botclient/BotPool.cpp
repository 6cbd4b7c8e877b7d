/*
 * Plays many game clients at once from a single thread: it frames, decodes and splits what the
 * server sends, keeps it in per-bot lists and walks each bot through greeting, login and player
 * creation. Once that thread runs, it alone handles the sockets and the bots' states. Request
 * methods only queue messages in mOutbox, and getters copy the lists out, both under mStatsMutex.
 * connect must come before start, because it refuses while the thread runs, and stop joins the
 * thread before it closes the sockets. A new kind of message needs a length for the splitter, or
 * it swallows the rest of its frame.
 */
#include "tools/botclient/BotPool.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Engine/Compress.h"
#include "Engine/StringUtils.h"
#include "Engine/ThreadPriority.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "tools/botclient/BotBattle.h"
#include "tools/botclient/BotGuild.h"
#include "tools/botclient/BotMatch.h"
#include "tools/botclient/BotSocial.h"
#include "tools/botclient/SceneMessages.h"

namespace {

// With more sockets ready than this, the others are reported by the next epoll_wait.
constexpr int kMaxEvents = 256;
// Bounds how long an idle loop takes to notice a queued message or a wanted login, since neither
// wakes epoll_wait.
constexpr int kWaitMs = 5;
// The prefix is two bytes, low byte first, and the frame length it holds counts these two bytes as
// well.
constexpr size_t kLengthWidth = 2;
constexpr Engine::Int32 kDecodedSize = 262143;
constexpr size_t kReadChunk = 65536;
// With this type the login code is a token that sendLogin first puts in the store, in place of the
// signed code from identifyCode.
constexpr Engine::Int32 kAuthInternal = 1;
constexpr Engine::Int8 kDeviceLinux = 6;
constexpr Engine::Int8 kIcon = 1;
// Ids the bots read besides the login ones, with their lengths.
constexpr Engine::UInt8 kDayChangedId = 4;
constexpr Engine::UInt8 kNotifyModifiedId = 41;
constexpr Engine::Int32 kNotifyModifiedSize = 11;
// Script messages: the text message's header (id, Int16 size) and the menu's (id, Int32 npc,
// Int16 items, Int16 text length) and its 64-byte captions.
constexpr Engine::Int32 kTextHeaderSize = 3;
// 1 + 4 + 2 + 2 = 9, which puts the item count at offset 5 and the text length at offset 7.
constexpr Engine::Int32 kMenuHeaderSize = 9;
constexpr Engine::Int32 kMenuItemSize = 64;
// Attribute notices recorded with the purchase messages: gold money, purchased gold, VIP
// level and the purchased flag.
constexpr Engine::UInt16 kPayAttributes[] = {2, 3, 8, 22};
// A token lives this long in the store (s): long enough for a loaded world to verify it.
constexpr int kTokenSeconds = 300;
// Longest wait for the store's answer to one command (s).
constexpr int kRedisTimeoutSeconds = 2;
// AT_DvexIOS takes "<userid>:<ms since the epoch>:<sign>" and checks the code's age.
constexpr Engine::Int32 kAuthDvexIOS = 34;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// How often a wait looks again (ms).
constexpr int kPollMs = 5;

// Asks done() every kPollMs until it answers true (then true) or timeoutMs has passed (false).
bool pollUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        // Tested after done(), so a timeout of 0 still asks once. A wait can outlast its timeout
        // by one sleep plus the time done() takes.
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

// The match for waits that take the next message whatever it holds.
bool anyMessage(const std::string&) { return true; }

}  // namespace

// One bot: its socket, the bytes read and not yet framed, and its own decoder.
class BotConnection {
public:
    // The usual path is B_Connected, B_Greeted, B_LoginSent, B_LoggedIn, with B_MustCreate and
    // B_CreateSent in between when the account has no player yet. A refused login falls back to
    // B_Greeted and a refused create to B_MustCreate, from where they can be sent again.
    // B_ReLoginSent follows a reconnect. B_LoginSent and B_CreateSent each hold one unit of
    // mInFlight; B_ReLoginSent holds none.
    enum State {
        B_Connected,
        B_Greeted,
        B_LoginSent,
        B_LoggedIn,
        B_MustCreate,
        B_CreateSent,
        B_ReLoginSent,
        B_Closed
    };

    // -1 while no socket is open.
    int mFd = -1;
    size_t mIndex = 0;  // in the pool
    std::string mAccount;
    // Still holds the length prefixes. A frame that has arrived only in part waits here for the
    // next read.
    std::string mInput;
    // Replaced by openSocket, so each new connection starts with a fresh decoder.
    std::unique_ptr<Engine::Compress> mDecoder{new Engine::Compress};
    State mState = B_Connected;
    // When the last login, re-login or create went out; the latency of its answer is measured from
    // here.
    Clock::time_point mSentAt;
    // Taken from an accepted login and kept through a reconnect, where it becomes the re-login.
    // While empty, a reconnected bot logs in from the start.
    std::string mSession;
    // Set by a reconnect: the greeting is answered with a re-login (or a login).
    bool mComingBack = false;
};

// The casts make each argument fit %lld whatever integer type the counters have. snprintf cuts the
// text at the buffer's end. Re-logins read as accepted/sent.
std::string BotStats::describe() const {
    char line[512];
    std::snprintf(
        line, sizeof line,
        "bots %lld greeted %lld logins sent %lld logged in %lld (to create %lld) created %lld "
        "(refused %lld) re-logins %lld/%lld refused %lld kicked %lld closed %lld pings "
        "answered %lld bad frames %lld token errors %lld",
        static_cast<long long>(mConnected), static_cast<long long>(mGreeted),
        static_cast<long long>(mLoginsSent), static_cast<long long>(mLoggedIn),
        static_cast<long long>(mMustCreate), static_cast<long long>(mCreated),
        static_cast<long long>(mCreateRefused), static_cast<long long>(mReLoggedIn),
        static_cast<long long>(mReLoginsSent), static_cast<long long>(mRefused),
        static_cast<long long>(mKicked), static_cast<long long>(mClosed),
        static_cast<long long>(mPingsAnswered), static_cast<long long>(mBadFrames),
        static_cast<long long>(mTokenErrors));
    return line;
}

// Nothing is connected yet. mEpoll is negative if epoll_create1 failed, which connect and start
// check for; mRedis stays -1 until storeToken first needs the store.
BotPool::BotPool(BotConfig config)
    : mConfig(std::move(config)),
      mEpoll(epoll_create1(EPOLL_CLOEXEC)),
      mDecoded(new char[kDecodedSize]),
      mInFlight(0),
      mLoginWanted(false),
      mCreateWanted(false),
      mReconnectWanted(false),
      mStop(false),
      mRedis(-1),
      mTokenCounter(0) {}

// stop comes first because the thread it joins still uses both descriptors.
BotPool::~BotPool() {
    stop();
    if (mEpoll >= 0) close(mEpoll);
    if (mRedis >= 0) close(mRedis);
}

// Gives "account:sign", or "account:milliseconds:sign" for kAuthDvexIOS, where sign is the MD5 of
// "account|key". The time comes from system_clock, as steady_clock does not count from the epoch.
// It is read at each call, so a repeated login carries a new time.
std::string BotPool::identifyCode(const std::string& account) const {
    const std::string sign = Engine::StringUtils::calMD5(account + "|" + mConfig.mHMKey);
    if (mConfig.mAuthType == kAuthDvexIOS) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        return account + ":" + std::to_string(ms) + ":" + sign;
    }
    return account + ":" + sign;
}

// Connects one bot for both connect and reconnectAll. On failure no socket stays open, and the
// bot's state is left for the caller to set. It may block for as long as the TCP connect takes.
bool BotPool::openSocket(BotConnection& bot, size_t index) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(mConfig.mPort);
    // inet_pton accepts a numeric IPv4 address only, so a host name fails here.
    if (inet_pton(AF_INET, mConfig.mHost.c_str(), &addr.sin_addr) != 1) return false;
    bot.mFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bot.mFd < 0 || ::connect(bot.mFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (bot.mFd >= 0) close(bot.mFd);
        bot.mFd = -1;
        return false;
    }
    const int on = 1;
    // Small requests leave at once instead of waiting for earlier data to be acknowledged, a delay
    // that would show up in the measured latencies.
    setsockopt(bot.mFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // Set after connecting, so ::connect finishes or fails on the spot instead of returning
    // EINPROGRESS. onReadable needs the non-blocking mode, because it reads until EAGAIN.
    fcntl(bot.mFd, F_SETFL, fcntl(bot.mFd, F_GETFL) | O_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    // The index comes back with the event and is how loop finds the bot, so a bot's place in mBots
    // must not change.
    event.data.u64 = index;
    if (epoll_ctl(mEpoll, EPOLL_CTL_ADD, bot.mFd, &event) != 0) {
        close(bot.mFd);
        bot.mFd = -1;
        return false;
    }
    // Half a frame left from the old connection would otherwise be taken for the start of the new
    // stream.
    bot.mInput.clear();
    bot.mDecoder.reset(new Engine::Compress);
    bot.mState = BotConnection::B_Connected;
    std::lock_guard<std::mutex> lock(mStatsMutex);
    // On a first connect the entry does not exist yet and is added by connect; on a reconnect this
    // clears an existing one.
    if (index < mClosedBots.size()) mClosedBots[index] = false;
    return true;
}

// A bot's number is its place in mBots, and each per-bot list is indexed by it, so a new list must
// get its emplace_back here too, or recording into it would run past its end. Numbering goes on
// over several calls: after 3 bots, the next account is the prefix plus 3. The first failure ends
// the call, and the bots opened before it stay.
bool BotPool::connect(Engine::Int32 count) {
    if (mEpoll < 0 || mThread.joinable()) return false;
    for (Engine::Int32 i = 0; i < count; ++i) {
        std::unique_ptr<BotConnection> bot(new BotConnection);
        bot->mIndex = mBots.size();
        bot->mAccount = mConfig.mAccountPrefix + std::to_string(mBots.size());
        if (!openSocket(*bot, mBots.size())) return false;
        mBots.push_back(std::move(bot));
        std::lock_guard<std::mutex> lock(mStatsMutex);
        ++mStats.mConnected;
        mSessions.emplace_back();
        mScriptMessages.emplace_back();
        mClosedBots.push_back(false);
        mPlayerInfos.emplace_back();
        mPayMessages.emplace_back();
        mSceneMessages.emplace_back();
        mArenaMessages.emplace_back();
        mDungeonMessages.emplace_back();
        mPetMessages.emplace_back();
        mItems.emplace_back();
        mLotteryMessages.emplace_back();
        mSocialMessages.emplace_back();
        mBattleMessages.emplace_back();
        mGuildMessages.emplace_back();
        mMatchMessages.emplace_back();
    }
    return true;
}

// Refuses while a thread is already there. After stop the pool can be started again, but the bots
// closed by stop stay closed, since reconnectAll takes only logged-in ones.
bool BotPool::start() {
    if (mEpoll < 0 || mThread.joinable()) return false;
    mStop = false;
    mThread = std::thread([this] {
        // A thread's own niceness: the process's other threads keep theirs.
        if (mConfig.mNice != 0 && !Engine::setCallingThreadNice(mConfig.mNice))
            std::fprintf(stderr, "bot pool: niceness %d not set: %s\n", mConfig.mNice,
                         std::strerror(errno));
        loop();
    });
    return true;
}

// The join must come before closing, because closeBot changes the states and sockets that loop
// uses without a lock. A second call, as from the destructor, finds no thread and only closed
// bots. It must not run on the pool thread, which would then join itself.
void BotPool::stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    for (std::unique_ptr<BotConnection>& bot : mBots) closeBot(*bot);
}

// The copy is made under one lock, so its counters belong to the same moment and can be compared
// with each other.
BotStats BotPool::stats() const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    return mStats;
}

// One entry per answer in order of arrival, refusals included.
std::vector<double> BotPool::latencies(BotLatency kind) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    return mLatencies[kind];
}

std::vector<std::string> BotPool::sessions() const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    return mSessions;
}

// Locks mStatsMutex itself, so a caller must not hold it.
void BotPool::record(BotLatency kind, double ms) {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    mLatencies[kind].push_back(ms);
}

// Each round handles input first, so that states are up to date before anything is sent. The
// reconnect wish is consumed by exchange and acts once. The login and create wishes are only read
// here, so bots held back by the in-flight limit, or refused, get their turn in a later round.
void BotPool::loop() {
    epoll_event events[kMaxEvents];
    while (!mStop) {
        // A failure such as an interrupting signal returns -1, which skips the events but not the
        // rest of the round.
        const int ready = epoll_wait(mEpoll, events, kMaxEvents, kWaitMs);
        for (int i = 0; i < ready; ++i) {
            BotConnection& bot = *mBots[static_cast<size_t>(events[i].data.u64)];
            if (bot.mState != BotConnection::B_Closed) onReadable(bot);
        }
        if (mReconnectWanted.exchange(false)) reconnectAll();
        if (mLoginWanted) sendLogins();
        if (mCreateWanted) sendCreates();
        sendScriptMessages();
    }
}

// Empties the socket into mInput, then cuts off whole frames, decodes them and hands on their
// messages. mStatsMutex must not be held on entry, as the recording methods and closeBot take it.
void BotPool::onReadable(BotConnection& bot) {
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t n = read(bot.mFd, chunk, sizeof(chunk));
        if (n > 0) {
            bot.mInput.append(chunk, static_cast<size_t>(n));
            continue;
        }
        // 0 means the peer closed the connection. Errors other than "no data now" and
        // "interrupted" end the bot as well.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            closeBot(bot);
            return;
        }
        // An interrupted read is tried again; otherwise the socket is empty for now.
        if (errno != EINTR) break;
    }
    // One buffer serves all bots. That works because only the pool thread decodes, and a frame is
    // used up before the next one is decoded.
    char* const decoded = mDecoded.get();
    while (bot.mInput.size() >= kLengthWidth && bot.mState != BotConnection::B_Closed) {
        // Bytes 0x0C 0x01 give 12 + 256 = 268. The casts matter where char is signed: a byte of
        // 0x80 or more would turn negative and spoil the sum.
        const size_t frameLength =
            static_cast<unsigned char>(bot.mInput[0]) |
            (static_cast<size_t>(static_cast<unsigned char>(bot.mInput[1])) << 8);
        // The length includes its own two bytes, so 2 or less leaves no payload. Without a usable
        // length the start of the next frame is unknown, and the connection is given up.
        if (frameLength <= kLengthWidth) {
            closeBot(bot);
            return;
        }
        if (bot.mInput.size() < frameLength) break;
        const Engine::Int32 out = bot.mDecoder->decompress(
            bot.mInput.data() + kLengthWidth,
            static_cast<Engine::Int32>(frameLength - kLengthWidth), decoded, kDecodedSize);
        // Erased before the result is looked at, so a frame that does not decode is skipped and
        // the next one starts at index 0. The decoded bytes lie in their own buffer and are not
        // affected.
        bot.mInput.erase(0, frameLength);
        if (out <= 0) {
            std::lock_guard<std::mutex> lock(mStatsMutex);
            ++mStats.mBadFrames;
            continue;
        }
        // A frame may hold several messages back to back; split by the known lengths.
        Engine::Int32 offset = 0;
        // Handling a message can close the bot, as a kick does; the remaining messages of the
        // frame are then dropped.
        while (offset < out && bot.mState != BotConnection::B_Closed) {
            const char* message = decoded + offset;
            const Engine::Int32 rest = out - offset;
            Engine::Int32 length = rest;  // an id it does not know takes the rest
            switch (static_cast<Engine::UInt8>(message[0])) {
                case S2C_Ping:
                    // A ping is either the greeting record or a bare id byte. It counts as the
                    // greeting only when it fills the rest exactly; otherwise one byte is taken
                    // and the splitting goes on right behind it.
                    length = rest == static_cast<Engine::Int32>(sizeof(S2CPing)) ? rest : 1;
                    break;
                case S2C_Waiting:
                    length = sizeof(S2CWaiting);
                    break;
                case S2C_Login:
                    if (rest >= static_cast<Engine::Int32>(sizeof(S2CLogin))) {
                        S2CLogin header;
                        std::memcpy(&header, message, sizeof(header));
                        // Both lengths come from the wire, so they are added in 64 bits. A sum
                        // that is not positive or exceeds rest takes the rest.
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
                case kDayChangedId:
                    length = 1;
                    break;
                case kNotifyModifiedId:
                    length = kNotifyModifiedSize;
                    break;
                case S2C_TextProtocol:
                    if (rest >= kTextHeaderSize) {
                        Engine::Int16 size = 0;
                        std::memcpy(&size, message + 1, sizeof(size));
                        // A negative size can bring this to zero or below; the check after the
                        // switch then replaces it with rest.
                        length = kTextHeaderSize + size;
                    }
                    break;
                case S2C_LotteryBase:
                    length = sizeof(S2CLotteryBase);
                    break;
                case S2C_OpenMenu:
                    if (rest >= kMenuHeaderSize) {
                        Engine::Int16 items = 0;
                        Engine::Int16 text = 0;
                        std::memcpy(&items, message + 5, sizeof(items));
                        std::memcpy(&text, message + 7, sizeof(text));
                        // Two items and 10 bytes of text give 9 + 2 x 64 + 10 = 147.
                        length = kMenuHeaderSize + kMenuItemSize * items + text;
                    }
                    break;
                default:
                    break;
            }
            // Each helper answers 0 for an id it does not handle, which keeps the length found so
            // far. If two of them knew the same id, the later one would win. The results kept in
            // named variables also decide below which list the message goes to.
            if (const Engine::Int32 pay = payMessageLength(message, rest)) length = pay;
            if (const Engine::Int32 scene = BotScene::messageLength(message, rest)) length = scene;
            const Engine::Int32 dungeon = dungeonMessageLength(message, rest);
            if (dungeon != 0) length = dungeon;
            if (const Engine::Int32 pet = petMessageLength(message, rest)) length = pet;
            if (const Engine::Int32 item = BotItemMessages::length(message, rest)) length = item;
            const Engine::Int32 social = BotSocial::messageLength(message, rest);
            if (social != 0) length = social;
            const Engine::Int32 battle = BotBattle::messageLength(message, rest);
            if (battle != 0) length = battle;
            const Engine::Int32 guild = BotGuild::messageLength(message, rest);
            if (guild != 0) length = guild;
            const Engine::Int32 match = BotMatch::messageLength(message, rest);
            if (match != 0) length = match;
            // From here on length is at least 1 and at most rest. That makes offset advance, so
            // the loop ends, and keeps the copies below inside the decoded bytes.
            if (length <= 0 || length > rest) length = rest;
            recordPayMessage(bot, message, length);
            recordSceneMessage(bot, message, length);
            if (dungeon != 0) {
                std::lock_guard<std::mutex> lock(mStatsMutex);
                mDungeonMessages[bot.mIndex].emplace_back(message, static_cast<size_t>(length));
            }
            // Asked again with the final length: another id gives 0, which cannot equal a length
            // of at least 1.
            if (petMessageLength(message, length) == length) {
                std::lock_guard<std::mutex> lock(mStatsMutex);
                mPetMessages[bot.mIndex].emplace_back(message, static_cast<size_t>(length));
            }
            recordItemMessage(bot, message, length);
            if (social != 0) {
                std::lock_guard<std::mutex> lock(mStatsMutex);
                mSocialMessages[bot.mIndex].emplace_back(message, static_cast<size_t>(length));
            }
            if (battle != 0) {
                std::lock_guard<std::mutex> lock(mStatsMutex);
                mBattleMessages[bot.mIndex].emplace_back(message, static_cast<size_t>(length));
            }
            if (guild != 0) {
                std::lock_guard<std::mutex> lock(mStatsMutex);
                mGuildMessages[bot.mIndex].emplace_back(message, static_cast<size_t>(length));
            }
            if (match != 0) {
                std::lock_guard<std::mutex> lock(mStatsMutex);
                mMatchMessages[bot.mIndex].emplace_back(message, static_cast<size_t>(length));
            }
            recordLotteryMessage(bot, message, length);
            // Comes last because it may change the bot's state or close it; the lists filled above
            // already hold the message by then.
            onMessage(bot, message, length);
            offset += length;
        }
    }
}

// Only queues the message, so any thread may call it. The pool thread sends it in a later round,
// once the bot is logged in, and until then it waits in mOutbox.
void BotPool::sendScriptMessage(Engine::Int32 botIndex, const std::string& message) {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    mOutbox.emplace_back(botIndex, message);
}

// Like the other list getters, this returns a copy made under the lock, and an empty list for an
// index outside the pool. The copy's size is what a caller can pass as seen to the matching wait.
std::vector<std::string> BotPool::scriptMessages(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mScriptMessages.size()) return {};
    return mScriptMessages[static_cast<size_t>(botIndex)];
}

// Take seen before sending the request: an answer that arrives before the wait begins is then
// still found. An empty string means the time ran out.
std::string BotPool::waitForScriptMessage(Engine::Int32 botIndex, size_t seen,
                                          int timeoutMs) const {
    return waitInList(mScriptMessages, botIndex, seen, anyMessage, timeoutMs);
}

// Reads mClosedBots and not the bot's mState, which the pool thread changes without always holding
// the lock. An index outside the pool gives false.
bool BotPool::isClosed(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    return botIndex >= 0 && static_cast<size_t>(botIndex) < mClosedBots.size() &&
           mClosedBots[static_cast<size_t>(botIndex)];
}

std::vector<BotPlayerInfo> BotPool::playerInfos(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mPlayerInfos.size()) return {};
    return mPlayerInfos[static_cast<size_t>(botIndex)];
}

// Reads the fixed header, then the roles twice: the first role's base record on its own, and all
// roles with their items through readRoles. If readRoles fails, mRoles stays empty, but the other
// values are still stored. The parsing is done before the lock is taken, which keeps the lock
// short.
void BotPool::recordPlayerInfo(BotConnection& bot, const char* data, Engine::Int32 length) {
    if (length < static_cast<Engine::Int32>(sizeof(S2CGetPlayerInfo))) {
        std::lock_guard<std::mutex> lock(mStatsMutex);
        ++mStats.mBadFrames;
        return;
    }
    S2CGetPlayerInfo header;
    std::memcpy(&header, data, sizeof(header));
    const PlayerInfoValues& values = header.mValues;
    BotPlayerInfo info;
    // The text fields have a fixed width, and a text that fills its field has no terminating zero,
    // so strnlen limits the read.
    info.mUUID.assign(values.mUUID, strnlen(values.mUUID, sizeof(values.mUUID)));
    info.mAccount.assign(values.mAccount, strnlen(values.mAccount, sizeof(values.mAccount)));
    info.mName.assign(values.mName, strnlen(values.mName, sizeof(values.mName)));
    info.mLevel = values.mLevel;
    info.mRoleNum = header.mRoleNum;
    info.mPetNum = header.mPetNum;
    // The role records follow the header; only the first one starts at a known place.
    if (header.mRoleNum > 0 &&
        length >= static_cast<Engine::Int32>(sizeof(header) + sizeof(RoleInfo))) {
        RoleInfo role;
        std::memcpy(&role, data + sizeof(header), sizeof(role));
        info.mFirstRoleID = role.mID;
        info.mFirstRoleJob = role.mJob;
    }
    info.mVitality = values.mVitality;
    info.mMoney = values.mMoney;
    info.mGoldMoney = values.mGoldMoney;
    info.mSpar = values.mSpar;
    // readRoles moves this forward from the end of the header, where the role records begin.
    Engine::Int32 offset = sizeof(header);
    std::vector<BotRole> roles;
    if (BotItemMessages::readRoles(data, length, offset, header.mRoleNum, roles)) {
        info.mRoles = roles;
    }
    std::lock_guard<std::mutex> lock(mStatsMutex);
    // Skipped without roles, so a message whose roles could not be read does not replace the worn
    // items already known.
    if (!info.mRoles.empty()) BotItemMessages::applyRoles(mItems[bot.mIndex], info.mRoles);
    mPlayerInfos[bot.mIndex].push_back(std::move(info));
}

// Sorts the outbox under the lock but sends after releasing it: sendMessage may call closeBot,
// which locks the same mutex.
void BotPool::sendScriptMessages() {
    std::vector<std::pair<Engine::Int32, std::string>> ready;
    {
        std::lock_guard<std::mutex> lock(mStatsMutex);
        std::vector<std::pair<Engine::Int32, std::string>> waiting;
        // With bot 1 not yet logged in and bot 2 playing, an outbox of (1, A), (2, B), (1, C)
        // sends B and leaves A and C waiting in that order.
        for (auto& entry : mOutbox) {
            const size_t index = static_cast<size_t>(entry.first);
            const bool bound = entry.first >= 0 && index < mBots.size() &&
                               mBots[index]->mState == BotConnection::B_LoggedIn;
            // A bot's messages keep their order: one waiting holds back those after it.
            bool heldBack = !bound;
            for (const auto& held : waiting) heldBack = heldBack || held.first == entry.first;
            (heldBack ? waiting : ready).push_back(std::move(entry));
        }
        // The lock has been held since the sorting began, so no message queued meanwhile can be
        // lost here.
        mOutbox.swap(waiting);
    }
    // When one send closes a bot, sendMessage refuses the bot's later messages, and these are
    // dropped rather than queued again.
    for (const auto& entry : ready) {
        (void)sendMessage(*mBots[static_cast<size_t>(entry.first)], entry.second);
    }
}

// Advances a bot's state by one whole message from onReadable, which passes a length of at least
// 1, so the id can be read. Cases that count or store something take mStatsMutex themselves. Other
// ids change nothing here.
void BotPool::onMessage(BotConnection& bot, const char* data, Engine::Int32 length) {
    switch (static_cast<Engine::UInt8>(data[0])) {
        case S2C_TextProtocol:
        case S2C_OpenMenu: {
            std::lock_guard<std::mutex> lock(mStatsMutex);
            mScriptMessages[bot.mIndex].emplace_back(data, static_cast<size_t>(length));
            break;
        }
        case S2C_GetPlayerInfo: {
            recordPlayerInfo(bot, data, length);
            break;
        }
        case S2C_Ping: {
            if (length == static_cast<Engine::Int32>(sizeof(S2CPing))) {
                S2CPing greeting;
                std::memcpy(&greeting, data, sizeof(greeting));
                // Only a greeting with the expected version makes the bot ready to log in. With
                // another version it stays in B_Connected, which sendLogins passes over.
                if (greeting.mVersion == kProtocolVersion &&
                    bot.mState == BotConnection::B_Connected) {
                    bot.mState = BotConnection::B_Greeted;
                    std::lock_guard<std::mutex> lock(mStatsMutex);
                    ++mStats.mGreeted;
                }
            }
            // The greeting and the bare ping are both answered, and for a returning bot this goes
            // out before its re-login.
            if (sendMessage(bot, std::string(1, static_cast<char>(C2S_Ping)))) {
                std::lock_guard<std::mutex> lock(mStatsMutex);
                ++mStats.mPingsAnswered;
            }
            if (bot.mComingBack && bot.mState == BotConnection::B_Greeted) {
                // Cleared before sending, so one reconnect leads to one attempt from here. While
                // it is set, sendLogins leaves the bot alone and the two cannot both log it in.
                bot.mComingBack = false;
                if (bot.mSession.empty()) {
                    sendLogin(bot);
                } else {
                    C2SReLogin request{};
                    // The request starts zeroed, so a session shorter than the field is padded
                    // with zeros; a longer one is cut to the field.
                    request.mProtocol = C2S_ReLogin;
                    std::memcpy(request.mSessionID, bot.mSession.data(),
                                std::min(bot.mSession.size(), sizeof(request.mSessionID)));
                    if (sendMessage(bot, std::string(reinterpret_cast<const char*>(&request),
                                                     sizeof(request)))) {
                        bot.mState = BotConnection::B_ReLoginSent;
                        bot.mSentAt = Clock::now();
                        std::lock_guard<std::mutex> lock(mStatsMutex);
                        ++mStats.mReLoginsSent;
                    }
                }
            }
            break;
        }
        case S2C_Login: {
            if (length < static_cast<Engine::Int32>(sizeof(S2CLogin))) break;
            S2CLogin answer;
            std::memcpy(&answer, data, sizeof(answer));
            const double ms = msSince(bot.mSentAt);
            // Must be read before the state changes below, since it decides which counter and
            // which latency list the answer belongs to.
            const bool reLogin = bot.mState == BotConnection::B_ReLoginSent;
            // Only sendLogin added to mInFlight. Taking one off for a re-login too would make the
            // count too low and let through more requests than the limit.
            if (bot.mState == BotConnection::B_LoginSent) --mInFlight;
            // The session is taken only if the header and both announced parts add up to the
            // message's exact length; otherwise the previous one stays. It lies behind the extra
            // data.
            if (answer.mResult == 1 && answer.mSessionIDLength > 0 &&
                static_cast<Engine::Int64>(sizeof(answer)) + answer.mExtraDataLength +
                        answer.mSessionIDLength ==
                    length) {
                bot.mSession.assign(data + sizeof(answer) + answer.mExtraDataLength,
                                    static_cast<size_t>(answer.mSessionIDLength));
            }
            // Must come before the lock below, because record takes the same mutex and std::mutex
            // cannot be locked twice by one thread.
            record(reLogin ? BL_ReLogin : BL_Login, ms);
            std::lock_guard<std::mutex> lock(mStatsMutex);
            mSessions[bot.mIndex] = bot.mSession;
            if (answer.mResult == 1) {
                if (reLogin) {
                    ++mStats.mReLoggedIn;
                } else {
                    ++mStats.mLoggedIn;
                    if (answer.mCreated == 0) ++mStats.mMustCreate;
                }
                // A bot whose account has no player yet waits in B_MustCreate for sendCreates.
                // This applies to a re-login as well.
                bot.mState =
                    answer.mCreated ? BotConnection::B_LoggedIn : BotConnection::B_MustCreate;
            } else {
                ++mStats.mRefused;
                // Makes the bot eligible for sendLogins again, so a refused login is repeated
                // while logins are wanted.
                bot.mState = BotConnection::B_Greeted;
            }
            break;
        }
        case S2C_Create: {
            if (length != static_cast<Engine::Int32>(sizeof(S2CCreate))) break;
            // An answer nobody waits for is ignored; counting it would lower mInFlight without a
            // request to match.
            if (bot.mState != BotConnection::B_CreateSent) break;
            --mInFlight;
            record(BL_Create, msSince(bot.mSentAt));
            std::lock_guard<std::mutex> lock(mStatsMutex);
            // The byte after the id is the result. Anything but 1 puts the bot back to
            // B_MustCreate, where sendCreates can try again.
            if (data[1] == 1) {
                ++mStats.mCreated;
                bot.mState = BotConnection::B_LoggedIn;
            } else {
                ++mStats.mCreateRefused;
                bot.mState = BotConnection::B_MustCreate;
            }
            break;
        }
        // The inner block releases the lock before closeBot, which takes it again.
        case S2C_Kick: {
            {
                std::lock_guard<std::mutex> lock(mStatsMutex);
                ++mStats.mKicked;
            }
            closeBot(bot);
            break;
        }
        default:
            break;
    }
}

// Sends the header, then the code, then the device description. The state, the clock and mInFlight
// change only after the send worked. If the token cannot be stored, the bot stays in B_Greeted and
// a later round tries again with a new token.
void BotPool::sendLogin(BotConnection& bot) {
    std::string code = identifyCode(bot.mAccount);
    if (mConfig.mAuthType == kAuthInternal) {
        // The counter and the UUID make each token different, so a repeated login does not reuse
        // the store entry of an earlier one.
        code = "tok-" + bot.mAccount + "-" + std::to_string(++mTokenCounter) + "-" +
               Engine::StringUtils::genUUID();
        // The token has to be in the store before the login leaves, or the server could look for
        // it too early.
        if (!storeToken(code, bot.mAccount)) {
            std::lock_guard<std::mutex> lock(mStatsMutex);
            ++mStats.mTokenErrors;
            return;
        }
    }
    const std::string description = !mConfig.mDeviceDescription.empty()
                                        ? mConfig.mDeviceDescription
                                        : "{\"DeviceId\":\"" + bot.mAccount + "\"}";
    // The texts follow without terminators; these two sizes are what separates them.
    const C2SLogin header{C2S_Login,
                          static_cast<Engine::Int8>(mConfig.mAuthType),
                          kDeviceLinux,
                          mConfig.mServerID,
                          static_cast<Engine::Int32>(code.size()),
                          static_cast<Engine::Int32>(description.size())};
    std::string message(reinterpret_cast<const char*>(&header), sizeof(header));
    message += code;
    message += description;
    if (!sendMessage(bot, message)) return;
    bot.mState = BotConnection::B_LoginSent;
    bot.mSentAt = Clock::now();
    ++mInFlight;
    std::lock_guard<std::mutex> lock(mStatsMutex);
    ++mStats.mLoginsSent;
}

// Fills the free places up to mMaxInFlight and leaves the others for later rounds: with a limit of
// 50 and 48 unanswered, two logins go out. The walk starts at the front, so bots with lower
// indexes go first.
void BotPool::sendLogins() {
    for (std::unique_ptr<BotConnection>& bot : mBots) {
        if (mInFlight >= mConfig.mMaxInFlight) return;
        if (bot->mState == BotConnection::B_Greeted && !bot->mComingBack) sendLogin(*bot);
    }
}

// Logins and creates share the mMaxInFlight limit, and sendLogins runs first in a round, so
// creates use the places it leaves.
void BotPool::sendCreates() {
    for (std::unique_ptr<BotConnection>& bot : mBots) {
        if (mInFlight >= mConfig.mMaxInFlight) return;
        if (bot->mState != BotConnection::B_MustCreate) continue;
        C2SCreate request{};
        request.mProtocol = C2S_Create;
        // Copies at most one byte less than the field holds. As the request starts zeroed, the
        // name keeps a terminating zero even when cut.
        std::memcpy(request.mName, bot->mAccount.data(),
                    std::min(bot->mAccount.size(), sizeof(request.mName) - 1));
        request.mIcon = kIcon;
        if (!sendMessage(*bot,
                         std::string(reinterpret_cast<const char*>(&request), sizeof(request))))
            continue;
        bot->mState = BotConnection::B_CreateSent;
        bot->mSentAt = Clock::now();
        ++mInFlight;
        std::lock_guard<std::mutex> lock(mStatsMutex);
        ++mStats.mCreatesSent;
    }
}

// Replaces the connection of each logged-in bot and skips those in other states. It does not go
// through closeBot, which would mark the bot closed and count it. The connects run one after
// another on the pool thread, so the other bots wait meanwhile.
void BotPool::reconnectAll() {
    for (size_t index = 0; index < mBots.size(); ++index) {
        BotConnection& bot = *mBots[index];
        if (bot.mState != BotConnection::B_LoggedIn) continue;
        epoll_ctl(mEpoll, EPOLL_CTL_DEL, bot.mFd, nullptr);
        close(bot.mFd);
        bot.mFd = -1;
        // A successful open leaves the bot in B_Connected. This flag then makes the server's
        // greeting start the re-login.
        bot.mComingBack = openSocket(bot, index);
        if (!bot.mComingBack) {
            bot.mState = BotConnection::B_Closed;
            std::lock_guard<std::mutex> lock(mStatsMutex);
            ++mStats.mClosed;
        }
    }
}

// Stores the token in Redis and waits for the answer on the pool thread. The connection opens on
// first use and is kept. After a failure it is closed, so that a late answer cannot be mistaken
// for the answer to the next command.
bool BotPool::storeToken(const std::string& token, const std::string& account) {
    if (mRedis < 0) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(mConfig.mRedisPort);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        mRedis = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Limits each single recv, so a silent store cannot hold up the loop without end.
        const timeval timeout{kRedisTimeoutSeconds, 0};
        if (mRedis < 0 ||
            setsockopt(mRedis, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0 ||
            ::connect(mRedis, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            if (mRedis >= 0) close(mRedis);
            mRedis = -1;
            return false;
        }
    }
    // SET token account EX seconds, in the store's own request form.
    const std::string seconds = std::to_string(kTokenSeconds);
    // "*5" announces five parts: SET, token, account, EX and seconds. Each part is its length and
    // then its bytes, both ended by CR LF; the account bot12 goes out as $5 and bot12. The lengths
    // count bytes, so they must come from size().
    std::string command = "*5\r\n$3\r\nSET\r\n";
    for (const std::string* part : {&token, &account}) {
        command += "$" + std::to_string(part->size()) + "\r\n" + *part + "\r\n";
    }
    command += "$2\r\nEX\r\n$" + std::to_string(seconds.size()) + "\r\n" + seconds + "\r\n";
    // MSG_NOSIGNAL turns a connection closed by the store into an error result instead of a
    // SIGPIPE, which would end the process.
    if (send(mRedis, command.data(), command.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(command.size())) {
        close(mRedis);
        mRedis = -1;
        return false;
    }
    char reply[5];
    size_t got = 0;
    // The five bytes of "+OK" and its CR LF may arrive in pieces. A closed connection or a timeout
    // ends the loop early, and the size check below then fails.
    while (got < sizeof(reply)) {
        const ssize_t n = recv(mRedis, reply + got, sizeof(reply) - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got != sizeof(reply) || std::memcmp(reply, "+OK\r\n", sizeof(reply)) != 0) {
        close(mRedis);
        mRedis = -1;
        return false;
    }
    return true;
}

// Puts the length in front and sends the bytes uncompressed: a 10-byte message gives 12, so the
// frame starts with 0x0C 0x00. Messages over 65533 bytes are refused, since the length has 16
// bits. A failed send closes the bot, so callers must check the result before setting a new state,
// and must not hold mStatsMutex.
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

// The first line makes a second call harmless, so the bot is counted as closed once. Locks
// mStatsMutex, which the caller must therefore not hold.
void BotPool::closeBot(BotConnection& bot) {
    if (bot.mState == BotConnection::B_Closed) return;
    // Has to come before the state changes: a bot lost while it waits for an answer gives back its
    // place, or the in-flight limit would slowly fill up and stop the logins.
    if (bot.mState == BotConnection::B_LoginSent || bot.mState == BotConnection::B_CreateSent)
        --mInFlight;
    bot.mState = BotConnection::B_Closed;
    if (bot.mFd >= 0) {
        epoll_ctl(mEpoll, EPOLL_CTL_DEL, bot.mFd, nullptr);
        close(bot.mFd);
        bot.mFd = -1;
    }
    std::lock_guard<std::mutex> lock(mStatsMutex);
    ++mStats.mClosed;
    if (bot.mIndex < mClosedBots.size()) mClosedBots[bot.mIndex] = true;
}

// ---- Purchases ----

void BotPool::requestProducts(Engine::Int32 botIndex, Engine::Int8 payType) {
    const C2SIAPGetAllProducts request{C2S_IAPGetAllProducts, payType};
    sendScriptMessage(botIndex,
                      std::string(reinterpret_cast<const char*>(&request), sizeof(request)));
}

// The product id follows the record directly, and its length in the record tells where it ends.
void BotPool::requestOrderSerial(Engine::Int32 botIndex, Engine::Int8 payType,
                                 const std::string& productID) {
    const C2SIAPGetOrderSerial request{C2S_IAPGetOrderSerial, payType,
                                       static_cast<Engine::Int32>(productID.size())};
    sendScriptMessage(
        botIndex,
        std::string(reinterpret_cast<const char*>(&request), sizeof(request)) + productID);
}

// The receipt comes before the order serial, with nothing between them; the two lengths must keep
// that order for the receiver to split them.
void BotPool::payForProduct(Engine::Int32 botIndex, Engine::Int8 payType,
                            const std::string& receipt, const std::string& orderSerial) {
    const C2SPayForProduct request{C2S_IAPPayForProduct, payType,
                                   static_cast<Engine::Int32>(receipt.size()),
                                   static_cast<Engine::Int32>(orderSerial.size())};
    sendScriptMessage(
        botIndex, std::string(reinterpret_cast<const char*>(&request), sizeof(request)) + receipt +
                      orderSerial);
}

std::vector<std::string> BotPool::payMessages(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mPayMessages.size()) return {};
    return mPayMessages[static_cast<size_t>(botIndex)];
}

// Gives 0 for an id that is not a purchase answer, which tells the splitter to keep its own
// length.
Engine::Int32 BotPool::payMessageLength(const char* message, Engine::Int32 rest) {
    // Lengths are summed in 64 bits; a message that announces more than is there takes the
    // rest of the frame.
    Engine::Int64 whole = 0;
    switch (static_cast<Engine::UInt8>(message[0])) {
        case S2C_IAPGetAllProducts: {
            S2CIAPGetAllProducts header;
            if (rest < static_cast<Engine::Int32>(sizeof(header))) return rest;
            std::memcpy(&header, message, sizeof(header));
            whole = sizeof(header);
            // The entries differ in size, so the end is found by walking them. Two products with
            // ids of 5 and 7 bytes add 2 x sizeof(IAPProductInfo) + 12 to the header.
            for (Engine::Int16 i = 0; i < header.mProductNum; ++i) {
                IAPProductInfo info;
                // Tested before each copy, because mProductNum may announce more entries than the
                // frame holds.
                if (whole + static_cast<Engine::Int64>(sizeof(info)) > rest) return rest;
                std::memcpy(&info, message + whole, sizeof(info));
                // A negative length would move the position back and break the walk.
                if (info.mProductIDLength < 0) return rest;
                whole += static_cast<Engine::Int64>(sizeof(info)) + info.mProductIDLength;
            }
            break;
        }
        case S2C_IAPPayForProduct: {
            S2CIAPPayForProduct header;
            if (rest < static_cast<Engine::Int32>(sizeof(header))) return rest;
            std::memcpy(&header, message, sizeof(header));
            whole = static_cast<Engine::Int64>(sizeof(header)) + header.mOrderSerialLength;
            break;
        }
        case S2C_IAPGetOrderSerial: {
            S2CIAPGetOrderSerial header;
            if (rest < static_cast<Engine::Int32>(sizeof(header))) return rest;
            std::memcpy(&header, message, sizeof(header));
            whole = static_cast<Engine::Int64>(sizeof(header)) + header.mProductIDLength +
                    header.mOrderSerialLength;
            break;
        }
        default:
            return 0;
    }
    return whole > 0 && whole <= rest ? static_cast<Engine::Int32>(whole) : rest;
}

// Sorts by id into two lists: purchase answers and the notices of kPayAttributes go to
// mPayMessages, arena answers to mArenaMessages. Anything else is left to the other recorders.
void BotPool::recordPayMessage(BotConnection& bot, const char* data, Engine::Int32 length) {
    const Engine::UInt8 id = static_cast<Engine::UInt8>(data[0]);
    bool wanted =
        id == S2C_IAPGetAllProducts || id == S2C_IAPPayForProduct || id == S2C_IAPGetOrderSerial;
    if (id == kNotifyModifiedId && length == kNotifyModifiedSize) {
        // The attribute type is two bytes, low byte first, behind the id: bytes 22 and 0 give 22,
        // which is in kPayAttributes.
        const Engine::UInt16 type = static_cast<Engine::UInt16>(
            static_cast<Engine::UInt8>(data[1]) | (static_cast<Engine::UInt8>(data[2]) << 8));
        for (const Engine::UInt16 attribute : kPayAttributes) wanted = wanted || type == attribute;
    }
    // Each arena answer is a frame of its own, so it takes the rest of its frame.
    if (id >= S2C_GetArenaInfo && id <= S2C_GetArenaTop) {
        std::lock_guard<std::mutex> lock(mStatsMutex);
        mArenaMessages[bot.mIndex].emplace_back(data, static_cast<size_t>(length));
        return;
    }
    if (!wanted) return;
    std::lock_guard<std::mutex> lock(mStatsMutex);
    mPayMessages[bot.mIndex].emplace_back(data, static_cast<size_t>(length));
}

// ---- Scenes ----

void BotPool::enterScene(Engine::Int32 botIndex, Engine::Int32 sceneID) {
    sendScriptMessage(botIndex, BotScene::enterScene(sceneID));
}

void BotPool::leaveScene(Engine::Int32 botIndex) {
    sendScriptMessage(botIndex, BotScene::leaveScene());
}

void BotPool::moveTo(Engine::Int32 botIndex, Engine::Int32 x, Engine::Int32 y) {
    sendScriptMessage(botIndex, BotScene::moveTo(x, y));
}

std::vector<std::string> BotPool::sceneMessages(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mSceneMessages.size()) return {};
    return mSceneMessages[static_cast<size_t>(botIndex)];
}

std::string BotPool::waitForSceneMessage(Engine::Int32 botIndex, size_t seen, int timeoutMs) const {
    return waitInList(mSceneMessages, botIndex, seen, anyMessage, timeoutMs);
}

// Kept only when BotScene reports exactly the length the splitter settled on.
void BotPool::recordSceneMessage(BotConnection& bot, const char* data, Engine::Int32 length) {
    if (BotScene::messageLength(data, length) != length) return;
    std::lock_guard<std::mutex> lock(mStatsMutex);
    mSceneMessages[bot.mIndex].emplace_back(data, static_cast<size_t>(length));
}

// The sign is the MD5 of the type, padded to four digits, and the target's name: type 1 and the
// name abc sign "0001abc". The buffer takes names of up to 123 bytes whole. The message is the
// header, the name and the sign, in the order of the header's lengths.
std::string BotPool::arenaAttackMessage(Engine::Int8 type, const std::string& targetName) {
    char text[128];
    std::snprintf(text, sizeof(text), "%04d%s", static_cast<int>(type), targetName.c_str());
    const std::string sign = Engine::StringUtils::calMD5(text);
    C2SAttackArenaPlayer header{};
    header.mProtocol = C2S_AttackArenaPlayer;
    header.mType = type;
    header.mTargetNameLength = static_cast<Engine::Int16>(targetName.size());
    header.mSignLength = static_cast<Engine::Int32>(sign.size());
    std::string message(reinterpret_cast<const char*>(&header), sizeof(header));
    return message + targetName + sign;
}

std::vector<std::string> BotPool::arenaMessages(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mArenaMessages.size()) return {};
    return mArenaMessages[static_cast<size_t>(botIndex)];
}

std::string BotPool::waitForArenaMessage(Engine::Int32 botIndex, size_t seen, int timeoutMs) const {
    return waitInList(mArenaMessages, botIndex, seen, anyMessage, timeoutMs);
}

// ---- Dungeons ----

void BotPool::requestDungeonList(Engine::Int32 botIndex, Engine::Int32 battleID) {
    const C2SGetDungeonList request{C2S_GetDungeonList, battleID};
    sendScriptMessage(botIndex,
                      std::string(reinterpret_cast<const char*>(&request), sizeof(request)));
}

// Signs the four numbers run together, each padded to four digits: scene 101, index 2, time 35 and
// star 3 give "0101000200350003". A larger number takes more digits and is not cut; even the
// longest Int32 values fit the buffer.
void BotPool::finishScene(Engine::Int32 botIndex, Engine::Int32 sceneID, Engine::Int32 sceneIndex,
                          Engine::Int32 costTime, Engine::Int8 star) {
    char text[64];
    std::snprintf(text, sizeof(text), "%04d%04d%04d%04d", sceneID, sceneIndex, costTime, star);
    const std::string sign = Engine::StringUtils::calMD5(text);
    const C2SFinishScene request{C2S_FinishScene, sceneID, sceneIndex,
                                 costTime,        star,    static_cast<Engine::Int32>(sign.size())};
    sendScriptMessage(botIndex,
                      std::string(reinterpret_cast<const char*>(&request), sizeof(request)) + sign);
}

std::vector<std::string> BotPool::dungeonMessages(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mDungeonMessages.size()) return {};
    return mDungeonMessages[static_cast<size_t>(botIndex)];
}

// Gives 0 for an id that is neither of the two dungeon answers.
Engine::Int32 BotPool::dungeonMessageLength(const char* message, Engine::Int32 rest) {
    // Sums in 64 bits; negative counts or more than is there take the rest of the frame.
    Engine::Int64 whole = 0;
    switch (static_cast<Engine::UInt8>(message[0])) {
        case S2C_FinishScene: {
            S2CFinishScene header;
            if (rest < static_cast<Engine::Int32>(sizeof(header))) return rest;
            std::memcpy(&header, message, sizeof(header));
            // Both counts are tested one by one, since a negative one could cancel out the other
            // and leave a sum that looks right.
            if (header.mLoot.mResNum < 0 || header.mLoot.mItemNum < 0) return rest;
            whole = static_cast<Engine::Int64>(sizeof(header)) +
                    static_cast<Engine::Int64>(sizeof(ResBase)) * header.mLoot.mResNum +
                    static_cast<Engine::Int64>(sizeof(ItemBase)) * header.mLoot.mItemNum;
            break;
        }
        case S2C_GetDungeonList: {
            S2CGetDungeonList header;
            if (rest < static_cast<Engine::Int32>(sizeof(header))) return rest;
            std::memcpy(&header, message, sizeof(header));
            if (header.mDungeonNum < 0 || header.mBattleRewardNum < 0) return rest;
            whole = sizeof(header);
            // Each dungeon carries its own number of loot ids, so its record must be read to find
            // the next one. A dungeon with 3 of them takes sizeof(DungeonInfo) + 12 bytes.
            for (Engine::Int16 i = 0; i < header.mDungeonNum; ++i) {
                DungeonInfo info;
                if (whole + static_cast<Engine::Int64>(sizeof(info)) > rest) return rest;
                std::memcpy(&info, message + whole, sizeof(info));
                if (info.mLootNum < 0) return rest;
                whole += static_cast<Engine::Int64>(sizeof(info)) +
                         static_cast<Engine::Int64>(sizeof(Engine::Int32)) * info.mLootNum;
            }
            // Each reward is three Int32 behind the last dungeon, so 4 rewards add 48 bytes.
            whole +=
                static_cast<Engine::Int64>(3 * sizeof(Engine::Int32)) * header.mBattleRewardNum;
            break;
        }
        default:
            return 0;
    }
    return whole > 0 && whole <= rest ? static_cast<Engine::Int32>(whole) : rest;
}

// ---- Pets ----

namespace {

// The result of an invoke answer that carries the new pet's block.
constexpr Engine::Int8 kPetResultOk = 1;

// Little-endian Int32 fields of a request.
void appendInt32(std::string& message, Engine::Int32 value) {
    // Shifting the unsigned value makes the result independent of the host's byte order and of the
    // sign: -2 becomes FE FF FF FF.
    for (int i = 0; i < 4; ++i) {
        message += static_cast<char>((static_cast<Engine::UInt32>(value) >> (8 * i)) & 0xFF);
    }
}

// Puts the fields directly behind the id without padding, so two fields give 9 bytes. They must be
// listed in wire order.
std::string petRequest(Engine::UInt8 id, std::initializer_list<Engine::Int32> fields) {
    std::string message(1, static_cast<char>(id));
    for (Engine::Int32 field : fields) appendInt32(message, field);
    return message;
}

}  // namespace

void BotPool::invokePet(Engine::Int32 botIndex, Engine::Int32 job) {
    sendScriptMessage(botIndex, petRequest(C2S_InvokePet, {job}));
}

void BotPool::equipPet(Engine::Int32 botIndex, Engine::Int32 petIndex, Engine::Int32 order) {
    sendScriptMessage(botIndex, petRequest(C2S_EquipPet, {petIndex, order}));
}

void BotPool::activatePetTalent(Engine::Int32 botIndex, Engine::Int32 petIndex,
                                Engine::Int32 talentID) {
    sendScriptMessage(botIndex, petRequest(C2S_PetTalentActivate, {petIndex, talentID}));
}

void BotPool::requestPetInfo(Engine::Int32 botIndex, Engine::Int32 petIndex) {
    sendScriptMessage(botIndex, petRequest(C2S_GetPetInfo, {petIndex}));
}

std::vector<std::string> BotPool::petMessages(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mPetMessages.size()) return {};
    return mPetMessages[static_cast<size_t>(botIndex)];
}

// Reads a PetInfo, its skills and its sign text, and returns the bytes they take. It gives 0 when
// a count is negative or the block does not fit. All checks come before the first write, so pet is
// unchanged on 0.
Engine::Int32 BotPool::readPetBlock(const char* data, Engine::Int32 length, BotPet& pet) {
    PetInfo info;
    if (length < static_cast<Engine::Int32>(sizeof(info))) return 0;
    std::memcpy(&info, data, sizeof(info));
    if (info.mSkillNum < 0 || info.mSignLength < 0) return 0;
    // Three skills and a sign of 10 bytes give sizeof(PetInfo) + 3 x sizeof(SkillInfo) + 10. This
    // one check covers the copies in the loop below too.
    const Engine::Int64 whole = static_cast<Engine::Int64>(sizeof(info)) +
                                static_cast<Engine::Int64>(info.mSkillNum) * sizeof(SkillInfo) +
                                info.mSignLength;
    if (whole > length) return 0;
    pet.mIndex = info.mIndex;
    pet.mID = info.mID;
    pet.mName.assign(info.mName, strnlen(info.mName, sizeof(info.mName)));
    pet.mJob = info.mJob;
    pet.mLevel = info.mLevel;
    pet.mStage = info.mStage;
    pet.mOrder = info.mOrder;
    pet.mFinal = {info.mFinalLife,          info.mFinalAttack,       info.mFinalDefence,
                  info.mFinalCritical,      info.mFinalAntiCritical, info.mFinalHit,
                  info.mFinalDodge,         info.mFinalStrike,       info.mFinalAntiStrike,
                  info.mFinalShieldRecover, info.mFinalShieldCD};
    pet.mBattlePoint = info.mBattlePoint;
    // A pet passed in a second time would otherwise keep its old skills in front of the new ones.
    pet.mSkills.clear();
    Engine::Int64 at = sizeof(info);
    for (Engine::Int8 i = 0; i < info.mSkillNum; ++i) {
        SkillInfo skill;
        std::memcpy(&skill, data + at, sizeof(skill));
        pet.mSkills.emplace_back(skill.mID, skill.mLevel);
        at += static_cast<Engine::Int64>(sizeof(skill));
    }
    pet.mSign.assign(data + at, static_cast<size_t>(info.mSignLength));
    return static_cast<Engine::Int32>(whole);
}

// Reads the pet block into a local that is thrown away, just to learn its size. This way length
// and content follow the same rules. Other ids give 0.
Engine::Int32 BotPool::petMessageLength(const char* message, Engine::Int32 rest) {
    // A message that announces more than is there takes the rest of the frame.
    BotPet pet;
    switch (static_cast<Engine::UInt8>(message[0])) {
        case S2C_GetPetInfo: {
            const Engine::Int32 block = readPetBlock(message + 1, rest - 1, pet);
            return block > 0 ? 1 + block : rest;
        }
        case S2C_InvokePet: {
            if (rest < static_cast<Engine::Int32>(sizeof(S2CInvokePet))) return rest;
            // A refusal ends with the fixed record, so another message may follow it in the frame.
            if (message[1] != kPetResultOk) return sizeof(S2CInvokePet);
            const Engine::Int32 header = sizeof(S2CInvokePet);
            const Engine::Int32 block = readPetBlock(message + header, rest - header, pet);
            return block > 0 ? header + block : rest;
        }
        case S2C_EquipPet:
            return rest >= static_cast<Engine::Int32>(sizeof(S2CEquipPet)) ? sizeof(S2CEquipPet)
                                                                           : rest;
        case S2C_PetTalentActivate:
            return rest >= static_cast<Engine::Int32>(sizeof(S2CPetTalentActivate))
                       ? sizeof(S2CPetTalentActivate)
                       : rest;
        case S2C_PetTalents: {
            S2CPetTalents header;
            if (rest < static_cast<Engine::Int32>(sizeof(header))) return rest;
            std::memcpy(&header, message, sizeof(header));
            if (header.mTalentsCount < 0) return rest;
            const Engine::Int64 whole =
                static_cast<Engine::Int64>(sizeof(header)) +
                static_cast<Engine::Int64>(header.mTalentsCount) * sizeof(PetTalentPair);
            return whole <= rest ? static_cast<Engine::Int32>(whole) : rest;
        }
        default:
            return 0;
    }
}

// ---- Items ----

namespace {

// The callers fill the records by position, so their arguments must follow the field order of the
// protocol structs; reordering a struct would change the meaning without a compile error where the
// types agree.
template <typename Record>
std::string bytesOf(const Record& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

}  // namespace

void BotPool::requestBag(Engine::Int32 botIndex) {
    sendScriptMessage(botIndex, bytesOf(C2SGetBagData{C2S_GetBagData}));
}

void BotPool::equipItem(Engine::Int32 botIndex, Engine::Int32 itemIndex, Engine::Int32 roleIndex) {
    sendScriptMessage(botIndex, bytesOf(C2SEquipItem{C2S_EquipItem, itemIndex, roleIndex}));
}

void BotPool::unequipItem(Engine::Int32 botIndex, Engine::Int32 roleIndex, Engine::Int8 position) {
    sendScriptMessage(botIndex, bytesOf(C2SUnequipItem{C2S_UnequipItem, roleIndex, position}));
}

// automatic goes out as one byte, 1 or 0, here and in the upgrade, advance and combine requests.
void BotPool::useItem(Engine::Int32 botIndex, Engine::Int32 itemIndex, bool automatic) {
    sendScriptMessage(botIndex, bytesOf(C2SUseItem{C2S_UseItem, itemIndex,
                                                   static_cast<Engine::Int8>(automatic)}));
}

void BotPool::dropItem(Engine::Int32 botIndex, Engine::Int32 itemIndex) {
    sendScriptMessage(botIndex, bytesOf(C2SDropItem{C2S_DropItem, itemIndex}));
}

void BotPool::sellItem(Engine::Int32 botIndex, Engine::Int32 itemIndex) {
    sendScriptMessage(botIndex, bytesOf(C2SSellItem{C2S_SellItem, itemIndex}));
}

void BotPool::upgradeItem(Engine::Int32 botIndex, Engine::Int32 itemIndex, bool automatic) {
    sendScriptMessage(botIndex, bytesOf(C2SUpgradeItem{C2S_UpgradeItem, itemIndex,
                                                       static_cast<Engine::Int8>(automatic)}));
}

void BotPool::advanceItem(Engine::Int32 botIndex, Engine::Int32 itemIndex, bool automatic) {
    sendScriptMessage(botIndex, bytesOf(C2SAdvanceItem{C2S_AdvanceItem, itemIndex,
                                                       static_cast<Engine::Int8>(automatic)}));
}

void BotPool::askAtlasLoot(Engine::Int32 botIndex, Engine::Int32 itemID) {
    sendScriptMessage(botIndex, bytesOf(C2SAtlasLoot{C2S_AtlasLoot, itemID}));
}

void BotPool::combineItem(Engine::Int32 botIndex, Engine::Int32 itemIndex, bool automatic) {
    sendScriptMessage(botIndex, bytesOf(C2SCombineItem{C2S_CombineItem, itemIndex,
                                                       static_cast<Engine::Int8>(automatic)}));
}

void BotPool::equipStone(Engine::Int32 botIndex, Engine::Int32 stoneIndex, Engine::Int8 position,
                         Engine::Int8 order) {
    sendScriptMessage(botIndex,
                      bytesOf(C2SEquipStone{C2S_EquipStone, stoneIndex, position, order}));
}

void BotPool::unequipStone(Engine::Int32 botIndex, Engine::Int8 position, Engine::Int8 order) {
    // The field behind the id goes out as 0; position and order alone say which stone is meant.
    sendScriptMessage(botIndex, bytesOf(C2SUnequipStone{C2S_UnequipStone, 0, position, order}));
}

void BotPool::combineStone(Engine::Int32 botIndex, Engine::Int8 position, Engine::Int8 order) {
    // Filled as for unequipStone, with 0 behind the id and the stone given by position and order.
    sendScriptMessage(botIndex, bytesOf(C2SCombineStone{C2S_CombineStone, 0, position, order}));
}

void BotPool::askGoldMoneyUsage(Engine::Int32 botIndex, Engine::Int32 target, Engine::Int32 param0,
                                Engine::Int32 param1) {
    sendScriptMessage(botIndex,
                      bytesOf(C2SGetGoldMoneyUsage{C2S_GetGoldMoneyUsage, target, param0, param1}));
}

// Takes the same values in the same order as askGoldMoneyUsage, so one set of arguments serves
// both the question and the use.
void BotPool::useGoldMoney(Engine::Int32 botIndex, Engine::Int32 target, Engine::Int32 param0,
                           Engine::Int32 param1) {
    sendScriptMessage(botIndex, bytesOf(C2SUseGoldMoney{C2S_UseGoldMoney, target, param0, param1}));
}

// Copies the whole record under the lock, so the caller sees one consistent state while the pool
// thread goes on changing its own. An index outside the pool gives an empty BotItems, with
// mBagSize -1.
BotItems BotPool::items(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mItems.size()) return BotItems();
    return mItems[static_cast<size_t>(botIndex)];
}

// mLoggedIn also counts bots that still have to create a player, so the second condition waits for
// those. With count 10, ten logins, four to create and three created, it still waits. Both numbers
// come from one snapshot.
bool BotPool::waitUntilPlaying(Engine::Int64 count, int timeoutMs) const {
    return pollUntil(
        [&] {
            const BotStats seen = stats();
            return seen.mLoggedIn >= count && seen.mMustCreate == seen.mCreated;
        },
        timeoutMs);
}

// Returns the last state looked at, whether done accepted it or the time ran out, so the caller
// must check it again. done gets a copy and runs without the lock, so it may call the pool's
// getters.
BotItems BotPool::waitForItems(Engine::Int32 botIndex,
                               const std::function<bool(const BotItems&)>& done,
                               int timeoutMs) const {
    BotItems seen;
    pollUntil(
        [&] {
            seen = items(botIndex);
            return done(seen);
        },
        timeoutMs);
    return seen;
}

// Called for each message, whatever its id; apply itself picks out those that concern items.
void BotPool::recordItemMessage(BotConnection& bot, const char* data, Engine::Int32 length) {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    BotItemMessages::apply(mItems[bot.mIndex], data, length);
}

// ---- Lottery ----

void BotPool::requestLotteryBase(Engine::Int32 botIndex) {
    const C2SLotteryBase request{C2S_LotteryBase};
    sendScriptMessage(botIndex,
                      std::string(reinterpret_cast<const char*>(&request), sizeof(request)));
}

void BotPool::drawLottery(Engine::Int32 botIndex, Engine::Int8 kind, Engine::Int8 action) {
    const C2SLottery request{C2S_Lottery, kind, action};
    sendScriptMessage(botIndex,
                      std::string(reinterpret_cast<const char*>(&request), sizeof(request)));
}

std::vector<std::string> BotPool::lotteryMessages(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mLotteryMessages.size()) return {};
    return mLotteryMessages[static_cast<size_t>(botIndex)];
}

// The base answer and the draw answer share one list, so the caller has to check the id of what it
// gets.
std::string BotPool::waitForLotteryMessage(Engine::Int32 botIndex, size_t seen,
                                           int timeoutMs) const {
    return waitInList(mLotteryMessages, botIndex, seen, anyMessage, timeoutMs);
}

void BotPool::recordLotteryMessage(BotConnection& bot, const char* data, Engine::Int32 length) {
    const Engine::UInt8 id = static_cast<Engine::UInt8>(data[0]);
    // The draw answer's records do not follow from its header (a prize over its stack size
    // gives several): it is the rest of its frame.
    if (id != S2C_LotteryBase && id != S2C_Lottery) return;
    std::lock_guard<std::mutex> lock(mStatsMutex);
    mLotteryMessages[bot.mIndex].emplace_back(data, static_cast<size_t>(length));
}

// ---- Social ----

std::vector<std::string> BotPool::socialMessages(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mSocialMessages.size()) return {};
    return mSocialMessages[static_cast<size_t>(botIndex)];
}

// match runs under the pool's lock, see waitInList.
std::string BotPool::waitForSocialMessage(Engine::Int32 botIndex, size_t seen,
                                          const std::function<bool(const std::string&)>& match,
                                          int timeoutMs) const {
    return waitInList(mSocialMessages, botIndex, seen, match, timeoutMs);
}

std::vector<std::string> BotPool::guildMessages(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mGuildMessages.size()) return {};
    return mGuildMessages[static_cast<size_t>(botIndex)];
}

std::string BotPool::waitForGuildMessage(Engine::Int32 botIndex, size_t seen,
                                         const std::function<bool(const std::string&)>& match,
                                         int timeoutMs) const {
    return waitInList(mGuildMessages, botIndex, seen, match, timeoutMs);
}

// The common wait for the message lists. lists is a member passed by reference and may be read
// only with mStatsMutex held. match runs under that lock, so it must not call a pool method that
// locks. Each poll starts again at seen, so match can be asked about the same message many times
// and should not count its calls.
std::string BotPool::waitInList(const std::vector<std::vector<std::string>>& lists,
                                Engine::Int32 botIndex, size_t seen,
                                const std::function<bool(const std::string&)>& match,
                                int timeoutMs) const {
    std::string found;
    pollUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mStatsMutex);
            // An index outside the pool is no error here; it keeps polling and ends as a timeout.
            if (botIndex < 0 || static_cast<size_t>(botIndex) >= lists.size()) return false;
            const auto& received = lists[static_cast<size_t>(botIndex)];
            for (size_t at = seen; at < received.size(); ++at) {
                if (match(received[at])) {
                    // Copied while the lock is held, because a later append may move the strings.
                    found = received[at];
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    // Still empty when the time ran out; a message found has at least its id byte.
    return found;
}
