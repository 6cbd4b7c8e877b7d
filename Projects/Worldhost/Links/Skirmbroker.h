#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "Engine/ConfigFile.h"
#include "Engine/ConsoleLogger.h"
#include "Engine/Net/Client.h"
#include "Engine/Types.h"

class BattleHandler;
class Player;

// The world server's client of the battle broker: logs in with the server id, sends the
// battle orders and hands the broker's battle events to the BattleHandler. Main thread
// only (the link's events come on the calling thread).
class Skirmbroker {
public:
    Skirmbroker();
    ~Skirmbroker();
    Skirmbroker(const Skirmbroker&) = delete;
    Skirmbroker& operator=(const Skirmbroker&) = delete;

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
    // Handles the broker's messages and sends the queued battle orders.
    void update();
    // The battle bonus attributes of the player's battle-slot pets.
    void getPetBuf(Player* player, std::list<Engine::Int32>& values);

    static constexpr Engine::Int32 kDefaultPetAttrPercent = 50;
    static constexpr Engine::Int32 kDefaultGuildBattleBuy = 100;
    // Link buffers, in bytes.
    static constexpr Engine::Int32 kSendBufferSize = 1048576;
    static constexpr Engine::Int32 kRecvBufferSize = 1048576;

private:
    static Skirmbroker* mInstance;

    Engine::ConsoleLogger mLogger;
    std::unique_ptr<Engine::Net::Client> mClient;
    BattleHandler* mHandler;  // borrowed: the application object
    Engine::Int32 mServerID;
    Engine::Int32 mPetAttrPercent;
    Engine::Int32 mGuildBattleBuy;
    // Game index -> battle; player uuid -> game index of the battle he is in.
    std::unordered_map<Engine::Int32, Game> mGames;
    std::unordered_map<std::string, Engine::Int32> mPlayers;
};
