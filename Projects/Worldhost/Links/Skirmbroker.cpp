/*
 * Runs battles on a remote battle manager over one link and tracks which player is in which battle
 * and camp. Orders such as startGame() and joinGame() only fill queues; update(), called once per
 * frame, starts a reconnect if the link was lost, handles the messages that came in, then sends
 * the queues. Answers pass through handleMessage(), which checks them against the battle table and
 * reports to the BattleHandler. The connection is guarded by mClientMutex because reconnect()
 * replaces it from another thread. buildPlayerDesc() turns a player's roles, pets and bonuses into
 * the description that is sent.
 */
#include "Projects/Worldhost/Links/Skirmbroker.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Public/GProtocols.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Links/BattleHandler.h"

namespace {

using Engine::Int32;
using Engine::Int64;

// A number brought into Int32: beyond the range it stops at the nearest end; not a number is 0.
Int32 saturate(double value) {
    // Comes first because a NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    // The comparison includes the limit itself, so a float rounded up to 2147483648 is caught here
    // and not cast. For example 3e9 becomes 2147483647.
    if (value >= static_cast<double>(std::numeric_limits<Int32>::max()))
        return std::numeric_limits<Int32>::max();
    if (value <= static_cast<double>(std::numeric_limits<Int32>::min()))
        return std::numeric_limits<Int32>::min();
    // The cast cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<Int32>(value);
}

// Lets callers add two Int32 values in 64 bits and bring the sum back without a wrap: 2147483647 +
// 1 stays 2147483647.
Int32 saturate(Int64 value) {
    if (value > std::numeric_limits<Int32>::max()) return std::numeric_limits<Int32>::max();
    if (value < std::numeric_limits<Int32>::min()) return std::numeric_limits<Int32>::min();
    return static_cast<Int32>(value);
}

// The part of a message at offset, length bytes, as a text.
std::string part(const std::string& message, Int64 offset, Int64 length) {
    // The lengths must have been checked against the message before this call. substr() throws for
    // an offset past the end, silently shortens a length that is too long, and a negative length
    // would turn into a huge unsigned one.
    return message.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
}

// The message's fixed header; false when the message is shorter.
template <typename Record>
bool header(const std::string& message, Record& out) {
    return BattleProtocol::readHeader(message.data(), static_cast<int>(message.size()), out);
}

// True when the message is exactly the header and the given parts (none negative).
bool exact(const std::string& message, size_t headerSize, std::initializer_list<Int64> parts) {
    // Equality is asked for, so surplus bytes at the end reject a message just as missing ones do.
    return BattleProtocol::announcedLength(static_cast<int>(headerSize), parts) ==
           static_cast<Int64>(message.size());
}

// A built message: header then the given texts.
template <typename Record>
std::string build(const Record& record, std::initializer_list<const std::string*> texts) {
    // The record is copied byte for byte, so it has to be a packed wire record whose length fields
    // already match the texts, and the texts must be given in wire order.
    std::string message(reinterpret_cast<const char*>(&record), sizeof(record));
    for (const std::string* text : texts) message += *text;
    return message;
}

}  // namespace

Skirmbroker* Skirmbroker::mInstance = nullptr;

// mLoggedIn starts false, so sendMessage() refuses everything until a login succeeds.
Skirmbroker::Skirmbroker()
    : LinkClient("Skirmbroker", "battle manager", kBufferSize, &Skirmbroker::netCallback),
      mGameIndexCounter(0),
      mHandler(nullptr),
      mServerID(0),
      mPetAttrPercent(kDefaultPetAttrPercent),
      mGuildBattleBuy(kDefaultGuildBattleBuy),
      mBuildBuffer(BattleProtocol::kBuildBufferSize),
      mNeedReconnect(false),
      mLoginFailed(false),
      mLoggedIn(false) {
    mInstance = this;
}

// The link is shut down here, while the members that reconnect() uses from its own thread still
// exist. The instance pointer is cleared only if it still names this object, so a client built
// later stays registered.
Skirmbroker::~Skirmbroker() {
    shutdown();
    if (mInstance == this) mInstance = nullptr;
}

// Null before a client is built and after the registered one is destroyed.
Skirmbroker* Skirmbroker::getInstance() { return mInstance; }

// ---- Battle table ----

void Skirmbroker::addGame(const Game& game) {
    // Clears the old entry first, so players of a replaced battle who are not in the new one lose
    // their entry in mPlayers. The argument must not refer to the stored battle itself, which this
    // call destroys.
    removeGame(game.mGameIndex);
    Game& stored = mGames[game.mGameIndex] = game;
    // Players are indexed from the camp sets and from mPlayerCamps. One who was indexed under
    // another battle now points to this one; his place in the other battle's own lists stays.
    for (const auto& camp : stored.mCamps) {
        for (const std::string& uuid : camp.second.mPlayers) mPlayers[uuid] = game.mGameIndex;
    }
    for (const auto& player : stored.mPlayerCamps) mPlayers[player.first] = game.mGameIndex;
}

// The pointer leads into mGames and dies with removeGame(), so look the battle up again after any
// call that may end it.
Skirmbroker::Game* Skirmbroker::getGame(Engine::Int32 gameIndex) {
    auto it = mGames.find(gameIndex);
    return it == mGames.end() ? nullptr : &it->second;
}

