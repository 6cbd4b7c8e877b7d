#include "Projects/Worldhost/Links/Skirmbroker.h"

#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Public/GProtocols.h"

Skirmbroker* Skirmbroker::mInstance = nullptr;

Skirmbroker::Skirmbroker()
    : mLogger("Skirmbroker"),
      mHandler(nullptr),
      mServerID(0),
      mPetAttrPercent(kDefaultPetAttrPercent),
      mGuildBattleBuy(kDefaultGuildBattleBuy) {
    mInstance = this;
}

Skirmbroker::~Skirmbroker() {
    if (mInstance == this) mInstance = nullptr;
}

Skirmbroker* Skirmbroker::getInstance() { return mInstance; }

void Skirmbroker::addGame(const Game& game) {
    removeGame(game.mGameIndex);
    Game& stored = mGames[game.mGameIndex] = game;
    for (const auto& camp : stored.mCamps) {
        for (const std::string& uuid : camp.second.mPlayers) mPlayers[uuid] = game.mGameIndex;
    }
    for (const auto& player : stored.mPlayerCamps) mPlayers[player.first] = game.mGameIndex;
}

Skirmbroker::Game* Skirmbroker::getGame(Engine::Int32 gameIndex) {
    auto it = mGames.find(gameIndex);
    return it == mGames.end() ? nullptr : &it->second;
}

Skirmbroker::Game* Skirmbroker::getGameByPlayerUUID(const char* uuid) {
    if (uuid == nullptr) return nullptr;
    auto it = mPlayers.find(uuid);
    return it == mPlayers.end() ? nullptr : getGame(it->second);
}

void Skirmbroker::removeGame(Engine::Int32 gameIndex) {
    auto it = mGames.find(gameIndex);
    if (it == mGames.end()) return;
    auto forget = [this, gameIndex](const std::string& uuid) {
        auto player = mPlayers.find(uuid);
        if (player != mPlayers.end() && player->second == gameIndex) mPlayers.erase(player);
    };
    for (const auto& camp : it->second.mCamps) {
        for (const std::string& uuid : camp.second.mPlayers) forget(uuid);
    }
    for (const auto& player : it->second.mPlayerCamps) forget(player.first);
    mGames.erase(it);
}

void Skirmbroker::loadConfig(Engine::ConfigFile& cfg) {
    mPetAttrPercent = cfg.getInteger("BattleGame", "PetAttrPercent", kDefaultPetAttrPercent);
    mGuildBattleBuy = cfg.getInteger("BattleGame", "GuildBattleBuy", kDefaultGuildBattleBuy);
}

bool Skirmbroker::startup(Engine::Int32 serverID, const char* host, Engine::Int32 port,
                          BattleHandler* handler) {
    if (mClient) return false;
    mHandler = handler;
    mServerID = serverID;
    mLogger.log("Connecting to battle manager...");
    // The broker compresses what it sends, so the link decompresses.
    mClient.reset(new Engine::Net::Client(kSendBufferSize, kRecvBufferSize, true));
    if (!mClient->connectTo(host, static_cast<Engine::UInt16>(port))) {
        mLogger.error("Connecting to battle manager failed.");
        return false;
    }
    mLogger.log("Connected to battle manager.");
    GC2SLogin login{};
    login.mProtocol = GC2S_Login;
    login.mServerID = serverID;
    return mClient->sendData(&login, sizeof(login));
}

// The battle features read the broker's events here.
void Skirmbroker::update() {}

void Skirmbroker::getPetBuf(Player*, std::list<Engine::Int32>&) {}
