/*
 * Turns the rows of a tab-separated table into a two-level map, job to talent id to talent, and
 * answers lookups from it. loadConfig() walks the rows in file order and loadRow() validates each
 * one column by column, handing the two list columns to parsePrerequisites() and parseMaterials().
 * Row order matters, because a prerequisite is looked up among the talents entered so far. The
 * ranges enforced here are what PetTalentTree relies on when it charges and counts activations, so
 * loosening a check here affects the code there.
 */
#include "Projects/Worldhost/Pets/PetTalentTemplate.h"

#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Pets/PetNumberText.h"

namespace {

// Zero-based column positions in the table. Columns 2 to 4 are not read, hence the jump from 1 to
// 5.
enum TalentColumn : Engine::Int32 {
    TC_Job = 0,
    TC_TalentID = 1,
    TC_Attrib = 5,
    TC_Addition = 6,
    TC_AdditionPercent = 7,
    TC_SkillID = 8,
    TC_SkillAddition = 9,
    TC_Prerequisites = 10,
    TC_MaxActivate = 11,
    TC_BattlePointAddition = 12,
    TC_TalentPointCost = 13,
    TC_MaterialsCost = 14,
    TC_MoneyCost = 15,
};

// Doubles as the default of the attribute column and as the explicit value for a talent without an
// attribute bonus.
const Engine::Int32 kNoAttrib = -1;
const Engine::Int32 kLastAttrib = 6;  // Pet::MA_Dodge
const Engine::Int32 kFirstItemType = 1;
const Engine::Int32 kLastItemType = 7;
const size_t kMaterialFields = 3;  // type, id, count

}  // namespace

PetTalentTemplate* PetTalentTemplate::mInstance = nullptr;

// Publishes the object for getInstance(); if a second one is constructed, the later one takes
// over.
PetTalentTemplate::PetTalentTemplate() : mLogger("PetTalentTemplate") { mInstance = this; }

PetTalentTemplate::~PetTalentTemplate() {
    // The comparison keeps a newer instance published when an older one is destroyed after it.
    if (mInstance == this) mInstance = nullptr;
}

PetTalentTemplate* PetTalentTemplate::getInstance() { return mInstance; }

// Returns a pointer into the map, or null for a job without rows. Map nodes do not move when
// others are added, so the pointer holds for as long as this object lives.
const PetTalentTemplate::PetTalents* PetTalentTemplate::getTalents(Engine::Int32 job) const {
    auto found = mTalentsTemplate.find(job);
    return found != mTalentsTemplate.end() ? &found->second : nullptr;
}

// Null covers both an unknown job and an unknown talent of a known job.
const PetTalent* PetTalentTemplate::getTalent(Engine::Int32 job, Engine::Int32 talentId) const {
    const PetTalents* talents = getTalents(job);
    if (talents == nullptr) return nullptr;
    auto found = talents->find(talentId);
    return found != talents->end() ? &found->second : nullptr;
}

bool PetTalentTemplate::loadConfig(const char* dir) {
    Engine::TabFile table;
    // The folder and file name are joined without a separator, so dir must end with its own. A
    // null dir leaves the bare file name.
    const std::string path = std::string(dir != nullptr ? dir : "") + ConfigFileName;
    if (!table.load(path.c_str())) {
        mLogger.error("Loading config file failed.");
        return false;
    }
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        if (!loadRow(table, row)) return false;
    }
    return true;
}

