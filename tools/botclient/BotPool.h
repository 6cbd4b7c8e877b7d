#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Engine/Types.h"
#include "tools/botclient/BotItems.h"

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
    // The device description every login carries; empty sends {"DeviceId":"<account>"}.
    std::string mDeviceDescription;
    // AT_Internal (1): the code is a one-time token the pool stores in Redis (key = token,
    // value = account) just before it logs in; the Redis server listens on 127.0.0.1.
    Engine::UInt16 mRedisPort = 6379;
    // Logins sent and not yet answered, at most.
    Engine::Int32 mMaxInFlight = 256;
    // Niceness of the pool's thread (0 leaves it as the caller's). A benchmark that runs the
    // bots on the server's own machine raises it, so that they stand for clients on machines
    // of their own and give the server's threads way.
    Engine::Int32 mNice = 0;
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

    // Every count on one line ("bots N greeted N ... token errors N").
    std::string describe() const;

    // Adds every count of another pool.
    BotStats& operator+=(const BotStats& other) {
        mConnected += other.mConnected;
        mGreeted += other.mGreeted;
        mPingsAnswered += other.mPingsAnswered;
        mLoginsSent += other.mLoginsSent;
        mLoggedIn += other.mLoggedIn;
        mMustCreate += other.mMustCreate;
        mRefused += other.mRefused;
        mClosed += other.mClosed;
        mBadFrames += other.mBadFrames;
        mCreatesSent += other.mCreatesSent;
        mCreated += other.mCreated;
        mCreateRefused += other.mCreateRefused;
        mKicked += other.mKicked;
        mReLoginsSent += other.mReLoginsSent;
        mReLoggedIn += other.mReLoggedIn;
        mTokenErrors += other.mTokenErrors;
        return *this;
    }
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
    Engine::Int32 mVitality = 0;
    Engine::Int32 mMoney = 0;
    Engine::Int32 mGoldMoney = 0;
    Engine::Int32 mSpar = 0;
    // Every role record with what it wears (empty when the records did not read).
    std::vector<BotRole> mRoles;
};

// A pet block as a bot reads it (the pet information, invoke and growth answers).
struct BotPet {
    Engine::Int32 mIndex = -1;
    Engine::Int32 mID = 0;
    std::string mName;
    Engine::Int32 mJob = 0;
    Engine::Int32 mLevel = 0;
    Engine::Int32 mStage = 0;
    Engine::Int32 mOrder = 0;
    std::vector<Engine::Int32> mFinal;  // the eleven final attributes
    Engine::Int32 mBattlePoint = 0;
    std::vector<std::pair<Engine::Int32, Engine::Int32>> mSkills;  // (id, level)
    std::string mSign;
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
    // True once count bots are logged in and every bot told to create has created, waiting at
    // most timeoutMs. A message sent before its bot is bound would be dropped by the world.
    bool waitUntilPlaying(Engine::Int64 count, int timeoutMs) const;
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

    // Scenes. Each sends its client message from the bot at botIndex as soon as that bot is
    // bound to a character (in order with its other messages): entering a scene, leaving it,
    // walking to (x, y) on the map.
    void enterScene(Engine::Int32 botIndex, Engine::Int32 sceneID);
    void leaveScene(Engine::Int32 botIndex);
    void moveTo(Engine::Int32 botIndex, Engine::Int32 x, Engine::Int32 y);
    // The scene messages (ids 14 to 17 and 43 to 45, see SceneMessages.h) the bot at botIndex
    // received, whole and in order.
    std::vector<std::string> sceneMessages(Engine::Int32 botIndex) const;
    // The scene message number seen (from 0) of the bot at botIndex, waiting at most
    // timeoutMs for it; "" when it does not come.
    std::string waitForSceneMessage(Engine::Int32 botIndex, size_t seen, int timeoutMs) const;

    // Arena. A challenge message (75) of a type (0 start, 1 win, 2 loss) against a target
    // name, signed as the game client signs it; sent, like the other arena requests (73, 74,
    // 76: the id byte alone), with sendScriptMessage.
    static std::string arenaAttackMessage(Engine::Int8 type, const std::string& targetName);
    // The arena answers (73 to 76) the bot at botIndex received, whole and in order.
    std::vector<std::string> arenaMessages(Engine::Int32 botIndex) const;
    // The arena answer number seen (from 0), waiting at most timeoutMs; "" when it does not
    // come.
    std::string waitForArenaMessage(Engine::Int32 botIndex, size_t seen, int timeoutMs) const;

