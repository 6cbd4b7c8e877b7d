/*
 * Loads three tab-separated tables into maps keyed by level, source id and task key, and hands
 * them out by reference. Each loader fills a local map and swaps it in after the last row, so a
 * table that fails to load leaves its live map as it was. The upgrade and advance loaders refuse a
 * repeated key, while the task loader keeps the later row and tolerates bad cells. The item
 * operations do not consult these maps.
 */
#include "Projects/Worldhost/Items/ItemStrengthen.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

const char kUpgradeFile[] = "itemupgrade.txt";
const char kAdvanceFile[] = "itemadvance.txt";
const char kItemTaskFile[] = "itemtask.txt";

enum UpgradeColumn : Engine::Int32 { UC_Level = 0, UC_Exp = 1, UC_PerExp = 2, UC_Money = 3 };
enum AdvanceColumn : Engine::Int32 { AC_SrcID = 0, AC_DstID = 1, AC_QualityExp = 2 };
// Column 0 the key, then one material cell per column.
enum ItemTaskColumn : Engine::Int32 { TC_Key = 0, TC_FirstMaterial = 1, TC_LastMaterial = 8 };

const Engine::Int32 kMaterialFields = 3;  // type, id, count

// A whole text as a decimal Int32 (blanks around it allowed).
bool parseNumber(const std::string& piece, Engine::Int32& out) {
    // Blanks are trimmed at both ends by hand, since strtol skips leading whitespace but would
    // stop at a trailing blank and fail the end test below. So " 12 " gives 12, while "12x" and "1
    // 2" are refused.
    size_t begin = 0;
    size_t end = piece.size();
    while (begin < end && Engine::isBlank(piece[begin])) ++begin;
    while (end > begin && Engine::isBlank(piece[end - 1])) --end;
    // Empty or blank text is refused rather than read as 0.
    if (begin == end) return false;
    const std::string text = piece.substr(begin, end - begin);
    char* stop = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &stop, 10);
    // The explicit bounds matter where long is 64 bits wide: 3000000000 converts without an error
    // there but does not fit an Int32.
    if (errno != 0 || stop == nullptr || *stop != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<Engine::Int32>(value);
    return true;
}

// "type,id,count" as a material.
bool parseMaterial(const std::string& piece, ItemStrengthen::Material& out) {
    std::vector<std::string> fields;
    Engine::StringUtils::splitString(piece, ",", fields);
    // The field count is tested first, which keeps the indexing in range. Parsing stops at the
    // first bad field, so out may be partly written on failure and must then be discarded.
    return fields.size() == static_cast<size_t>(kMaterialFields) &&
           parseNumber(fields[0], out.mType) && parseNumber(fields[1], out.mID) &&
           parseNumber(fields[2], out.mNum);
}

// An empty text counts as blank too, since the loop finds nothing to object to.
bool isBlankText(const std::string& text) {
    for (char c : text) {
        if (!Engine::isBlank(c)) return false;
    }
    return true;
}

}  // namespace

ItemStrengthen* ItemStrengthen::mInstance = nullptr;

// The newest object becomes the shared instance, replacing an earlier one.
ItemStrengthen::ItemStrengthen() : mLogger("ItemStrengthen") { mInstance = this; }

ItemStrengthen::~ItemStrengthen() {
    clearConfig();
    // An older object being destroyed must not unregister a newer one that has taken its place.
    if (mInstance == this) mInstance = nullptr;
}

ItemStrengthen* ItemStrengthen::getInstance() { return mInstance; }

std::string ItemStrengthen::joinPath(const char* dir, const char* file) {
    std::string path = dir != nullptr ? dir : "";
    // An empty or null folder gets no slash, so the bare file name is used instead of a path at
    // the filesystem root. "conf" and "conf/" both give "conf/itemtask.txt".
    if (!path.empty() && path.back() != '/') path += '/';
    return path + file;
}

bool ItemStrengthen::loadConfig(const char* dir) {
    // Loading stops at the first failure, and tables swapped in before it stay. If the advance
    // table fails, the new upgrade table is already live and the task table has not been touched.
    return loadUpgrade(joinPath(dir, kUpgradeFile)) && loadAdvance(joinPath(dir, kAdvanceFile)) &&
           loadItemTask(joinPath(dir, kItemTaskFile));
}