// Looks up the battle index in mPlayers, then the battle itself. For a player listed in several
// battles this is the one entered last.
Skirmbroker::Game* Skirmbroker::getGameByPlayerUUID(const char* uuid) {
    if (uuid == nullptr) return nullptr;
    auto it = mPlayers.find(uuid);
    return it == mPlayers.end() ? nullptr : getGame(it->second);
}

// Does nothing for an unknown index, which lets addGame() call it without asking first.
void Skirmbroker::removeGame(Engine::Int32 gameIndex) {
    auto it = mGames.find(gameIndex);
    if (it == mGames.end()) return;
    // A player who has since entered another battle keeps his entry for that one.
    auto forget = [this, gameIndex](const std::string& uuid) {
        auto player = mPlayers.find(uuid);
        if (player != mPlayers.end() && player->second == gameIndex) mPlayers.erase(player);
    };
    // Walks the same two lists that addGame() indexed. The battle is erased only afterwards, since
    // the loops read from it.
    for (const auto& camp : it->second.mCamps) {
        for (const std::string& uuid : camp.second.mPlayers) forget(uuid);
    }
    for (const auto& player : it->second.mPlayerCamps) forget(player.first);
    mGames.erase(it);
}

// Takes the player out of three places: the camp's set, the battle's player-to-camp map and the
// global index. The uuid must not be a reference into one of these containers, because it is still
// read after the first erase.
void Skirmbroker::removePlayer(Game& game, const std::string& uuid) {
    auto camp = game.mPlayerCamps.find(uuid);
    if (camp != game.mPlayerCamps.end()) {
        auto campIt = game.mCamps.find(camp->second);
        if (campIt != game.mCamps.end()) campIt->second.mPlayers.erase(uuid);
        game.mPlayerCamps.erase(camp);
    }
    auto player = mPlayers.find(uuid);
    // The index entry goes only if it names this battle; a player who has moved on to another one
    // keeps it.
    if (player != mPlayers.end() && player->second == game.mGameIndex) mPlayers.erase(player);
}

// Membership is tested in the battle's own map and not in mPlayers. Late events of an earlier
// battle are therefore still accepted for a player whose index entry already names a newer one.
Skirmbroker::Game* Skirmbroker::gameOfPlayer(Engine::Int32 gameIndex, const std::string& uuid) {
    Game* game = getGame(gameIndex);
    if (game == nullptr || game->mPlayerCamps.count(uuid) == 0) return nullptr;
    return game;
}

// Uses the constructor's defaults as fallbacks. mPetAttrPercent takes effect at the next
// getPetBuf(), so descriptions already queued keep their values.
void Skirmbroker::loadConfig(Engine::ConfigFile& cfg) {
    mPetAttrPercent = cfg.getInteger("BattleGame", "PetAttrPercent", kDefaultPetAttrPercent);
    mGuildBattleBuy = cfg.getInteger("BattleGame", "GuildBattleBuy", kDefaultGuildBattleBuy);
}

// ---- Link ----

bool Skirmbroker::startup(Engine::Int32 serverID, const char* host, Engine::Int32 port,
                          BattleHandler* handler) {
    {
        // A client that already exists makes a second start fail. The lock ends with this block
        // because login() takes it again.
        Engine::ScopedLock lock(mClientMutex);
        if (mClient) return false;
    }
    // Handler and server id are set before login(), which sends the id.
    mHandler = handler;
    mServerID = serverID;
    if (!connectFirst(host, port)) return false;
    if (!login()) {
        Engine::ScopedLock lock(mClientMutex);
        closeConnection(mClient);
        return false;
    }
    // A loss seen before the link ran is no reason to reconnect.
    mNeedReconnect = false;
    // Set last: until then update() and reconnect() return at once, so neither touches a link that
    // is still being set up.
    mIsRunning = true;
    return true;
}

// Used by startup() and by reconnect(). Sends the request under the lock, then waits for the
// answer after releasing it. mLoggedIn stays false throughout, so no battle message can slip in
// before the login is accepted; the request itself goes through sendLoginRequest(), which is not
// bound by that flag.
bool Skirmbroker::login() {
    mLoggedIn = false;
    {
        Engine::ScopedLock lock(mClientMutex);
        if (!mClient) return false;
        GC2SLogin request{};
        request.mProtocol = GC2S_Login;
        request.mServerID = mServerID;
        if (!sendLoginRequest(&request, sizeof(request))) return false;
    }
    // Tells silence from refusal. A refusal is logged inside the callback, so the message after
    // the wait is written only when no answer came.
    bool answered = false;
    const bool accepted = awaitLogin(
        nullptr, GS2C_Login, 1,
        [this](const char* data, Engine::Int32 length) {
            // An answer without its result byte is a refusal.
            const Engine::Int8 result = length >= 2 ? static_cast<Engine::Int8>(data[1]) : 0;
            // Result 1 accepts and 2 means the server id is already in use; other values,
            // including the 0 put in for a missing byte, count as a plain refusal.
            if (result == 1) {
                mLogger.log("Logined to fight manager server.");
                return true;
            }
            if (result == 2) {
                mLogger.error("Login to fight manager server failed because of id repeat.");
            } else {
                mLogger.error("Login to fight manager server failed...");
            }
            return false;
        },
        &answered);
    // A silent broker must not hold the start-up forever.
    if (!answered) mLogger.error("Login to fight manager server failed...");
    mLoggedIn = accepted;
    return accepted;
}

