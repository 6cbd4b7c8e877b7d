/*
 * Translates attribute ids to their script names and back through one table, and compares maps
 * keyed by such ids. Both directions read the same table, so a name found for an id converts back
 * to that id. The map comparisons use no names and accept any integer key.
 */
#include "Projects/Worldhost/Character/MagicAttribute.h"

#include <cstring>

namespace {

// Indexed by id; the scripts spell "Defense".
const char* const gMagicAttribute[MA_Count] = {"Life",
                                               "Attack",
                                               "Defense",
                                               "Critical",
                                               "AntiCritical",
                                               "Hit",
                                               "Dodge",
                                               "Strike",
                                               "AntiStrike",
                                               "ShieldRecover",
                                               "ShieldCD",
                                               "AddLife",
                                               "AddAttack",
                                               "AddDefense",
                                               "AddCritical",
                                               "AddAntiCritical",
                                               "AddHit",
                                               "AddDodge",
                                               "AddStrike",
                                               "AddAntiStrike",
                                               "AddShieldRecover",
                                               "AddShieldCD",
                                               "AddLifePer",
                                               "AddAttackPer",
                                               "AddDefensePer",
                                               "AddCriticalPer",
                                               "AddAntiCriticalPer",
                                               "AddHitPer",
                                               "AddDodgePer",
                                               "AddStrikePer",
                                               "AddAntiStrikePer",
                                               "AddShieldRecoverPer",
                                               "AddShieldCDPer"};

}  // namespace

// Scans the names in id order and returns the position of the match, so "AddLife" gives 11 and
// "AddLifePer" gives 22. The order of the table is therefore the numbering itself, and a name
// moved there without its enum value would change what the scripts get.
MagicAttribute convertMagicAttribute(const char* name) {
    if (name == nullptr) return MA_Unknown;
    for (Engine::Int32 i = 0; i < MA_Count; ++i) {
        if (std::strcmp(gMagicAttribute[i], name) == 0) return static_cast<MagicAttribute>(i);
    }
    return MA_Unknown;
}

const char* convertMagicAttribute(MagicAttribute id) {
    // The enum can hold any Int32, so a number cast to it may lie outside the table; MA_Unknown
    // (-1) and MA_Count are turned away here too.
    if (id < 0 || id >= MA_Count) return "";
    return gMagicAttribute[id];
}

bool isAttributeTypeSame(const std::map<Engine::Int32, Engine::Int32>& a,
                         const std::map<Engine::Int32, Engine::Int32>& b) {
    // With equal sizes and unique keys, finding each key of a in b proves that b has no extra key,
    // so one pass is enough.
    if (a.size() != b.size()) return false;
    for (const auto& entry : a) {
        auto found = b.find(entry.first);
        if (found == b.end() || found->second != entry.second) return false;
    }
    return true;
}

// Ignores the values: {0:5} and {0:9} match here but not in isAttributeTypeSame, while {0:5} and
// {1:5} match in neither.
bool isAttributeTypeSameOnly(const std::map<Engine::Int32, Engine::Int32>& a,
                             const std::map<Engine::Int32, Engine::Int32>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& entry : a) {
        if (b.count(entry.first) == 0) return false;
    }
    return true;
}
