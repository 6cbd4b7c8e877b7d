#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/Power.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/RoleStrengthen.h"
#include "Projects/Worldhost/Character/RoleTemplateSet.h"
#include "Projects/Worldhost/Character/SharedAttribute.h"
#include "Projects/Worldhost/Character/SkillSet.h"
#include "Projects/Worldhost/Character/TalentSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "support/ScratchDir.h"

// The character model in memory, without an interpreter: item, role and player pools, the
// settings components (empty until a test loads tables into them) and a record of every
// operation-log entry. Tables are written into a scratch folder.
class CharacterWorld : public ::testing::Test {
protected:
    static const Engine::Int32 kPoolSize = 64;

    CharacterWorld();
    ~CharacterWorld() override;

    // A tab-separated table: the header line, then one line per row (cells joined by tabs).
    std::string writeTable(const std::string& name, const std::string& header,
                           const std::vector<std::string>& rows);

    // Rows of the seven training and casket tables (cells joined by tabs); the job-2 and
    // job-3 training files stay empty. Loads them into mStrengthen.
    struct StrengthenTables {
        std::vector<std::string> mUpgrade;     // level, money, materials
        std::vector<std::string> mAdvance;     // job, position, quality, player level, cos,
                                               // money, materials
        std::vector<std::string> mInvoke;      // position, slot, casket level
        std::vector<std::string> mTrainExtra;  // level, exp, Life .. Dodge
        std::vector<std::string> mTrain;       // job, level, exp, Life .. Dodge
    };
    void loadStrengthen(const StrengthenTables& tables);

    // A player at a level with the first unlockedSlots bag slots usable.
    Player* makePlayer(const std::string& name, Engine::Int32 level,
                       Engine::Int32 unlockedSlots = 20);
    // A role of that job and level attached to the player (and made current), with the
    // defaults of a new role.
    Role* makeRole(Player* player, Engine::Int32 job, Engine::Int32 level);
    // A role of a template id as the database loader makes one: no defaults, no owner.
    Role* bareRole(Engine::Int32 templateID);
    // A loose item (no owner) of a type, subtype and id with a count and a stack size.
    Item* makeItem(Item::ItemType type, Item::ItemSubType subType, Engine::Int32 id,
                   Engine::Int32 num = 1, Engine::UInt16 maxNum = 99);
    // The same, put into the player's bag (first free slot); null when the bag refuses it.
    Item* giveItem(Player* player, Item::ItemType type, Item::ItemSubType subType, Engine::Int32 id,
                   Engine::Int32 num = 1, Engine::UInt16 maxNum = 99);
    // A template of an item with a stack size.
    void addTemplate(Item::ItemType type, Engine::Int32 id, Engine::UInt16 maxNum = 99);

    // The operation-log entries of a type, in order.
    std::vector<DbLogRecord> logsOf(Engine::Int32 type) const;

    ScratchDir mDir;
    ItemTemplateSet mCatalogue;
    ItemSet mItems;
    RoleSet mRoles;
    PlayerSet mPlayers;
    RoleStrengthen mStrengthen;
    Power mPower;
    SkillSet mSkills;
    TalentSet mTalents;
    SharedAttribute mShared;
    std::vector<DbLogRecord> mLogs;
    Engine::Int32 mNextPlayer = 0;
    Engine::Int32 mNextRole = 0;
};