// The pointer is read back as a LinkClient before it is narrowed to this class, so it has to be
// registered as a LinkClient pointer. Events other than a disconnect are ignored.
void Skirmbroker::netCallback(void* param, Engine::Int32 event) {
    LinkClient* link = static_cast<LinkClient*>(param);
    if (link == nullptr || event != Engine::Net::CE_Disconnected) return;
    // The next update() starts the reconnect, so the thread that noticed the loss never
    // waits for a reconnect under way.
    static_cast<Skirmbroker*>(link)->mNeedReconnect = true;
}

// Runs on the reconnect thread: closes the old connection, obtains a new one, installs it and logs
// in. If the login fails, the new link is shut down and the next attempt comes from a later
// update().
void Skirmbroker::reconnect() {
    if (!mIsRunning) return;
    mLoggedIn = false;
    {
        // Closing under the lock keeps update() and sendMessage() from using the connection while
        // it goes away.
        Engine::ScopedLock lock(mClientMutex);
        closeConnection(mClient);
    }
    // A refused login is not retried at once either.
    if (mLoginFailed && !pauseBeforeRetry()) return;
    std::unique_ptr<Engine::Net::Client> client = connectRetrying(true);
    if (!client) return;
    Engine::Timer().sleep(1);
    {
        Engine::ScopedLock lock(mClientMutex);
        // Checked under the lock because shutdown() clears mIsRunning before it takes the same
        // lock. Either the stop is seen here and the new client is closed, or the client is
        // installed first and shutdown() finds it in mClient.
        if (!mIsRunning) {
            closeConnection(client);
            return;
        }
        mClient = std::move(client);
    }
    mLogger.log("Connected to battle manager.");
    // Cleared before the login and set again if that fails, so only a failed login makes the next
    // attempt pause first.
    mLoginFailed = false;
    if (login()) return;
    // Has to be set before the link is shut down, since the reconnect that follows reads it to
    // decide on the pause.
    mLoginFailed = true;
    // Shutting the link down raises its lost event, which starts the next reconnect.
    Engine::ScopedLock lock(mClientMutex);
    if (mClient) mClient->shutdown();
}

// The flags come first so that a reconnect under way can notice the stop. The thread is stopped
// before the lock is taken: reconnect() needs mClientMutex itself, and waiting for it with the
// mutex held would deadlock. The destructor calls this again after an explicit shutdown, so it has
// to bear repetition.
void Skirmbroker::shutdown() {
    mIsRunning = false;
    mShuttingDown = true;
    stopReconnectThread();
    Engine::ScopedLock lock(mClientMutex);
    closeConnection(mClient);
}

// False for an empty or oversized message, before a successful login, without a connection, or
// when sendData() refuses. Nothing is kept for a retry, so the caller decides what a failure
// means.
bool Skirmbroker::sendMessage(const char* data, Engine::Int32 length) {
    // A message over one frame would close the link; it is refused here instead.
    if (length <= 0 || length > Engine::Net::Client::kMaxMessage || !mLoggedIn) return false;
    Engine::ScopedLock lock(mClientMutex);
    return mClient && mClient->sendData(data, length);
}

// ---- Frame ----

void Skirmbroker::update() {
    if (!mIsRunning) return;
    // exchange() reads and clears the flag in one step, so a loss reported just afterwards raises
    // it anew. If the thread cannot be started, the flag is put back and the next frame tries
    // again.
    if (mNeedReconnect.exchange(false) &&
        !startReconnectThread(new SBReconnectThread(this))) {
        mNeedReconnect = true;
    }
    // The messages are taken out under the lock and handled after it, so a handler may send.
    std::vector<std::string> messages;
    {
        Engine::ScopedLock lock(mClientMutex);
        Engine::Int32 length = 0;
        // Without a client, or while linkReadable() says no, this frame takes in no messages; the
        // queues below are still processed.
        const bool readable = mClient && linkReadable();
        for (const char* data = readable ? mClient->recvData(length) : nullptr;
             data != nullptr && length > 0; data = mClient ? mClient->recvData(length) : nullptr) {
            // Each message is copied, so handling it depends neither on the receive buffer nor on
            // the lock. The loop condition lets no empty message in, which handleMessage() relies
            // on when it reads the first byte.
            messages.emplace_back(data, static_cast<size_t>(length));
        }
    }
    for (const std::string& message : messages) handleMessage(message);
    // Runs after the messages, so orders that handlers have just queued leave in the same frame.
    // Battles go before players, which puts a new battle in the table before player orders are
    // looked at.
    processGameQueue();
    processPlayerQueue();
}

