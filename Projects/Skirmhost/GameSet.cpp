/*
 * Keeps a pool of battles that are built once and then reused by slot. addGame takes a slot from
 * mIndices, resets and starts the battle there, and records it under its combined key; removeGame
 * undoes this. mSlotsInOrder is rebuilt from mAllGames after each of these changes.
 */
#include "Projects/Skirmhost/GameSet.h"

#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmhost/Game.h"

GameSet* GameSet::mInstance = nullptr;

GameSet::GameSet() { mInstance = this; }

GameSet::~GameSet() {
    mGames.clear();
    if (mInstance == this) mInstance = nullptr;
}

bool GameSet::startup(Engine::Int32 maxGames) {
    // mIndices doubles as the started flag, so a second call fails here without touching the
    // running battles.
    if (mIndices || maxGames < 1) return false;
    mGames.clear();
    for (Engine::Int32 i = 0; i < maxGames; ++i) mGames.emplace_back(new Game());
    mIndices.reset(new Engine::MultiList<int>(maxGames, 1));
    mMaxGames = maxGames;
    return true;
}

Engine::Int32 GameSet::addGame(Engine::Int32 worldhostID, Engine::Int32 gameIndex, const char* data,
                               Engine::Int32 length) {
    if (!mIndices) return -1;
    const Engine::Int32 slot = mIndices->create(0, false);
    if (slot < 0 || slot >= mMaxGames) return -1;
    Game& game = *mGames[static_cast<size_t>(slot)];
    game.clear();
    game.setIndex(slot);
    game.setWorldhostID(worldhostID);
    game.setGameIndex(gameIndex);
    if (!game.startup(data, length)) {
        game.clear();
        mIndices->remove(slot);
        return -1;
    }
    mAllGames[BattleProtocol::combineInteger(worldhostID, gameIndex)] = slot;
    listSlots();
    return slot;
}

Game* GameSet::getGame(Engine::Int32 slot) {
    if (slot < 0 || slot >= mMaxGames) return nullptr;
    Game* game = mGames[static_cast<size_t>(slot)].get();
    // A pooled battle whose index differs from its slot counts as not in use.
    return game->getIndex() == slot ? game : nullptr;
}

void GameSet::removeGame(Engine::Int32 slot) {
    Game* game = getGame(slot);
    if (game == nullptr) return;
    // The key comes from the battle's own fields, so it must be erased before clear.
    mAllGames.erase(BattleProtocol::combineInteger(game->getWorldhostID(), game->getGameIndex()));
    listSlots();
    mIndices->remove(slot);
    game->clear();
}

void GameSet::listSlots() {
    mSlotsInOrder.clear();
    for (const auto& entry : mAllGames) mSlotsInOrder.push_back(entry.second);
}