    // Dungeons. Each sends its client message from the bot at botIndex as soon as that bot is
    // bound to a character (in order with its other messages): the dungeon list of a chapter
    // (33), and a finish report (46) signed with the lowercase MD5 of the four numbers
    // printed "%04d%04d%04d%04d".
    void requestDungeonList(Engine::Int32 botIndex, Engine::Int32 battleID);
    void finishScene(Engine::Int32 botIndex, Engine::Int32 sceneID, Engine::Int32 sceneIndex,
                     Engine::Int32 costTime, Engine::Int8 star);
    // The finish replies (46) and dungeon lists (33) the bot at botIndex received, whole and
    // in order.
    std::vector<std::string> dungeonMessages(Engine::Int32 botIndex) const;
    // The length of a finish reply or dungeon list at the head of rest bytes (the rest when it
    // announces more than is there), or 0 for other ids.
    static Engine::Int32 dungeonMessageLength(const char* message, Engine::Int32 rest);

    // Pets. Each sends its client message from the bot at botIndex as soon as that bot is
    // bound to a character (in order with its other messages): summon a pet of a job (65),
    // put a pet into a battle slot (66), activate a pet talent (155), ask for a pet's
    // information (38).
    void invokePet(Engine::Int32 botIndex, Engine::Int32 job);
    void equipPet(Engine::Int32 botIndex, Engine::Int32 petIndex, Engine::Int32 order);
    void activatePetTalent(Engine::Int32 botIndex, Engine::Int32 petIndex, Engine::Int32 talentID);
    void requestPetInfo(Engine::Int32 botIndex, Engine::Int32 petIndex);
    // The pet messages the bot at botIndex received, whole and in order: information (38),
    // invoke (65), slot (66), talent list (154) and activation (155) answers.
    std::vector<std::string> petMessages(Engine::Int32 botIndex) const;
    // Reads the pet block at the start of length bytes; its size, or 0 when it is cut short
    // or its counts are negative.
    static Engine::Int32 readPetBlock(const char* data, Engine::Int32 length, BotPet& pet);
    // The length of a pet message at the head of rest bytes, or 0 for other ids.
    static Engine::Int32 petMessageLength(const char* message, Engine::Int32 rest);

    // Items. Each sends its client message from the bot at botIndex as soon as that bot is
    // bound to a character (in order with its other messages); items are pool indexes,
    // positions equipment positions 0..7, orders casket slots 0..3.
    void requestBag(Engine::Int32 botIndex);
    void equipItem(Engine::Int32 botIndex, Engine::Int32 itemIndex, Engine::Int32 roleIndex);
    void unequipItem(Engine::Int32 botIndex, Engine::Int32 roleIndex, Engine::Int8 position);
    void useItem(Engine::Int32 botIndex, Engine::Int32 itemIndex, bool automatic);
    void dropItem(Engine::Int32 botIndex, Engine::Int32 itemIndex);
    void sellItem(Engine::Int32 botIndex, Engine::Int32 itemIndex);
    void upgradeItem(Engine::Int32 botIndex, Engine::Int32 itemIndex, bool automatic);
    void advanceItem(Engine::Int32 botIndex, Engine::Int32 itemIndex, bool automatic);
    void askAtlasLoot(Engine::Int32 botIndex, Engine::Int32 itemID);
    void combineItem(Engine::Int32 botIndex, Engine::Int32 itemIndex, bool automatic);
    void equipStone(Engine::Int32 botIndex, Engine::Int32 stoneIndex, Engine::Int8 position,
                    Engine::Int8 order);
    void unequipStone(Engine::Int32 botIndex, Engine::Int8 position, Engine::Int8 order);
    void combineStone(Engine::Int32 botIndex, Engine::Int8 position, Engine::Int8 order);
    // Gold-money purchases: the quote (115) and the purchase (116) of a kind.
    void askGoldMoneyUsage(Engine::Int32 botIndex, Engine::Int32 target, Engine::Int32 param0,
                           Engine::Int32 param1);
    void useGoldMoney(Engine::Int32 botIndex, Engine::Int32 target, Engine::Int32 param0,
                      Engine::Int32 param1);
    // What the bot at botIndex learnt about its bag, worn items, answers and attributes.
    BotItems items(Engine::Int32 botIndex) const;
    // The same once done holds for it, waiting at most timeoutMs; the last state otherwise.
    BotItems waitForItems(Engine::Int32 botIndex, const std::function<bool(const BotItems&)>& done,
                          int timeoutMs) const;