// Checks a message's lengths first, then for player events that the player belongs to the battle,
// and only then calls the handler. In the cases below, break drops a message and return marks it
// as dealt with. The handler may be null, in which case only the battle table is kept up to date.
void Skirmbroker::handleMessage(const std::string& message) {
    const Engine::UInt8 id = static_cast<Engine::UInt8>(message[0]);
    switch (id) {
        case GS2C_Ping: {
            const GC2SPing ping{GC2S_Ping};
            (void)sendMessage(reinterpret_cast<const char*>(&ping), sizeof(ping));
            return;
        }
        case GS2C_StartGame: {
            GS2CStartGame record;
            if (!header(message, record) || !exact(message, sizeof(record), {record.mHostnameLength}))
                break;
            const std::string host = part(message, sizeof(record), record.mHostnameLength);
            // Anything but 1 is a failed start. The host text is not passed on, and the battle
            // stays in the table as far as this method is concerned.
            if (record.mResult != 1) {
                if (mHandler) mHandler->onBGStartGame(record.mGameIndex, false, "", 0);
                return;
            }
            // Address and port are kept because a later join answer reports them to the handler
            // from here.
            if (Game* game = getGame(record.mGameIndex)) {
                game->mHostname = host;
                game->mHostport = record.mHostport;
            }
            if (mHandler)
                mHandler->onBGStartGame(record.mGameIndex, true, host.c_str(), record.mHostport);
            return;
        }
        case GS2C_EndGame: {
            GS2CEndGame record;
            if (!header(message, record) || !exact(message, sizeof(record), {})) break;
            // Only reports the end; the battle's table entry is left as it is.
            if (mHandler) mHandler->onBGEndGame(record.mGameIndex, record.mResult == 1);
            return;
        }
        case GS2C_GameOver: {
            GS2CGameOver record;
            if (!header(message, record) || !exact(message, sizeof(record), {})) break;
            // A result counts once, for a battle this client runs.
            if (getGame(record.mGameIndex) == nullptr) {
                mLogger.error("Game over for unknown game %d dropped.",
                              static_cast<int>(record.mGameIndex));
                return;
            }
            if (mHandler) mHandler->onBGGameOver(record.mGameIndex, record.mResult);
            return;
        }
        case GS2C_GameDataSync: {
            GS2CGameDataSync record;
            if (!header(message, record) || !exact(message, sizeof(record), {record.mDataLength}))
                break;
            const std::string text = part(message, sizeof(record), record.mDataLength);
            // The length goes along with the pointer because the data may contain zero bytes,
            // where a plain C string would end.
            if (mHandler)
                mHandler->onBGGameDataSync(record.mGameIndex, text.c_str(), record.mDataLength);
            return;
        }
        case GS2C_PlayerJoinGame: {
            GS2CPlayerJoinGame record;
            if (!header(message, record) || !exact(message, sizeof(record), {record.mUUIDLength}))
                break;
            const std::string uuid = part(message, sizeof(record), record.mUUIDLength);
            // Found even though the join is only now answered, because processPlayerQueue() enters
            // the player as soon as the request is sent.
            Game* game = gameOfPlayer(record.mGameIndex, uuid);
            if (game == nullptr) break;
            // A refused join undoes that early entry before the handler hears of it.
            if (record.mResult != 1) removePlayer(*game, uuid);
            // Copied before the call, since the handler may remove the battle and with it the
            // object that game points to.
            const std::string host = game->mHostname;
            const Engine::Int32 port = game->mHostport;
            if (mHandler)
                mHandler->onBGPlayerJoinGame(record.mGameIndex, uuid.c_str(), record.mResult,
                                             host.c_str(), port);
            return;
        }
        case GS2C_PlayerQuitGame: {
            GS2CPlayerQuitGame record;
            // Only a minimum length is demanded here, unlike in the other cases, because a list of
            // actor entries follows the uuid.
            if (!header(message, record) || record.mUUIDLength < 0 ||
                static_cast<Int64>(sizeof(record)) + record.mUUIDLength >
                    static_cast<Int64>(message.size())) {
                break;
            }
            const std::string uuid = part(message, sizeof(record), record.mUUIDLength);
            // Only the entries the message holds are read; a negative count reads none.
            std::map<Engine::Int32, float> actors;
            // The entries start right behind the uuid. The loop ends at the announced count or at
            // the last entry that fits whole: a count of 5 with room for two entries reads two,
            // and a partial third is ignored.
            Int64 offset = static_cast<Int64>(sizeof(record)) + record.mUUIDLength;
            for (int i = 0; i < record.mActorInfoNum &&
                            offset + static_cast<Int64>(sizeof(ActorInfo)) <=
                                static_cast<Int64>(message.size());
                 ++i, offset += sizeof(ActorInfo)) {
                ActorInfo info;
                // Copied out because an entry may start at any byte offset, where reading it
                // through a struct pointer could be misaligned.
                std::memcpy(&info, message.data() + offset, sizeof(info));
                // If a class appears twice, the later entry wins.
                actors[info.mActorClass] = info.mHPRatio;
            }
            Game* game = gameOfPlayer(record.mGameIndex, uuid);
            if (game == nullptr) break;
            const Engine::Int32 gameIndex = record.mGameIndex;
            // The handler is called while the player is still listed, so it can look him up.
            // Afterwards he is removed whatever the result was, through a fresh lookup and not
            // through the old pointer.
            if (mHandler) mHandler->onBGPlayerQuitGame(gameIndex, uuid.c_str(), record.mResult,
                                                       actors);
            // The handler may have ended the battle meanwhile.
            if (Game* still = getGame(gameIndex)) removePlayer(*still, uuid);
            return;
        }
        case GS2C_PlayerDead: {
            GS2CPlayerDead record;
            if (!header(message, record) || !exact(message, sizeof(record), {record.mUUIDLength}))
                break;
            const std::string uuid = part(message, sizeof(record), record.mUUIDLength);
            if (gameOfPlayer(record.mGameIndex, uuid) == nullptr) break;
            if (mHandler) mHandler->onBGPlayerDead(record.mGameIndex, uuid.c_str());
            return;
        }
        case GS2C_PlayerRequestRevive: {
            GS2CPlayerRequestRevive record;
            if (!header(message, record) ||
                !exact(message, sizeof(record),
                       {record.mUUIDLength, record.mKillerNameLength,
                        record.mKillerGuildNameLength})) {
                break;
            }
            // Three texts follow the record without separators: uuid, killer name, killer's guild
            // name. The offset moves on by each length in that order.
            Int64 offset = sizeof(record);
            const std::string uuid = part(message, offset, record.mUUIDLength);
            offset += record.mUUIDLength;
            const std::string killer = part(message, offset, record.mKillerNameLength);
            offset += record.mKillerNameLength;
            const std::string guild = part(message, offset, record.mKillerGuildNameLength);
            if (gameOfPlayer(record.mGameIndex, uuid) == nullptr) break;
            if (mHandler)
                mHandler->onBGPlayerRequestRevive(record.mGameIndex, uuid.c_str(), killer.c_str(),
                                                  guild.c_str(), record.mTimeLeft);
            return;
        }
        case GS2C_ActorDead: {
            GS2CActorDead record;
            if (!header(message, record) ||
                !exact(message, sizeof(record), {record.mUUIDLength, record.mKillerUUIDLength})) {
                break;
            }
            const std::string uuid = part(message, sizeof(record), record.mUUIDLength);
            // The killer's uuid starts where the player's ends. Only the player is checked against
            // the battle; the killer's text is passed on unchecked.
            const std::string killer = part(message, static_cast<Int64>(sizeof(record)) +
                                                         record.mUUIDLength,
                                            record.mKillerUUIDLength);
            if (gameOfPlayer(record.mGameIndex, uuid) == nullptr) break;
            if (mHandler)
                mHandler->onBGActorDead(record.mGameIndex, uuid.c_str(), killer.c_str(),
                                        record.mActorClass);
            return;
        }
        case GS2C_PlayerRevive: {
            GS2CPlayerRevive record;
            if (!header(message, record) || !exact(message, sizeof(record), {record.mUUIDLength}))
                break;
            const std::string uuid = part(message, sizeof(record), record.mUUIDLength);
            if (gameOfPlayer(record.mGameIndex, uuid) == nullptr) break;
            if (mHandler) mHandler->onBGPlayerRevive(record.mGameIndex, uuid.c_str(), record.mResult);
            return;
        }
        case GS2C_PlayerBuff: {
            GS2CPlayerBuff record;
            if (!header(message, record) || !exact(message, sizeof(record), {record.mUUIDLength}))
                break;
            const std::string uuid = part(message, sizeof(record), record.mUUIDLength);
            if (gameOfPlayer(record.mGameIndex, uuid) == nullptr) break;
            if (mHandler)
                mHandler->onBGPlayerBuff(record.mGameIndex, uuid.c_str(), record.mBuffID,
                                         record.mResult);
            return;
        }
        default:
            break;
    }
    // Wrong lengths, unknown ids, a stray login answer and events for players this client
    // does not hold in that battle.
}

