#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Types.h"

class BotConnection;

// What the bots of one pool do.
struct BotConfig {
    std::string mHost = "127.0.0.1";
    Engine::UInt16 mPort = 8888;
    Engine::Int32 mServerID = 1;
    // Login channel: AT_HM (8) signs "<account>:md5(<account>|<key>)" with mHMKey; channels
    // that take any "<userid>:<sign>" get the same code; AT_DvexIOS (34) gets
    // "<account>:<ms since the epoch>:<sign>".
    Engine::Int32 mAuthType = 8;
    std::string mHMKey = "local-hm-key";
    std::string mAccountPrefix = "bot";
    // AT_Internal (1): the code is a one-time token the pool stores in Redis (key = token,
    // value = account) just before it logs in; the Redis server listens on 127.0.0.1.
    Engine::UInt16 mRedisPort = 6379;
    // Logins sent and not yet answered, at most.
    Engine::Int32 mMaxInFlight = 256;
};

// Counters of a pool; every field is a running total.
struct BotStats {
    Engine::Int64 mConnected = 0;
    Engine::Int64 mGreeted = 0;  // greetings with protocol version 1
    Engine::Int64 mPingsAnswered = 0;
    Engine::Int64 mLoginsSent = 0;
    Engine::Int64 mLoggedIn = 0;    // S2CLogin result 1
    Engine::Int64 mMustCreate = 0;  // ... with created 0
    Engine::Int64 mRefused = 0;     // S2CLogin result 0 or 2
    Engine::Int64 mClosed = 0;
    Engine::Int64 mBadFrames = 0;  // frames that did not decode
    Engine::Int64 mCreatesSent = 0;
    Engine::Int64 mCreated = 0;        // S2CCreate 1
    Engine::Int64 mCreateRefused = 0;  // S2CCreate 0, 2 or 3
    Engine::Int64 mKicked = 0;         // S2C_Kick received
    Engine::Int64 mReLoginsSent = 0;
    Engine::Int64 mReLoggedIn = 0;   // S2CLogin result 1 to a re-login
    Engine::Int64 mTokenErrors = 0;  // tokens Redis did not store
};

// What the server told a bot about its own player (the player information message): the
// values that identify him and the first role record's template id and job.
struct BotPlayerInfo {
    std::string mUUID;
    std::string mAccount;
    std::string mName;
    Engine::Int32 mLevel = 0;
    Engine::Int32 mRoleNum = 0;
    Engine::Int32 mPetNum = 0;
    Engine::Int32 mFirstRoleID = -1;  // -1: no role record
    Engine::Int32 mFirstRoleJob = -1;
};

// The latencies of one kind of request, in ms from sending to its answer.
enum BotLatency { BL_Login, BL_Create, BL_ReLogin, BL_Count };

// Many bot game clients on one epoll thread. Each connection sends plain frames, decodes
// every received frame with its own LZW decoder, splits it into messages by the lengths of
// the ids it knows, answers the greeting and every ping, and logs in when told.
//
// Threads: the owner calls connect, start, login and stop; the pool's thread does the rest.
class BotPool {
public:
    explicit BotPool(BotConfig config);
    ~BotPool();
    BotPool(const BotPool&) = delete;
    BotPool& operator=(const BotPool&) = delete;

    // Opens count more connections (blocking connects, before start); false when one fails.
    bool connect(Engine::Int32 count);
    // Starts the epoll thread.
    bool start();
    // From now on every greeted bot logs in (at most mMaxInFlight unanswered at once).
    void login() { mLoginWanted = true; }
    // From now on every bot told to create a character creates one named after its account
    // (accounts of at most 18 bytes make acceptable names).
    void create() { mCreateWanted = true; }
    // Every bot bound to a character drops its connection and comes back on a new one: by
    // its session id when its last login gave it one, else by a new login.
    void reconnect() { mReconnectWanted = true; }
    // Stops the thread and closes every connection.
    void stop();

    BotStats stats() const;
    // Milliseconds from each login sent to its answer.
    std::vector<double> loginLatencies() const { return latencies(BL_Login); }
    std::vector<double> latencies(BotLatency kind) const;
    // The session ids the bots hold, by bot (empty: none yet).
    std::vector<std::string> sessions() const;
    // The identify code the pool sends for an account.
    std::string identifyCode(const std::string& account) const;

