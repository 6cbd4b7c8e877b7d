#pragma once

#include <map>
#include <string>

#include "Engine/Types.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Pets/PetTalent.h"

class Pet;
class Player;

// The talents a pet has activated (talent id -> activations), bound to its pet's pool index.
// Each activation costs talent points (a pet has as many as its level), money and items and
// grants the talent's bonuses; a reset removes every bonus and refunds 80 % of what was paid.
// Every operation resolves the pet and its job's talents first (logged when it cannot).
// Main thread only (or under the script lock).
class PetTalentTree {
public:
    // talent id -> activations
    typedef std::map<Engine::Int32, Engine::Int32> TalentMap;
    // item type -> item id -> units
    typedef std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>> MaterialMap;

    void setPetIndex(Engine::Int32 petIndex) { mPetIndex = petIndex; }
    Engine::Int32 getPetIndex() const { return mPetIndex; }
    // Unbound, no talents.
    void clear() {
        mPetIndex = -1;
        mTalents.clear();
    }
    const TalentMap& getTalents() const { return mTalents; }
    // Sets the activations of a talent as they are, without bonuses (0 or fewer forget it).
    void setActivations(Engine::Int32 talentID, Engine::Int32 activations) {
        if (activations > 0) {
            mTalents[talentID] = activations;
        } else {
            mTalents.erase(talentID);
        }
    }

    // The pet's level minus the points its talents took; may be negative. -1 when the pet
    // or its talents cannot be resolved.
    Engine::Int32 getTalentPointLeft() const;
    // The battle point the talents add; -1 when the pet or its talents cannot be resolved.
    Engine::Int32 getBattlePointAddition() const;

    // One more activation of the talent, paid by the player. Err_NotExist for a talent
    // outside the job's tree, Err_Invalid at its maximum or before its prerequisites are
    // complete, Err_Failed when points, money or items do not suffice (nothing is charged).
    [[nodiscard]] Error activateTalent(Player* player, Engine::Int32 talentId);
    // Removes every talent and bonus and gives the refund. Err_Cannot without talents,
    // Err_NotEnouthSpace when the refunded items do not fit.
    [[nodiscard]] Error resetTalents(Player* player);
    // What a reset would give back: 80 % of the money (at least 1) and of each item count
    // per activation (at least 1 each), single precision, truncated. Err_Cannot without
    // talents.
    [[nodiscard]] Error getResetTalentsCostReturn(Engine::Int32& money,
                                                  MaterialMap& materials) const;

    // "id,activations;" per talent in ascending id order.
    std::string serialize() const;
    // Reads the stored form (empty entries skipped), drops what the job does not have, lowers
    // counts to their maximum and applies every bonus. False on an entry that is not two
    // base-10 numbers or a repeated talent: the entries read before it stay, unapplied.
    [[nodiscard]] bool deserialize(const std::string& text);

private:
    bool resolve(Pet*& pet, const std::map<Engine::Int32, PetTalent>*& talents) const;
    Engine::Int32 sumOverTalents(Engine::Int32 PetTalent::*field) const;
    void filterTalents();
    void activateAllByDeserialize();
    bool checkPrerequisites(const PetTalent& talent,
                            const std::map<Engine::Int32, PetTalent>& talents) const;
    bool consume(Player* player, const PetTalent& talent);
    static void activate(Pet* pet, const PetTalent& talent);

    Engine::Int32 mPetIndex = -1;
    TalentMap mTalents;
};
