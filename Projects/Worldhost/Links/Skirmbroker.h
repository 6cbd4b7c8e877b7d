#pragma once

#include <list>
#include <memory>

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
};
