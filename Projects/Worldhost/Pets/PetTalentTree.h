#pragma once

#include <map>
#include <string>

#include "Engine/Types.h"

// The talents a pet has activated: talent id -> activations. Main thread only.
class PetTalentTree {
public:
    // Activations of a talent; 0 when it was never activated.
    Engine::Int32 getActivations(Engine::Int32 talentID) const {
        auto found = mTalents.find(talentID);
        return found != mTalents.end() ? found->second : 0;
    }
    // Sets the activations of a talent; 0 or fewer forgets it.
    void setActivations(Engine::Int32 talentID, Engine::Int32 activations) {
        if (activations > 0) {
            mTalents[talentID] = activations;
        } else {
            mTalents.erase(talentID);
        }
    }
    void clear() { mTalents.clear(); }

    // One "id,activations;" entry per activated talent, ascending by talent id; "" for none.
    std::string serialize() const;

private:
    std::map<Engine::Int32, Engine::Int32> mTalents;
};
