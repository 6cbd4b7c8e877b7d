/*
 * Turns materials in a player's bag into other items by recipes read from a table. loadConfig
 * builds two maps from the same rows: one by material, from which combine draws a random result,
 * and one by result, for making a chosen item. Every purchase of a result goes through giveResult
 * first and takes the material afterwards, so a failed placement costs nothing. deepCombine plans
 * a whole chain of recipes with deepMaterial, then makes the items from the lowest step upwards.
 * The item templates must be loaded before the recipes, because each id is checked against them.
 */
#include "Projects/Worldhost/Items/ItemCombine.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

// Recipe file columns.
enum CombineColumn : Engine::Int32 {
    CC_MaterialID = 0,
    CC_Num = 1,
    CC_Results = 2,
};

// The type is the part of an id above its last seven digits: 70000012 / 10000000 = 7, a stone.
const Engine::Int32 kTypeDivisor = 10000000;

ItemCombine::RandomSource defaultRandom() {
    // The engine is shared by copies of the returned function, so they continue one sequence
    // instead of repeating it. Both bounds of a draw are inclusive.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine](Engine::Int32 low, Engine::Int32 high) {
        return std::uniform_int_distribution<Engine::Int32>(low, high)(*engine);
    };
}

// A whole cell piece as a decimal Int32 (blanks around it allowed).
bool parseID(const std::string& piece, Engine::Int32& out) {
    size_t begin = 0;
    size_t end = piece.size();
    while (begin < end && Engine::isBlank(piece[begin])) ++begin;
    while (end > begin && Engine::isBlank(piece[end - 1])) --end;
    // A piece of blanks alone is no number; strtol would quietly read it as 0.
    if (begin == end) return false;
    const std::string text = piece.substr(begin, end - begin);
    char* stop = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &stop, 10);
    // The stop test refuses trailing text such as "12x". An overflow shows in errno where long has
    // 32 bits and in the range test where it has 64.
    if (errno != 0 || stop == nullptr || *stop != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<Engine::Int32>(value);
    return true;
}

bool hasTemplate(ItemTemplateSet& catalogue, Engine::Int32 itemID) {
    return catalogue.getTemplate(static_cast<Item::ItemType>(ItemCombine::typeOfID(itemID)),
                                 itemID) != nullptr;
}

}  // namespace

ItemCombine* ItemCombine::mInstance = nullptr;

ItemCombine::ItemCombine() : mLogger("ItemCombine"), mRandom(defaultRandom()) { mInstance = this; }

ItemCombine::~ItemCombine() {
    clearConfig();
    // A later instance may have taken over the pointer, which then must stay.
    if (mInstance == this) mInstance = nullptr;
}

ItemCombine* ItemCombine::getInstance() { return mInstance; }

Engine::Int32 ItemCombine::typeOfID(Engine::Int32 itemID) { return itemID / kTypeDivisor; }

bool ItemCombine::loadConfig(const char* path) {
    ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
    if (catalogue == nullptr) return false;
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;

    // Rows are gathered in local maps, so a refused row leaves the recipes in use untouched.
    CombineMap recipes;
    MaterialMap materials;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        CombineInfo recipe;
        recipe.mMaterialID = table.getInteger(row, CC_MaterialID, -1);
        recipe.mNum = table.getInteger(row, CC_Num, -1);
        if (!hasTemplate(*catalogue, recipe.mMaterialID)) {
            mLogger.error("itemcombine.txt has error at line %d.", row);
            refuseRow(row, CC_MaterialID, "the material has no item template");
            return false;
        }
        // A material can have one recipe only, since its id is the key that combine looks up.
        if (recipes.count(recipe.mMaterialID) != 0) {
            mLogger.error("Load item combine info failed because of key [%d] repeated.",
                          recipe.mMaterialID);
            refuseRow(row, CC_MaterialID, "the material already has a recipe");
            return false;
        }
        std::vector<std::string> pieces;
        Engine::StringUtils::splitString(table.getString(row, CC_Results, ""), ";", pieces);
        for (const std::string& piece : pieces) {
            // Empty pieces are skipped, so a closing ";" or a doubled one does no harm.
            if (piece.find_first_not_of(" \t\r\n") == std::string::npos) continue;
            Engine::Int32 resultID = 0;
            if (!parseID(piece, resultID) || !hasTemplate(*catalogue, resultID)) {
                mLogger.error("itemcombine.txt has error at line %d.", row);
                refuseRow(row, CC_Results, "a result is no number or has no item template");
                return false;
            }
            // Repeats are kept and raise the odds: in a list "A;A;B", A is drawn two times out of
            // three.
            recipe.mCombineItemIDs.push_back(resultID);
            // When several materials list the same result, the last row read decides which one is
            // used to make it on request.
            materials[resultID] = MaterialInfo{recipe.mMaterialID, recipe.mNum};
        }
        // Such a row is loaded all the same, and the combine methods answer Err_Cannot for it. A
        // missing count is read as -1 and lands here too.
        if (recipe.mNum < 1) {
            mLogger.log(
                "itemcombine.txt row %d column %d: Num %d is below 1, the recipe "
                "combines nothing.",
                row, CC_Num, recipe.mNum);
        }
        recipes.emplace(recipe.mMaterialID, std::move(recipe));
    }
    // Both maps are swapped together, after the last row has passed, so they always describe the
    // same file.
    mCombineInfo.swap(recipes);
    mMaterialInfo.swap(materials);
    return true;
}