// ---- Orders ----

Engine::Int32 Skirmbroker::startGame(const BattleGame::GameDesc& desc) {
    // Indexes run 0, 1, 2 and so on, and a reconnect does not restart them.
    const Engine::Int32 index = mGameIndexCounter++;
    mGameQueue[index] = desc;
    return index;
}

// Sent at once, not with the queues, and a failed send is not reported. The table entry stays.
void Skirmbroker::endGame(Engine::Int32 gameIndex) {
    GC2SEndGame record{};
    record.mProtocol = GC2S_EndGame;
    record.mGameIndex = gameIndex;
    (void)sendMessage(reinterpret_cast<const char*>(&record), sizeof(record));
}

// True means queued, not joined; the outcome arrives through onBGPlayerJoinGame().
bool Skirmbroker::joinGame(Engine::Int32 gameIndex, const BattleGame::PlayerDesc& desc) {
    if (getGame(gameIndex) == nullptr) return false;
    mPlayerJoinQueue[gameIndex].push_back(desc);
    return true;
}

// Accepts only a player listed in that battle, which he is from the moment his join request was
// sent. The null check comes first because a std::string must not be built from a null pointer.
bool Skirmbroker::quitGame(Engine::Int32 gameIndex, const char* uuid) {
    if (uuid == nullptr || gameOfPlayer(gameIndex, uuid) == nullptr) return false;
    mPlayerQuitQueue[gameIndex].push_back(uuid);
    return true;
}