void ItemStrengthen::clearConfig() {
    mUpgradeInfo.clear();
    mAdvanceInfo.clear();
    mItemTaskInfo.clear();
}

bool ItemStrengthen::isConfigReady(const char* dir) {
    for (const char* file : {kUpgradeFile, kAdvanceFile, kItemTaskFile}) {
        const std::string path = joinPath(dir, file);
        if (!Engine::FileUtils::canAccessPath(path.c_str())) {
            mLogger.error("can not find config %s", path.c_str());
            return false;
        }
    }
    return true;
}

Error ItemStrengthen::upgrade(Player*, Item*) { return Err_Unknown; }

// outIndex is left as the caller passed it, so it carries no result.
Error ItemStrengthen::advance(Player*, Item*, Item*, Engine::Int32&) { return Err_Failed; }

bool ItemStrengthen::canStrengthen(Player*, Item*) { return false; }

bool ItemStrengthen::loadUpgrade(const std::string& path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path.c_str())) return false;
    UpgradeTable rows;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        UpgradeInfo info;
        info.mLevel = table.getInteger(row, UC_Level, 0);
        info.mExp = table.getInteger(row, UC_Exp, 0);
        info.mPerExp = table.getInteger(row, UC_PerExp, 0);
        info.mMoney = table.getInteger(row, UC_Money, 0);
        // emplace leaves an existing entry alone and reports false, which makes insertion and the
        // duplicate test one lookup.
        if (!rows.emplace(info.mLevel, info).second) {
            mLogger.error("Load item upgrade info failed because of key [%d] repeated.",
                          info.mLevel);
            mLogger.error("%s row %d column %d: the level is already listed", kUpgradeFile, row,
                          UC_Level);
            return false;
        }
    }
    mUpgradeInfo.swap(rows);
    return true;
}

bool ItemStrengthen::loadAdvance(const std::string& path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path.c_str())) return false;
    AdvanceTable rows;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        AdvanceInfo info;
        info.mSrcID = table.getInteger(row, AC_SrcID, 0);
        info.mDstID = table.getInteger(row, AC_DstID, 0);
        info.mQualityExp = table.getInteger(row, AC_QualityExp, 0);
        if (!rows.emplace(info.mSrcID, info).second) {
            mLogger.error("Load item advance info failed because of key [%d] repeated.",
                          info.mSrcID);
            mLogger.error("%s row %d column %d: the source id is already listed", kAdvanceFile, row,
                          AC_SrcID);
            return false;
        }
    }
    mAdvanceInfo.swap(rows);
    return true;
}

bool ItemStrengthen::loadItemTask(const std::string& path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path.c_str())) return false;
    ItemTaskTable rows;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 key = table.getInteger(row, TC_Key, 0);
        std::map<Engine::Int32, Material> materials;
        // Numbering runs on across the columns of a row. With "1,100,2;1,101,3" in the first
        // material cell and "2,200,1" in the next, the materials get the numbers 0, 1 and 2.
        for (Engine::Int32 column = TC_FirstMaterial; column <= TC_LastMaterial; ++column) {
            std::vector<std::string> pieces;
            Engine::StringUtils::splitString(table.getString(row, column, ""), ";", pieces);
            for (const std::string& piece : pieces) {
                // Blank pieces, such as one left by a closing semicolon, are passed over without
                // an error.
                if (isBlankText(piece)) continue;
                Material material;
                if (!parseMaterial(piece, material)) {
                    // The piece is skipped; the rest of the table still loads.
                    const std::string shown = Engine::StringUtils::logText(piece);
                    mLogger.error("material %s parse failed.", shown.c_str());
                    mLogger.error("%s row %d column %d: a material is \"type,id,count\"",
                                  kItemTaskFile, row, column);
                    continue;
                }
                // Taken from the materials accepted so far, so a skipped piece leaves no gap in
                // the sequence.
                const Engine::Int32 order = static_cast<Engine::Int32>(materials.size());
                materials[order] = material;
            }
        }
        if (rows.count(key) != 0) {
            mLogger.log("%s row %d column %d: key %d is listed again, the later row is kept",
                        kItemTaskFile, row, TC_Key, key);
        }
        // Replaces the earlier row's materials as a whole; the two lists are not merged.
        rows[key] = std::move(materials);
    }
    mItemTaskInfo.swap(rows);
    return true;
}