void ItemCombine::clearConfig() {
    mCombineInfo.clear();
    mMaterialInfo.clear();
}

// Only access to the path is tested; the loaded recipes play no part in the answer.
bool ItemCombine::isConfigReady(const char* path) const {
    return path != nullptr && Engine::FileUtils::canAccessPath(path);
}

bool ItemCombine::getCombineInfo(const Item* material, CombineInfo& out) const {
    if (material == nullptr) return false;
    auto found = mCombineInfo.find(material->getID());
    if (found == mCombineInfo.end()) return false;
    // A copy, so the caller holds nothing that a later loadConfig or clearConfig would invalidate.
    // On false, out is left as it was.
    out = found->second;
    return true;
}

bool ItemCombine::getMaterialInfo(Engine::Int32 resultID, MaterialInfo& out) const {
    auto found = mMaterialInfo.find(resultID);
    if (found == mMaterialInfo.end()) return false;
    out = found->second;
    return true;
}

Error ItemCombine::combine(Player* player, Item* material, Engine::Int32& outIndex) {
    ItemSet* items = ItemSet::getInstance();
    if (ItemTemplateSet::getInstance() == nullptr || items == nullptr) return Err_Unknown;
    // The item must be in this player's bag and also be the very object the pool holds at that
    // index.
    if (player == nullptr || material == nullptr || !player->hasItem(material->getIndex()) ||
        items->getItem(material->getIndex()) != material)
        return Err_NotExist;
    auto found = mCombineInfo.find(material->getID());
    // A recipe of no material would make items out of nothing.
    if (found == mCombineInfo.end() || found->second.mNum < 1) return Err_Cannot;
    const CombineInfo& recipe = found->second;
    if (material->getNum() < recipe.mNum) return Err_NotEnoughMaterial;
    // Without results, last would be -1 and the draw below would have an empty range.
    if (recipe.mCombineItemIDs.empty()) return Err_Unknown;

    const Engine::Int32 last = static_cast<Engine::Int32>(recipe.mCombineItemIDs.size()) - 1;
    const Engine::Int32 resultID = recipe.mCombineItemIDs[mRandom(0, last)];
    // The result is placed before the material is taken, so a bag that cannot accept it leaves the
    // material whole.
    const Engine::Int32 placed = giveResult(player, resultID, 1);
    if (placed < 0) return Err_Failed;

    outIndex = placed;
    // Read beforehand, because changeNum may destroy the material. The check after it compares
    // pointers only and does not touch the item unless it is still in the pool.
    const Engine::Int32 materialIndex = material->getIndex();
    material->changeNum(-recipe.mNum);
    // changeNum leaves the save of a stack that is still there to its caller.
    if (items->getItem(materialIndex) == material) material->saveToDB();
    return Err_Ok;
}

// Err_Ok does not promise the full count: asking for 150 of an item with a stack size of 99 makes
// 99. deepCombine uses combineUnits directly to learn the number made.
Error ItemCombine::combine(Player* player, Engine::Int32 resultID, Engine::Int32 count) {
    Engine::Int32 made = 0;
    return combineUnits(player, resultID, count, made);
}

Error ItemCombine::combineUnits(Player* player, Engine::Int32 resultID, Engine::Int32 count,
                                Engine::Int32& made) {
    made = 0;
    ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
    if (catalogue == nullptr || ItemSet::getInstance() == nullptr || player == nullptr)
        return Err_Unknown;
    if (count < 1) return Err_Invalid;
    auto found = mMaterialInfo.find(resultID);
    if (found == mMaterialInfo.end()) return Err_Failed;
    const MaterialInfo& recipe = found->second;
    if (recipe.mNum < 1) return Err_Cannot;

    const Engine::Int32 resultType = typeOfID(resultID);
    const ItemTemplate* result =
        catalogue->getTemplate(static_cast<Item::ItemType>(resultType), resultID);
    if (result == nullptr) {
        mLogger.error("Create item [%d:%d] failed!", resultType, resultID);
        return Err_Failed;
    }
    // One stack at most: the units beyond its size are neither made nor paid for.
    const Engine::Int32 stackSize = std::max<Engine::Int32>(1, result->getMaxNum());
    const Engine::Int32 units = std::min(count, stackSize);
    // The product can pass Int32: 3000000 materials for each of 999 units is 2997000000. It is
    // compared with the bag before being narrowed.
    const Engine::Int64 cost = static_cast<Engine::Int64>(recipe.mNum) * units;
    const Engine::Int32 materialType = typeOfID(recipe.mMaterialID);
    if (player->getItemNum(materialType, recipe.mMaterialID) < cost) return Err_NotEnoughMaterial;

    // As in the random combine, nothing is paid when the result cannot be placed.
    if (giveResult(player, resultID, units) < 0) return Err_Failed;
    // The bag held the cost above, and the new stack only adds to it.
    if (!player->removeItemAndDestroy(materialType, recipe.mMaterialID,
                                      static_cast<Engine::Int32>(cost))) {
        mLogger.error("Take material [%d:%d] x%lld from player %s failed!", materialType,
                      recipe.mMaterialID, static_cast<long long>(cost),
                      Engine::StringUtils::logText(player->getAccount()).c_str());
    }
    made = units;
    return Err_Ok;
}