// The result is sent as a single signed byte, so it has to lie between -128 and 127.
bool Skirmbroker::revive(Engine::Int32 gameIndex, const char* uuid, Engine::Int32 result) {
    if (uuid == nullptr || gameOfPlayer(gameIndex, uuid) == nullptr) return false;
    PlayerReviveResult order;
    order.mUUID = uuid;
    order.mResult = result;
    mPlayerReviveQueue[gameIndex].push_back(order);
    return true;
}

// Queued for the next update(); percent and duration are passed on unchanged.
bool Skirmbroker::setBuff(Engine::Int32 gameIndex, const char* uuid, Engine::Int32 buffID,
                          Engine::Int32 percent, Engine::Int32 duration) {
    if (uuid == nullptr || gameOfPlayer(gameIndex, uuid) == nullptr) return false;
    PlayerBuff order;
    order.mUUID = uuid;
    order.mBuffID = buffID;
    order.mPercent = percent;
    order.mDuration = duration;
    mPlayerBuffQueue[gameIndex].push_back(order);
    return true;
}

void Skirmbroker::processGameQueue() {
    std::map<Engine::Int32, BattleGame::GameDesc> queue;
    // Swapping empties the queue first. A handler told of a failed start may call startGame()
    // again, and that order waits for the next frame without disturbing this loop.
    queue.swap(mGameQueue);
    std::vector<char>& buffer = mBuildBuffer;
    for (auto& entry : queue) {
        const Engine::Int32 index = entry.first;
        BattleGame::GameDesc& desc = entry.second;
        Game game;
        game.mGameIndex = index;
        // Camps are looked up by the ids 0 to size - 1, so the ids must run from 0 without gaps:
        // with two camps, 0 and 1 are entered in the table.
        for (Engine::Int32 i = 0; i < static_cast<Engine::Int32>(desc.mCamps.size()); ++i) {
            auto camp = desc.mCamps.find(i);
            if (camp == desc.mCamps.end()) continue;
            // The key in the map decides the camp's id and overrides what the description held, so
            // the table and the sent data agree.
            camp->second.mCampID = i;
            for (const auto& player : camp->second.mPlayers) {
                game.mCamps[i].mPlayers.insert(player.first);
                game.mPlayerCamps[player.first] = i;
            }
        }
        // Entered before sending, so the answer finds the battle and can store its address there.
        addGame(game);
        GC2SStartGame record{};
        record.mProtocol = GC2S_StartGame;
        record.mGameIndex = index;
        // The data is written behind space left for the record. The record is copied in front
        // afterwards, because its length field is known only once serializing has finished.
        const Engine::Int32 room = static_cast<Engine::Int32>(buffer.size() - sizeof(record));
        Engine::Int32 offset = 0;
        bool sent = false;
        // A description over the build buffer is a failed start.
        if (BattleGame::serializeGame(desc, buffer.data() + sizeof(record), room, offset)) {
            record.mDataLength = offset;
            std::memcpy(buffer.data(), &record, sizeof(record));
            sent = sendMessage(buffer.data(), static_cast<Engine::Int32>(sizeof(record)) + offset);
        }
        // Covers both a description that did not fit and a send that was refused, for instance
        // while the link is down. The battle is in the table at this point.
        if (!sent && mHandler) mHandler->onBGStartGame(index, false, "", 0);
    }
}

