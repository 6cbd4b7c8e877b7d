#pragma once

#include <map>
#include <string>

#include "Engine/Types.h"

// The talents a pet has activated, by talent id. Main thread only (or under the script lock).
class PetTalentTree {
public:
    // talent id -> activations
    typedef std::map<Engine::Int32, Engine::Int32> TalentMap;

    void clear() { mTalents.clear(); }

    // The stored form: "id,activations;" per activated talent in ascending id order.
    std::string serialize() const;
    // Reads the stored form (empty entries skipped) and replaces what the tree held. False,
    // with the tree left empty, on an entry that is not two fields or a repeated talent id.
    [[nodiscard]] bool deserialize(const std::string& text);

    const TalentMap& getAllTalents() const { return mTalents; }
    // 0 for a talent never activated.
    Engine::Int32 getActivations(Engine::Int32 talentID) const;
    // Sets the activations of a talent; 0 or fewer forgets it.
    void setActivations(Engine::Int32 talentID, Engine::Int32 activations) {
        if (activations > 0) {
            mTalents[talentID] = activations;
        } else {
            mTalents.erase(talentID);
        }
    }

private:
    TalentMap mTalents;
};