// Creates a stack of the result and puts it into the bag. Gives the index where it ended up, which
// is that of an older stack after a merge, or -1 with the new item released again.
Engine::Int32 ItemCombine::giveResult(Player* player, Engine::Int32 resultID, Engine::Int32 count) {
    ItemSet* items = ItemSet::getInstance();
    const Engine::Int32 type = typeOfID(resultID);
    const Engine::Int32 index =
        items->createItem(static_cast<Item::ItemType>(type), resultID, nullptr);
    Item* item = items->getItem(index);
    if (item == nullptr) {
        mLogger.error("Create item [%d:%d] failed!", type, resultID);
        return -1;
    }
    // Both callers pass at least 1, so this cannot destroy the new item. A count above the stack
    // size would be capped, which is why combineUnits limits it first.
    item->setNum(count);
    Engine::Int32 placed = -1;
    if (!player->addItem(index, placed, true)) {
        mLogger.error("Add item [%d:%d] to player %s failed!", type, resultID,
                      Engine::StringUtils::logText(player->getAccount()).c_str());
        // The bag did not take the item, so its pool slot has to be given back here or it would
        // stay occupied.
        items->removeItem(index);
        return -1;
    }
    // A merge into a stack was already told to the client as a count change.
    if (placed == index) player->notifyAddItem(player->getClientID(), 0, item, index);
    return placed;
}

// Only plans and changes nothing in the bag. Say 2 A are needed, each from 3 B, and each B from 5
// C. With no A and 4 B in the bag, the steps become 2 A, then 2 B (6 wanted, 4 held), and the walk
// ends with Err_Ok if 10 C are held.
Error ItemCombine::deepMaterial(Player* player, Engine::Int32 itemID, Engine::Int32 need,
                                std::list<MaterialInfo>& steps) {
    if (player == nullptr) return Err_Unknown;
    std::set<Engine::Int32> expanded;
    Engine::Int32 id = itemID;
    Engine::Int32 wanted = need;
    // Each pass goes one recipe down; a chain that comes back to an item ends the walk.
    while (true) {
        const Engine::Int32 have = player->getItemNum(typeOfID(id), id);
        // A need of zero or below is met at once, without steps.
        if (have >= wanted) return Err_Ok;
        auto found = mMaterialInfo.find(id);
        if (found == mMaterialInfo.end()) return Err_NotEnoughMaterial;
        if (!expanded.insert(id).second) return Err_NotEnoughMaterial;
        const MaterialInfo& recipe = found->second;
        if (recipe.mNum < 1) return Err_Cannot;
        const Engine::Int32 missing = wanted - have;
        // Here mMaterialID holds the item to make and mNum how many are missing, not a recipe's
        // material and its count.
        steps.push_back(MaterialInfo{id, missing});
        const Engine::Int64 lower = static_cast<Engine::Int64>(recipe.mNum) * missing;
        // The next pass counts in Int32, so a larger need is answered as not enough material.
        if (lower > INT32_MAX) return Err_NotEnoughMaterial;
        id = recipe.mMaterialID;
        wanted = static_cast<Engine::Int32>(lower);
    }
}

Error ItemCombine::deepCombine(Player* player, Engine::Int32 itemID, Engine::Int32 need) {
    if (player == nullptr) return Err_Unknown;
    std::list<MaterialInfo> steps;
    const Error planned = deepMaterial(player, itemID, need, steps);
    // Nothing has been made yet, so a chain that cannot be paid for leaves the bag unchanged.
    if (planned != Err_Ok) return planned;
    // The list runs from the wanted item down, so it is walked backwards: each step produces the
    // material that the next one uses up.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        // A step larger than one stack of its item is made a stack at a time.
        Engine::Int32 remaining = step->mNum;
        while (remaining > 0) {
            Engine::Int32 made = 0;
            const Error result = combineUnits(player, step->mMaterialID, remaining, made);
            // Items made by earlier steps or stacks stay in the bag when a later one fails, for
            // instance for lack of room.
            if (result != Err_Ok) return result;
            // made is at least 1 after Err_Ok, so the loop ends: 150 of an item with a stack size
            // of 99 takes two rounds, 99 and 51.
            remaining -= made;
        }
    }
    return Err_Ok;
}

// Only writes the log line; loadConfig itself has to return false afterwards. Rows and columns
// count from 0.
void ItemCombine::refuseRow(Engine::Int32 row, Engine::Int32 column, const char* reason) {
    mLogger.error("itemcombine.txt row %d column %d: %s", row, column, reason);
}