    // Social (see BotSocial.h for the messages, sent with sendScriptMessage). The chat,
    // friend, mail and gift-code messages the bot at botIndex received, whole and in order;
    // the first one from number seen on (from 0) that match holds for, waiting at most
    // timeoutMs ("" when none comes).
    std::vector<std::string> socialMessages(Engine::Int32 botIndex) const;
    std::string waitForSocialMessage(Engine::Int32 botIndex, size_t seen,
                                     const std::function<bool(const std::string&)>& match,
                                     int timeoutMs) const;
    // Guild replies and notices (see BotGuild.h), kept and waited for the same way.
    std::vector<std::string> guildMessages(Engine::Int32 botIndex) const;
    std::string waitForGuildMessage(Engine::Int32 botIndex, size_t seen,
                                    const std::function<bool(const std::string&)>& match,
                                    int timeoutMs) const;

    // Lottery. Each sends its client message from the bot at botIndex as soon as that bot is
    // bound to a character (in order with its script messages): the prices and the bot's
    // free draws (81), a draw of a kind and action (82).
    void requestLotteryBase(Engine::Int32 botIndex);
    void drawLottery(Engine::Int32 botIndex, Engine::Int8 kind, Engine::Int8 action);
    // The lottery messages the bot at botIndex received, whole and in order: the 65-byte
    // prices (81) and the draw answers (82) with their prize records.
    std::vector<std::string> lotteryMessages(Engine::Int32 botIndex) const;
    // The lottery message number seen (from 0) of the bot at botIndex, waiting at most
    // timeoutMs for it; "" when it does not come.
    std::string waitForLotteryMessage(Engine::Int32 botIndex, size_t seen, int timeoutMs) const;

    // Battles (see BotBattle.h for the messages, sent with sendScriptMessage). The battle
    // messages the bot at botIndex received, whole and in order; the first one from number
    // seen on (from 0) that match holds for, waiting at most timeoutMs ("" when none comes).
    std::vector<std::string> battleMessages(Engine::Int32 botIndex) const;
    std::string waitForBattleMessage(Engine::Int32 botIndex, size_t seen,
                                     const std::function<bool(const std::string&)>& match,
                                     int timeoutMs) const;
    // Matchmaking and rooms (see BotMatch.h for the messages, sent with sendScriptMessage):
    // the match messages (121-131) the bot at botIndex received, whole and in order; the first
    // one from number seen on (from 0) that match holds for, waiting at most timeoutMs ("" when
    // none comes).
    std::vector<std::string> matchMessages(Engine::Int32 botIndex) const;
    std::string waitForMatchMessage(Engine::Int32 botIndex, size_t seen,
                                    const std::function<bool(const std::string&)>& match,
                                    int timeoutMs) const;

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
    void recordSceneMessage(BotConnection& bot, const char* data, Engine::Int32 length);
    void recordItemMessage(BotConnection& bot, const char* data, Engine::Int32 length);
    void recordLotteryMessage(BotConnection& bot, const char* data, Engine::Int32 length);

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
    // Scene messages received per bot (guarded by mStatsMutex).
    std::vector<std::vector<std::string>> mSceneMessages;
    std::vector<std::vector<std::string>> mArenaMessages;
    // Dungeon messages received per bot (guarded by mStatsMutex).
    std::vector<std::vector<std::string>> mDungeonMessages;
    // Pet messages received per bot (guarded by mStatsMutex).
    std::vector<std::vector<std::string>> mPetMessages;
    // What each bot learnt about its items (guarded by mStatsMutex).
    std::vector<BotItems> mItems;
    std::vector<std::vector<std::string>> mLotteryMessages;
    // Social messages (see BotSocial.h) received per bot (guarded by mStatsMutex).
    std::vector<std::vector<std::string>> mSocialMessages;
    // Battle messages (see BotBattle.h) received per bot (guarded by mStatsMutex).
    std::vector<std::vector<std::string>> mBattleMessages;
    // Guild messages (see BotGuild.h) received per bot (guarded by mStatsMutex).
    std::vector<std::vector<std::string>> mGuildMessages;
    // The first message of one bot's list from number seen on that match holds for.
    std::string waitInList(const std::vector<std::vector<std::string>>& lists,
                           Engine::Int32 botIndex, size_t seen,
                           const std::function<bool(const std::string&)>& match,
                           int timeoutMs) const;
    // Match messages (see BotMatch.h) received per bot (guarded by mStatsMutex).
    std::vector<std::vector<std::string>> mMatchMessages;
};
