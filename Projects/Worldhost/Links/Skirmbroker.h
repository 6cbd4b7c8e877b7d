#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Engine/Types.h"
#include "Projects/Public/BattleGameDefine.h"
#include "Projects/Public/LinkClient.h"

class BattleHandler;
class Player;

// Rebuilds a lost broker link and logs in again. One at a time; owned by its Skirmbroker.
class SBReconnectThread : public LinkReconnectThread {
public:
    using LinkReconnectThread::LinkReconnectThread;
};

// The world server's client of the battle broker: logs in with the server id, turns the
// world's battle orders into broker messages and hands the broker's battle events to the
// BattleHandler. Keeps its own table of the battles this world server runs and of their
// players.
//
// Threads: the main thread calls every operation; the reconnect thread only rebuilds the
// link and logs in, under mClientMutex. The handler is called on the main thread without
// the link lock held, so a callback may send (end a battle) at once.
class Skirmbroker : public LinkClient {
public:
    Skirmbroker();
    ~Skirmbroker() override;

    static Skirmbroker* getInstance();

    // One camp of a battle: the uuids of its players.
    struct Camp {
        std::set<std::string> mPlayers;
    };
    // A battle this world server runs. The host name is empty and the port 0 until the battle
    // server has confirmed the start. A uuid is in mPlayerCamps and in its camp together.
    struct Game {
        Engine::Int32 mGameIndex = -1;
        std::string mHostname;
        Engine::Int32 mHostport = 0;
        std::map<Engine::Int32, Camp> mCamps;
        std::map<std::string, Engine::Int32> mPlayerCamps;
    };
    struct PlayerReviveResult {
        std::string mUUID;
        Engine::Int32 mResult = 0;
    };
    struct PlayerBuff {
        std::string mUUID;
        Engine::Int32 mBuffID = 0;
        Engine::Int32 mPercent = 0;
        Engine::Int32 mDuration = 0;
    };

    // Records a battle under its game index (replacing one recorded there) and indexes by uuid
    // the players of its camps and of mPlayerCamps.
    void addGame(const Game& game);
    // The battle or null.
    Game* getGame(Engine::Int32 gameIndex);
    // The battle the player is in, or null.
    Game* getGameByPlayerUUID(const char* uuid);
    // Forgets the battle and the uuids of every camp of it.
    void removeGame(Engine::Int32 gameIndex);

    // Reads [BattleGame] PetAttrPercent and GuildBattleBuy.
    void loadConfig(Engine::ConfigFile& cfg);
    Engine::Int32 getPetAttrPercent() const { return mPetAttrPercent; }
    Engine::Int32 getGuildBattleBuy() const { return mGuildBattleBuy; }

    // Connects to the broker and logs in; true only when both succeed. False for a client
    // already started.
    [[nodiscard]] bool startup(Engine::Int32 serverID, const char* host, Engine::Int32 port,
                               BattleHandler* handler);
    // Closes the link, waiting for a reconnect under way. The destructor calls it.
    void shutdown();
    // Once per frame: handles the broker's messages, then sends the queued battle orders.
    void update();

    // Queues a battle to start at the next update(); its game index.
    Engine::Int32 startGame(const BattleGame::GameDesc& desc);
    // Sends the end of a battle at once; nothing when there is no link.
    void endGame(Engine::Int32 gameIndex);
    // Queue a player order for a battle in the table; false (nothing queued) when the battle
    // is not there or, but for a join, the player is not in it.
    bool joinGame(Engine::Int32 gameIndex, const BattleGame::PlayerDesc& desc);
    bool quitGame(Engine::Int32 gameIndex, const char* uuid);
    bool revive(Engine::Int32 gameIndex, const char* uuid, Engine::Int32 result);
    bool setBuff(Engine::Int32 gameIndex, const char* uuid, Engine::Int32 buffID,
                 Engine::Int32 percent, Engine::Int32 duration);

    // The player's description for a battle: attrs maps an attribute id to (added value,
    // added percent), hp an actor class to the HP ratio it starts with.
    void buildPlayerDesc(Player* player, Engine::Int32 campID, BattleGame::PlayerDesc& playerDesc,
                         const std::map<Engine::Int32, std::pair<Engine::Int32, Engine::Int32>>&
                             attrs,
                         const std::map<Engine::Int32, float>& hp);
    // The eleven battle bonus attributes of the player's battle-slot pets.
    void getPetBuf(Player* player, std::list<Engine::Int32>& values);
    // The steps of a description's numbers, in single precision and brought into Int32:
    // a value with a flat and a percent bonus, the share of a pets' sum, an HP fraction.
    static Engine::Int32 withBonus(Engine::Int32 value, Engine::Int32 add, Engine::Int32 percent);
    static Engine::Int32 petShare(Engine::Int32 percent, Engine::Int64 sum);
    static Engine::Int32 hpShare(float fraction, Engine::Int32 life);

    void reconnect() override;
    static void netCallback(void* param, Engine::Int32 event);

    static constexpr Engine::Int32 kDefaultPetAttrPercent = 50;
    static constexpr Engine::Int32 kDefaultGuildBattleBuy = 100;
    // Link buffers, in bytes.
    static constexpr Engine::Int32 kBufferSize = 20971520;
    static constexpr Engine::Int32 kSendBufferSize = kBufferSize;
    static constexpr Engine::Int32 kRecvBufferSize = kBufferSize;
    // The pet bonus has one value per battle attribute Life .. ShieldCD.
    static constexpr Engine::Int32 kPetBufSize = 11;

private:
    // Sends the login over the installed link and waits for the answer (bounded).
    bool login();
    void handleMessage(const std::string& message);
    void processGameQueue();
    void processPlayerQueue();
    // Sends one built message under the link lock; false when there is no link or the
    // message cannot go out.
    bool sendMessage(const char* data, Engine::Int32 length);
    // Takes a uuid out of its camp in the battle and, when it names that battle, out of
    // mPlayers.
    void removePlayer(Game& game, const std::string& uuid);
    // The battle the message names when the uuid is one of its players, else null.
    Game* gameOfPlayer(Engine::Int32 gameIndex, const std::string& uuid);

    static Skirmbroker* mInstance;

    Engine::Int32 mGameIndexCounter;
    BattleHandler* mHandler;  // borrowed: the application object
    Engine::Int32 mServerID;
    Engine::Int32 mPetAttrPercent;
    Engine::Int32 mGuildBattleBuy;
    // Game index -> battle; player uuid -> game index of the battle he is in.
    std::unordered_map<Engine::Int32, Game> mGames;
    std::unordered_map<std::string, Engine::Int32> mPlayers;
    // Orders waiting for the next update(), by game index.
    std::map<Engine::Int32, BattleGame::GameDesc> mGameQueue;
    std::map<Engine::Int32, std::list<BattleGame::PlayerDesc>> mPlayerJoinQueue;
    std::map<Engine::Int32, std::list<std::string>> mPlayerQuitQueue;
    std::map<Engine::Int32, std::list<PlayerReviveResult>> mPlayerReviveQueue;
    std::map<Engine::Int32, std::list<PlayerBuff>> mPlayerBuffQueue;
    // Where the orders are built (frame thread), made once: a fresh buffer of this size each
    // frame costs its allocation and page faults even when nothing is queued.
    std::vector<char> mBuildBuffer;
    // Shared with the reconnect thread and the link's events
    std::atomic<bool> mNeedReconnect;
    std::atomic<bool> mLoginFailed;
    // Set while the installed link is logged in: orders go out only then.
    std::atomic<bool> mLoggedIn;
};