// Sends joins, quits, revives and buffs in that order. A failed join or quit is reported to the
// handler with result 0, whereas a failed revive or buff is dropped.
void Skirmbroker::processPlayerQueue() {
    std::map<Engine::Int32, std::list<BattleGame::PlayerDesc>> joins;
    std::map<Engine::Int32, std::list<std::string>> quits;
    std::map<Engine::Int32, std::list<PlayerReviveResult>> revives;
    std::map<Engine::Int32, std::list<PlayerBuff>> buffs;
    // The queues are emptied up front, so orders added by handlers during the loops wait for the
    // next frame.
    joins.swap(mPlayerJoinQueue);
    quits.swap(mPlayerQuitQueue);
    revives.swap(mPlayerReviveQueue);
    buffs.swap(mPlayerBuffQueue);
    std::vector<char>& buffer = mBuildBuffer;

    for (const auto& entry : joins) {
        const Engine::Int32 index = entry.first;
        for (const BattleGame::PlayerDesc& desc : entry.second) {
            // Looked up again for each player because a handler called in the previous round may
            // have removed the battle; the remaining joins for it are then dropped.
            Game* game = getGame(index);
            if (game == nullptr) break;
            auto camp = game->mCamps.find(desc.mCampID);
            // A player already in the wanted camp needs no message, and nothing is reported for
            // him either.
            if (camp != game->mCamps.end() && camp->second.mPlayers.count(desc.mUUID) > 0) continue;
            GC2SPlayerJoinGame record{};
            record.mProtocol = GC2S_PlayerJoinGame;
            record.mGameIndex = index;
            record.mCampID = desc.mCampID;
            const Engine::Int32 room = static_cast<Engine::Int32>(buffer.size() - sizeof(record));
            Engine::Int32 offset = 0;
            bool sent = false;
            if (BattleGame::serializePlayer(desc, buffer.data() + sizeof(record), room, offset)) {
                record.mDataLength = offset;
                std::memcpy(buffer.data(), &record, sizeof(record));
                sent = sendMessage(buffer.data(),
                                   static_cast<Engine::Int32>(sizeof(record)) + offset);
            }
            if (sent) {
                // A player moving between camps of the battle leaves the old one.
                removePlayer(*game, desc.mUUID);
                game->mCamps[desc.mCampID].mPlayers.insert(desc.mUUID);
                game->mPlayerCamps[desc.mUUID] = desc.mCampID;
                mPlayers[desc.mUUID] = index;
            } else if (mHandler) {
                // Nothing was changed in the table, so a player whose move between camps could not
                // be sent stays in his old camp.
                mHandler->onBGPlayerJoinGame(index, desc.mUUID.c_str(), 0, "", 0);
            }
        }
    }
    for (const auto& entry : quits) {
        const Engine::Int32 index = entry.first;
        for (const std::string& uuid : entry.second) {
            // Checked for each player, since the handler below may end the battle between two of
            // them.
            if (getGame(index) == nullptr) break;
            GC2SPlayerQuitGame record{};
            record.mProtocol = GC2S_PlayerQuitGame;
            record.mGameIndex = index;
            record.mUUIDLength = static_cast<Engine::Int32>(uuid.size());
            const std::string message = build(record, {&uuid});
            // The player stays listed until the answer arrives. If the send fails, the handler
            // gets result 0 with no actor entries and the table is left alone.
            if (!sendMessage(message.data(), static_cast<Engine::Int32>(message.size())) &&
                mHandler) {
                std::map<Engine::Int32, float> none;
                mHandler->onBGPlayerQuitGame(index, uuid.c_str(), 0, none);
            }
        }
    }
    for (const auto& entry : revives) {
        const Engine::Int32 index = entry.first;
        // One check per battle is enough here and for the buffs, because no handler runs inside
        // these loops.
        if (getGame(index) == nullptr) continue;
        for (const PlayerReviveResult& order : entry.second) {
            GC2SPlayerRequestRevive record{};
            record.mProtocol = GC2S_PlayerRequestRevive;
            record.mGameIndex = index;
            record.mUUIDLength = static_cast<Engine::Int32>(order.mUUID.size());
            record.mResult = static_cast<Engine::Int8>(order.mResult);
            const std::string message = build(record, {&order.mUUID});
            (void)sendMessage(message.data(), static_cast<Engine::Int32>(message.size()));
        }
    }
    for (const auto& entry : buffs) {
        const Engine::Int32 index = entry.first;
        if (getGame(index) == nullptr) continue;
        for (const PlayerBuff& order : entry.second) {
            GC2SPlayerBuff record{};
            record.mProtocol = GC2S_PlayerBuff;
            record.mGameIndex = index;
            record.mUUIDLength = static_cast<Engine::Int32>(order.mUUID.size());
            record.mBuffID = order.mBuffID;
            record.mAttrPercent = order.mPercent;
            record.mDuration = order.mDuration;
            const std::string message = build(record, {&order.mUUID});
            (void)sendMessage(message.data(), static_cast<Engine::Int32>(message.size()));
        }
    }
}

// ---- Player descriptions ----

Engine::Int32 Skirmbroker::withBonus(Engine::Int32 value, Engine::Int32 add, Engine::Int32 percent) {
    // Adds first, then scales, and cuts the fraction: value 200 with add 50 and percent 50 gives
    // 250 * 1.5 = 375. A percent of 0 leaves the sum as it is and -100 gives 0. Sums above 2^24
    // lose their lowest digits in the float.
    const Engine::Int32 sum = saturate(static_cast<Int64>(value) + add);
    const float factor = static_cast<float>(static_cast<Int64>(percent) + 100) * 0.01f;
    return saturate(static_cast<double>(factor * static_cast<float>(sum)));
}

Engine::Int32 Skirmbroker::petShare(Engine::Int32 percent, Engine::Int64 sum) {
    // Cuts the fraction: 50 percent of 301 is 150.5 and gives 150.
    const float factor = static_cast<float>(percent) * 0.01f;
    return saturate(static_cast<double>(factor * static_cast<float>(sum)));
}

Engine::Int32 Skirmbroker::hpShare(float fraction, Engine::Int32 life) {
    // Cuts the fraction as well: 0.25 of 1001 is 250.25 and gives 250. The fraction is not limited
    // to 1 here.
    return saturate(static_cast<double>(fraction * static_cast<float>(life)));
}

