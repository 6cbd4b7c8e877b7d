#pragma once

#include "Projects/Worldhost/Pets/PetTalentTree.h"
#include "Projects/Worldhost/PoolObject.h"

class PetProxy;

// One pet in the pet pool, owned by a player or loose (held by the scripts alone). Its twin
// is an object of class "Pet" of script module "pet"; its id is the template id
// (job * 1000 + level). Main thread only (or under the script lock).
class Pet : public PoolObject<Pet, PetProxy> {
public:
    static constexpr char kScriptModule[] = "pet";
    static constexpr char kScriptClass[] = "Pet";
    // Template id = job * kJobFactor + level.
    static constexpr Engine::Int32 kJobFactor = 1000;
    // The stage of a new pet.
    static constexpr Engine::Int32 kFirstStage = 1;

    // Resets every field and releases the twin (the pool slot is then free).
    void clear() {
        PoolObject::clear();
        mHash = 0;
        mOrder = 0;
        mBattlePoint = 0;
        mStage = kFirstStage;
        mTalentTree.clear();
        mLoading = false;
    }

    Engine::Int32 getJob() const { return getID() / kJobFactor; }
    // The owning player's name hash (picks the database worker).
    Engine::UInt32 getHash() const { return mHash; }
    void setHash(Engine::UInt32 hash) { mHash = hash; }
    // Battle slot; 0: none.
    Engine::Int32 getOrder() const { return mOrder; }
    void setOrder(Engine::Int32 order) { mOrder = order; }
    // The cached battle point (0: not computed); the computation from the pet's attributes
    // comes with the pet feature and refreshes it when needCal is set or the cache is 0.
    Engine::Int32 getBattlePoint(bool needCal) {
        (void)needCal;
        return mBattlePoint;
    }
    // Stores a battle point computed elsewhere (the pet feature, a loader).
    void setBattlePoint(Engine::Int32 battlePoint) { mBattlePoint = battlePoint; }
    Engine::Int32 getStage() const { return mStage; }
    void setStage(Engine::Int32 stage) { mStage = stage; }
    const PetTalentTree& getTalentTree() const { return mTalentTree; }
    PetTalentTree& getTalentTree() { return mTalentTree; }
    // Set while the pet is rebuilt from the database: saves do nothing.
    bool isLoading() const { return mLoading; }
    void setLoading(bool loading) { mLoading = loading; }

    // Queues the pet row save unless the pet is loading.
    void saveToDB();

private:
    Engine::UInt32 mHash = 0;
    Engine::Int32 mOrder = 0;
    Engine::Int32 mBattlePoint = 0;
    Engine::Int32 mStage = kFirstStage;
    bool mLoading = false;
    PetTalentTree mTalentTree;
};