bool PetTalentTemplate::loadRow(const Engine::TabFile& table, Engine::Int32 row) {
    const Engine::Int32 job = table.getInteger(row, TC_Job, 0);
    if (job < 1) {
        mLogger.error("Loading config failed, invalid pet job. Row number = %d", row);
        return false;
    }
    const Engine::Int32 id = table.getInteger(row, TC_TalentID, 0);
    if (id < 1) {
        mLogger.error("Loading config failed, invalid talent id. Row number = %d", row);
        return false;
    }
    // Reached only with a valid job and id, so a rejected key leaves no empty tree behind. Ids are
    // unique per job: jobs 1 and 2 may both have a talent 5, but job 1 may not have it twice.
    PetTalents& talents = mTalentsTemplate[job];
    if (talents.count(id) != 0) {
        mLogger.error("Loading config failed, duplicated talent id. Row number = %d", row);
        return false;
    }
    // The talent is entered at once and filled column by column: a row that fails keeps what
    // was read of it (the load fails anyway).
    PetTalent& talent = talents[id];
    talent.mId = id;

    const Engine::Int32 attrib = table.getInteger(row, TC_Attrib, kNoAttrib);
    // Accepts -1 (no bonus) and 0 to 6; -2 or 7 fails the load.
    if (attrib < kNoAttrib || attrib > kLastAttrib) {
        mLogger.error("Loading config failed, invalid attrib 1. Row number = %d", row);
        return false;
    }
    if (attrib >= 0) {
        PetTalent::AttribAddition addition;
        addition.mAttribute = attrib;
        addition.mAddition = table.getInteger(row, TC_Addition, 0);
        addition.mAdditionPercent = table.getInteger(row, TC_AdditionPercent, 0);
        // One of the two amounts is enough: flat 0 with percent 5 passes, 0 with 0 fails, since
        // the bonus would do nothing.
        if (addition.mAddition < 1 && addition.mAdditionPercent < 1) {
            mLogger.error("Loading config failed, invalid attrib 1 addition. Row number = %d", row);
            return false;
        }
        talent.mAttribAdditions.push_back(addition);
    }

    const Engine::Int32 skillID = table.getInteger(row, TC_SkillID, 0);
    // An id of 0 or less means no skill bonus, and the skill addition column is then not looked
    // at.
    if (skillID > 0) {
        PetTalent::SkillAddition addition;
        addition.mSkillId = skillID;
        addition.mAddition = table.getInteger(row, TC_SkillAddition, 0);
        if (addition.mAddition < 1) {
            mLogger.error("Load config failed, invalid skill addition. Row number = %d", row);
            return false;
        }
        talent.mSkillAdditions.push_back(addition);
    }

    if (!parsePrerequisites(table.getString(row, TC_Prerequisites, ""), talents, id, talent)) {
        mLogger.error("Loading config failed, invalid prerequisites. Row number = %d", row);
        return false;
    }

    // The default of 0 lies outside the valid range, so a cell that falls back to it is rejected
    // instead of loading as a talent that cannot be activated.
    talent.mMaxActivate = table.getInteger(row, TC_MaxActivate, 0);
    if (talent.mMaxActivate < 1) {
        mLogger.error("Loading config failed, invalid max activate. Row number = %d", row);
        return false;
    }
    talent.mBattlePointAddition = table.getInteger(row, TC_BattlePointAddition, 0);
    if (talent.mBattlePointAddition < 0) {
        mLogger.error("Loading config failed, invalid battle point addition. Row number = %d", row);
        return false;
    }
    talent.mTalentPointCost = table.getInteger(row, TC_TalentPointCost, 0);
    // A cost of at least 1 also makes PetTalentTree::consume() refuse when the points left come
    // back as -1 for an unresolved pet.
    if (talent.mTalentPointCost < 1) {
        mLogger.error("Loading config failed. invalid talent point cost. Row number = %d", row);
        return false;
    }
    if (!parseMaterials(table.getString(row, TC_MaterialsCost, ""), talent)) {
        mLogger.error("Loading config failed, invalid materials cost. Row number = %d", row);
        return false;
    }
    talent.mMoneyCost = table.getInteger(row, TC_MoneyCost, 0);
    // A negative cost would become a gain when PetTalentTree::consume() negates it.
    if (talent.mMoneyCost < 0) {
        mLogger.error("Loading config failed, invalid money cost. Row number = %d", row);
        return false;
    }
    return true;
}

// Reads a comma-separated id list into the talent. Empty pieces are skipped, so an empty cell
// means no prerequisites. As other talents must already be entered, two different talents cannot
// require each other.
bool PetTalentTemplate::parsePrerequisites(const std::string& text, const PetTalents& talents,
                                           Engine::Int32 ownId, PetTalent& talent) {
    std::vector<std::string> pieces;
    Engine::StringUtils::splitString(text, ",", pieces);
    for (const std::string& piece : pieces) {
        if (piece.empty()) continue;
        Engine::Int32 prerequisite = 0;
        std::string error;
        if (!parsePetNumber(piece, prerequisite, error)) {
            mLogger.error("Parse prerequisites error: %s", error.c_str());
            return false;
        }
        // Talents of earlier rows of the job, or the row's own talent.
        if (prerequisite != ownId && talents.count(prerequisite) == 0) return false;
        talent.mPrerequisites.push_back(prerequisite);
    }
    return true;
}

// Reads "type,id,count" entries separated by semicolons. For example "2,15,3;4,7,1" gives two
// materials: 3 units of item 15 of type 2, and 1 unit of item 7 of type 4.
bool PetTalentTemplate::parseMaterials(const std::string& text, PetTalent& talent) {
    // An empty cell is an error here, unlike in the prerequisites column.
    if (text.empty()) return false;
    std::vector<std::string> items;
    Engine::StringUtils::splitString(text, ";", items);
    for (const std::string& item : items) {
        if (item.empty()) continue;
        std::vector<std::string> parts;
        Engine::StringUtils::splitString(item, ",", parts);
        Engine::Int32 values[kMaterialFields] = {};
        std::string error;
        bool ok = parts.size() == kMaterialFields;
        // The field count is tested first through ok, so parts is not indexed past its end; the
        // first bad number stops the loop.
        for (size_t i = 0; ok && i < kMaterialFields; ++i) {
            ok = parsePetNumber(parts[i], values[i], error);
        }
        if (!ok) {
            mLogger.error("Parse materials error.");
            return false;
        }
        if (values[0] < kFirstItemType || values[0] > kLastItemType) {
            mLogger.error("Invalid material item type. ");
            return false;
        }
        // A count of 0 is allowed; the refund code in PetTalentTree skips such an entry.
        if (values[2] < 0) {
            mLogger.error("Invalid material item num. ");
            return false;
        }
        Item::ItemBase material;
        material.mType = static_cast<Item::ItemType>(values[0]);
        material.mID = values[1];
        material.mNum = values[2];
        talent.mMaterialsCost.push_back(material);
    }
    return true;
}
