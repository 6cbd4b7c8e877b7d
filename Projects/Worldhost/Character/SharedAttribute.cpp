/*
 * Loads the shared-attribute rows and answers lookups by condition type and level. Each row passes
 * checkGiftContentValid and then a duplicate test before it is stored, so the getters work on
 * checked rows. Rows are grouped by type in file order, and a second map remembers one buff type
 * per type. The getters return pointers into the stored vectors rather than copies, so these stay
 * good only while the table is not loaded again.
 */
#include "Projects/Worldhost/Character/SharedAttribute.h"

#include <set>

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

// Folds type and level into one number for the duplicate test: type 2, level 5 gives 20005. Pairs
// stay distinct as long as levels lie within 0..9999.
const Engine::Int32 kKeyFactor = 10000;
// buff_type names a basic attribute: Life, Attack or Defence.
const Engine::Int32 kMaxBuffType = 2;

}  // namespace

SharedAttribute* SharedAttribute::mInstance = nullptr;

SharedAttribute::SharedAttribute() : mLogger("SharedAttribute") { mInstance = this; }

SharedAttribute::~SharedAttribute() {
    if (mInstance == this) mInstance = nullptr;
}

SharedAttribute* SharedAttribute::getInstance() { return mInstance; }

// Tests the fields in a fixed order and stops at the first fault, so one bad row logs one reason.
// A count or percentage of 0 is refused, and buff_type must be 0, 1 or 2.
bool SharedAttribute::checkGiftContentValid(const SharedATTConfig& config) {
    if (config.type < 0 || config.type >= ECT_COUNT) {
        mLogger.error("Load SharedAttribute type error.");
        return false;
    }
    if (config.condition_num < 1) {
        mLogger.error("Load SharedAttribute condition_num error.");
        return false;
    }
    if (config.buff_percent < 1) {
        mLogger.error("Load SharedAttribute buff_percent error.");
        return false;
    }
    if (config.buff_type < 0 || config.buff_type > kMaxBuffType) {
        mLogger.error("Load SharedAttribute buff_type error.");
        return false;
    }
    return true;
}

bool SharedAttribute::loadConfig(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    std::set<Engine::Int32> keys;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        SharedATTConfig config;
        config.type = table.getInteger(row, 0, 0);
        config.level = table.getInteger(row, 1, 0);
        config.condition_param = table.getInteger(row, 2, 0);
        config.condition_num = table.getInteger(row, 3, 0);
        config.buff_type = table.getInteger(row, 4, 0);
        config.buff_percent = table.getInteger(row, 5, 0);
        // The check comes before the key test and the store, so a refused row never reaches the
        // maps; the log counts rows from 1.
        if (!checkGiftContentValid(config)) {
            mLogger.error("Load SharedAttribute line:%d failed.", row + 1);
            return false;
        }
        // insert reports false in second when the key is already in the set, which marks a
        // repeated (type, level) pair.
        if (!keys.insert(config.type * kKeyFactor + config.level).second) {
            mLogger.error("Load SharedAttribute keyerror  type:%d  level:%d ", config.type,
                          config.level);
            return false;
        }
        mConfigs[config.type].push_back(config);
        // Overwritten on each row, so with rows of buff types 0 and then 1 for the same type,
        // getBufferType returns 1.
        mBuffTypes[config.type] = config.buff_type;
    }
    return true;
}

const std::vector<SharedAttribute::SharedATTConfig>* SharedAttribute::getConfigVector(
    Engine::Int32 type) const {
    auto found = mConfigs.find(type);
    return found != mConfigs.end() ? &found->second : nullptr;
}

const SharedAttribute::SharedATTConfig* SharedAttribute::getConfig(Engine::Int32 type,
                                                                   Engine::Int32 level) const {
    const std::vector<SharedATTConfig>* rows = getConfigVector(type);
    if (rows == nullptr) return nullptr;
    // A linear search by exact level; a level between two listed ones gives null, not the nearest
    // lower row.
    for (const SharedATTConfig& row : *rows) {
        if (row.level == level) return &row;
    }
    return nullptr;
}

Engine::Int32 SharedAttribute::getBufferType(Engine::Int32 type) const {
    auto found = mBuffTypes.find(type);
    return found != mBuffTypes.end() ? found->second : -1;
}
