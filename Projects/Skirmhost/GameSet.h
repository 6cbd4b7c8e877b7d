#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Engine/Types.h"
#include "Include/MultiList.h"

class Game;

// Fixed pool of battles, sized once at start-up. Main thread only.
class GameSet {
public:
    GameSet();
    ~GameSet();
    GameSet(const GameSet&) = delete;
    GameSet& operator=(const GameSet&) = delete;

    static GameSet* getInstance() { return mInstance; }

    // False when started already or maxGames < 1.
    [[nodiscard]] bool startup(Engine::Int32 maxGames);
    // Builds a battle in a free slot: the slot, or -1 when none is free or the description
    // cannot be read (the slot is then free again).
    Engine::Int32 addGame(Engine::Int32 worldhostID, Engine::Int32 gameIndex, const char* data,
                          Engine::Int32 length);
    Game* getGame(Engine::Int32 slot);
    // The slot's battle object, in use or not, without reading it: for asking for its memory
    // ahead of time. Null outside the pool.
    const Game* gameInSlot(Engine::Int32 slot) const {
        return slot >= 0 && slot < mMaxGames ? mGames[static_cast<size_t>(slot)].get() : nullptr;
    }
    // Frees a slot in use; its battle is cleared, which closes its players' connections.
    void removeGame(Engine::Int32 slot);
    // Battle key -> slot, in ascending key order.
    const std::map<Engine::Int64, Engine::Int32>& getAllGames() const { return mAllGames; }
    // The same slots in the same order, side by side for the frame's walk.
    const std::vector<Engine::Int32>& getSlotsInOrder() const { return mSlotsInOrder; }

private:
    static GameSet* mInstance;

    std::vector<std::unique_ptr<Game>> mGames;
    std::unique_ptr<Engine::MultiList<int>> mIndices;
    Engine::Int32 mMaxGames = 0;
    std::map<Engine::Int64, Engine::Int32> mAllGames;
    std::vector<Engine::Int32> mSlotsInOrder;  // mAllGames' slots, rebuilt when it changes

    void listSlots();
};
