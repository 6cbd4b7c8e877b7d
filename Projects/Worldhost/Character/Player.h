#pragma once

#include <set>

#include "Engine/Types.h"
#include "PyProxy.h"

class PlayerProxy;

// A player's account character in the player pool, with the roles, pets and items it owns
// (by pool index). Its twin is an object of class "Player" of script module "player".
// Main thread only (or under the script lock).
class Player : public Engine::PyBase<Player, PlayerProxy> {
public:
    static const Engine::Int32 kTextSize = 64;

    Player();
    ~Player() override;

    // Releases the roles, pets and items the player owns from their pools, resets every
    // field and releases the twin.
    void clear();

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    Engine::Int32 getOldServerID() const { return mOldServerID; }
    void setOldServerID(Engine::Int32 id) { mOldServerID = id; }
    const char* getUUID() const { return mUUID; }
    void setUUID(const char* uuid);
    const char* getAccount() const { return mAccount; }
    void setAccount(const char* account);
    const char* getName() const { return mName; }
    void setName(const char* name);

    // Takes a role of the role pool: false when the pool has no role at that index or the
    // player already has a role with the same role id. Stamps the player's UUID on it.
    bool addRole(Engine::Int32 roleIndex);
    bool hasRole(Engine::Int32 roleIndex) const { return mRoles.count(roleIndex) != 0; }

    // Puts an item of the item pool into the bag whole: false when the item is not in the
    // pool or belongs to another player. outIndex names the item. The bag's slots and stacks
    // come with the bag itself.
    bool addItem(Engine::Int32 itemIndex, Engine::Int32& outIndex, bool save);
    bool hasItem(Engine::Int32 itemIndex) const { return mItems.count(itemIndex) != 0; }

    // Takes a pet of the pet pool: false when the pool or the pet is missing or the player
    // already has a pet of the same template id.
    bool addPet(Engine::Int32 petIndex);
    bool hasPet(Engine::Int32 petIndex) const { return mPets.count(petIndex) != 0; }

    // The save and load steps of the twin state (see Role).
    [[nodiscard]] bool savePythonData(char* buffer, Engine::Int32& length, Engine::Int32 capacity);
    [[nodiscard]] bool loadPythonData(const char* data, Engine::Int32 length);

private:
    Engine::Int32 mIndex;
    Engine::Int32 mOldServerID;
    char mUUID[kTextSize];
    char mAccount[kTextSize];
    char mName[kTextSize];
    std::set<Engine::Int32> mRoles;
    std::set<Engine::Int32> mItems;
    std::set<Engine::Int32> mPets;
};