    // Script messages. Sends a whole client message (id byte first) from the bot at
    // botIndex as soon as that bot is bound to a character; messages wait in order.
    void sendScriptMessage(Engine::Int32 botIndex, const std::string& message);
    // The script messages (text 8, menu 49) the bot at botIndex received, in order.
    std::vector<std::string> scriptMessages(Engine::Int32 botIndex) const;
    // The script message number seen (from 0) of the bot at botIndex, waiting at most
    // timeoutMs for it; "" when it does not come.
    std::string waitForScriptMessage(Engine::Int32 botIndex, size_t seen, int timeoutMs) const;
    // True once the bot at botIndex lost its connection.
    bool isClosed(Engine::Int32 botIndex) const;

    // Own player. Every player information message the bot at botIndex received, in order.
    std::vector<BotPlayerInfo> playerInfos(Engine::Int32 botIndex) const;

    // Purchases. Each sends its client message from the bot at botIndex as soon as that bot
    // is bound to a character (in order with its script messages): the product list of a
    // payment channel (9), an order serial for a product (11), the check of a store purchase
    // with its receipt and order serial (10).
    void requestProducts(Engine::Int32 botIndex, Engine::Int8 payType);
    void requestOrderSerial(Engine::Int32 botIndex, Engine::Int8 payType,
                            const std::string& productID);
    void payForProduct(Engine::Int32 botIndex, Engine::Int8 payType, const std::string& receipt,
                       const std::string& orderSerial);
    // The purchase messages the bot at botIndex received, whole and in order: product lists
    // (9), purchase results (10), order serials (11), and the attribute notices (41) of its
    // gold money, purchased gold, VIP level and purchased flag.
    std::vector<std::string> payMessages(Engine::Int32 botIndex) const;

    // Arena. A challenge message (75) of a type (0 start, 1 win, 2 loss) against a target
    // name, signed as the game client signs it; sent, like the other arena requests (73, 74,
    // 76: the id byte alone), with sendScriptMessage.
    static std::string arenaAttackMessage(Engine::Int8 type, const std::string& targetName);
    // The arena answers (73 to 76) the bot at botIndex received, whole and in order.
    std::vector<std::string> arenaMessages(Engine::Int32 botIndex) const;
    // The arena answer number seen (from 0), waiting at most timeoutMs; "" when it does not
    // come.
    std::string waitForArenaMessage(Engine::Int32 botIndex, size_t seen, int timeoutMs) const;

private:
    void loop();
    void onReadable(BotConnection& bot);
    void onMessage(BotConnection& bot, const char* data, Engine::Int32 length);
    void sendLogins();
    void sendLogin(BotConnection& bot);
    void sendCreates();
    void reconnectAll();
    bool openSocket(BotConnection& bot, size_t index);
    bool storeToken(const std::string& token, const std::string& account);
    bool sendMessage(BotConnection& bot, const std::string& message);
    void closeBot(BotConnection& bot);
    void record(BotLatency kind, double ms);
    void sendScriptMessages();
    void recordPlayerInfo(BotConnection& bot, const char* data, Engine::Int32 length);
    // The length of a purchase message at the head of rest bytes, or 0 for other ids.
    static Engine::Int32 payMessageLength(const char* message, Engine::Int32 rest);
    void recordPayMessage(BotConnection& bot, const char* data, Engine::Int32 length);

    // Set at construction
    const BotConfig mConfig;
    int mEpoll;
    // Pool thread only once started
    std::vector<std::unique_ptr<BotConnection>> mBots;
    std::unique_ptr<char[]> mDecoded;  // one decoded frame
    Engine::Int32 mInFlight;
    // Shared with the owner
    std::atomic<bool> mLoginWanted;
    std::atomic<bool> mCreateWanted;
    std::atomic<bool> mReconnectWanted;
    std::atomic<bool> mStop;
    int mRedis;  // pool thread: the token store connection, -1 until first used
    Engine::Int64 mTokenCounter;
    std::thread mThread;
    mutable std::mutex mStatsMutex;
    BotStats mStats;
    std::vector<double> mLatencies[BL_Count];
    std::vector<std::string> mSessions;
    // Script messages to send (bot index, message), received per bot, and closed bots
    // (all three guarded by mStatsMutex).
    std::vector<std::pair<Engine::Int32, std::string>> mOutbox;
    std::vector<std::vector<std::string>> mScriptMessages;
    std::vector<bool> mClosedBots;
    // The player information messages received per bot (guarded by mStatsMutex).
    std::vector<std::vector<BotPlayerInfo>> mPlayerInfos;
    // Purchase messages received per bot (guarded by mStatsMutex).
    std::vector<std::vector<std::string>> mPayMessages;
    std::vector<std::vector<std::string>> mArenaMessages;
};