// Fills the list with kPetBufSize values, all zero for a null player or one without equipped pets,
// so the caller can index it without asking.
void Skirmbroker::getPetBuf(Player* player, std::list<Engine::Int32>& values) {
    values.assign(kPetBufSize, 0);
    if (player == nullptr) return;
    // Summed in 64 bits, so several large pet values cannot overflow before the share is taken.
    Int64 sums[kPetBufSize] = {};
    std::vector<Engine::Int32> pets;
    player->getEquipPetList(pets);
    PetSet* petSet = PetSet::getInstance();
    for (Engine::Int32 index : pets) {
        Pet* pet = petSet ? petSet->getPet(index) : nullptr;
        if (pet == nullptr) continue;
        // The order must match the role values in buildPlayerDesc(), which adds the two lists slot
        // by slot.
        const Engine::Int32 finals[kPetBufSize] = {
            pet->getFinalLife(),       pet->getFinalAttack(),        pet->getFinalDefence(),
            pet->getFinalCritical(),   pet->getFinalAntiCritical(),  pet->getFinalHit(),
            pet->getFinalDodge(),      pet->getFinalStrike(),        pet->getFinalAntiStrike(),
            pet->getFinalShieldRecover(), pet->getFinalShieldCD()};
        for (int i = 0; i < kPetBufSize; ++i) sums[i] += finals[i];
    }
    auto value = values.begin();
    // The share is taken from the total, so the fraction is cut only once: at 50 percent two pets
    // with 3 each give 3, while separate shares would give 1 + 1.
    for (int i = 0; i < kPetBufSize; ++i, ++value) *value = petShare(mPetAttrPercent, sums[i]);
}

// Leaves the description untouched for a null player. Roles are appended to mRoles, so pass a
// fresh description. attrs maps an attribute slot to an amount and a percentage, and hp maps an
// actor class to the fraction of life left, the same form in which a quit reports it.
void Skirmbroker::buildPlayerDesc(
    Player* player, Engine::Int32 campID, BattleGame::PlayerDesc& playerDesc,
    const std::map<Engine::Int32, std::pair<Engine::Int32, Engine::Int32>>& attrs,
    const std::map<Engine::Int32, float>& hp) {
    if (player == nullptr) return;
    playerDesc.mName = player->getName();
    playerDesc.mUUID = player->getUUID();
    playerDesc.mGuildName = player->getGuildName();
    // Stands in until the loop meets the player's current role, and remains if that role cannot be
    // found.
    playerDesc.mCurActorClass = 1;
    playerDesc.mCampID = campID;
    std::list<Engine::Int32> petList;
    // Computed once, because the same pet values are added to each role.
    getPetBuf(player, petList);
    const std::vector<Engine::Int32> petBuf(petList.begin(), petList.end());
    std::vector<Engine::Int32> roles;
    player->getRoleList(roles);
    RoleSet* roleSet = RoleSet::getInstance();
    for (Engine::Int32 roleIndex : roles) {
        Role* role = roleSet ? roleSet->getRole(roleIndex) : nullptr;
        if (role == nullptr) continue;
        if (roleIndex == player->getCurRole()) playerDesc.mCurActorClass = role->getJob();
        BattleGame::RoleDesc desc;
        desc.mClass = role->getJob();
        Item* weapon = role->getEquipment(Role::EP_Weapon);
        desc.mWeaponID = weapon ? weapon->getID() : 0;
        Item* wrap = role->getEquipment(Role::EP_Wrap);
        // A wrap decides the set id when one is worn; otherwise the clothes do, and 0 means
        // neither.
        if (wrap == nullptr) wrap = role->getEquipment(Role::EP_Clothes);
        desc.mEquipSetID = wrap ? wrap->getID() : 0;
        const Engine::Int32 finals[kPetBufSize] = {
            role->getFinalLife(),       role->getFinalAttack(),        role->getFinalDefence(),
            role->getFinalCritical(),   role->getFinalAntiCritical(),  role->getFinalHit(),
            role->getFinalDodge(),      role->getFinalStrike(),        role->getFinalAntiStrike(),
            role->getFinalShieldRecover(), role->getFinalShieldCD()};
        for (int i = 0; i < kPetBufSize; ++i) {
            // Added in 64 bits and then limited, so a high role value plus the pet share cannot
            // wrap to a negative number.
            desc.mBattleAttributes[i] = saturate(static_cast<Int64>(finals[i]) + petBuf[i]);
        }
        // Slots 11 and 12 get no pet share. They are filled before the bonuses, so a bonus may
        // change them too.
        desc.mBattleAttributes[11] = 0;
        desc.mBattleAttributes[12] = role->getLevel();
        for (const auto& attr : attrs) {
            // The key is used directly as a slot, so it must be one that the role description has.
            Engine::Int32& value = desc.mBattleAttributes[attr.first];
            value = withBonus(value, attr.second.first, attr.second.second);
        }
        // Read after the bonuses, so the remaining fraction applies to the raised life: 800 with a
        // fraction of 0.25 gives 200. A class without an entry, or with a value that is not
        // finite, starts at full life.
        const Engine::Int32 life = desc.mBattleAttributes[0];
        auto ratio = hp.find(desc.mClass);
        desc.mCurHP = ratio != hp.end() && std::isfinite(ratio->second)
                          ? hpShare(ratio->second, life)
                          : life;
        for (const auto& skill : role->getAllSkill()) {
            BattleGame::RoleSkillDesc entry;
            entry.mID = skill.first;
            entry.mLevel = skill.second;
            desc.mSkills.push_back(entry);
        }
        // Only the talent's id is passed on, while skills above also carry their level.
        for (const auto& talent : role->getAllTalent()) desc.mPassiveSkills.push_back(talent.first);
        playerDesc.mRoles.push_back(desc);
    }
}
