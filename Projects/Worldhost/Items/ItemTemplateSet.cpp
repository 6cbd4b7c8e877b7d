/*
 * Holds the item catalogue together with the suit and special-effect tables, and answers lookups
 * on them. Loading reads suits, then specials, then seven item files into a temporary map that is
 * merged once they have all been read. The merge overwrites existing templates in place, because
 * items keep pointers to them. Suits and specials go live as soon as their own file is read, so a
 * later failure does not bring the previous ones back.
 */
#include "Projects/Worldhost/Items/ItemTemplateSet.h"

#include <utility>
#include <vector>

#include "Engine/FileUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/SettingsLoader.h"
#include "Projects/Worldhost/WorldRandom.h"

namespace {

const char* const kSuitFile = "itemsuit.txt";
const char* const kSpecialFile = "itemspecial.txt";
// The item files, read in this order after the suits and the specials.
const char* const kItemFiles[] = {"itemweapon.txt",     "itemarmor.txt",    "itembox.txt",
                                  "itemconsumable.txt", "itemmaterial.txt", "itemtalent.txt",
                                  "itemstone.txt"};

// Item ids must have exactly eight digits; both bounds are themselves valid.
const Engine::Int32 kMinItemID = 10000000;
const Engine::Int32 kMaxItemID = 99999999;
// Attribute id 0 is a real id, so an unused group is marked by -1 instead.
const Engine::Int32 kNoAttribute = -1;

// Columns of the item files.
enum ItemColumn {
    IC_ItemID = 0,
    IC_ItemType,
    IC_ItemSubType,
    IC_Name,
    IC_Spar,
    IC_Quality,
    IC_LevelLimitation,
    IC_JobLimitation,
    IC_MaxNum,
    IC_SellPrice,
    IC_AvailableTime,
    IC_FirstAttribute,
    // The four groups fill columns 11 to 26, which puts the suit id at 27 and the special type at
    // 28. A change in the number or width of groups must change this 16 as well.
    IC_SuitID = IC_FirstAttribute + 16,
    IC_SpecialType,
};
// Four attribute groups of four columns: type, base, add, weight.
const Engine::Int32 kAttributeGroups = 4;
const Engine::Int32 kAttributeColumns = 4;

}  // namespace

ItemTemplateSet* ItemTemplateSet::mInstance = nullptr;

ItemTemplateSet::ItemTemplateSet() : mLogger("ItemTemplateSet") { mInstance = this; }

ItemTemplateSet::~ItemTemplateSet() {
    clearAllTemplates();
    // Cleared only if this object is still the registered one, as a later object may have replaced
    // it.
    if (mInstance == this) mInstance = nullptr;
}

ItemTemplateSet* ItemTemplateSet::getInstance() { return mInstance; }

bool ItemTemplateSet::loadTemplates(const char* folder) {
    // No separator is added, so the folder must end with one: "conf/" finds "conf/itemsuit.txt",
    // whereas "conf" would look for "confitemsuit.txt".
    const std::string base = folder != nullptr ? folder : "";
    if (!loadSuits(base + kSuitFile)) return false;
    if (!loadSpecials(base + kSpecialFile)) return false;
    // One map is shared by the item files, so a duplicate is caught across files too, and a
    // failure in any of them leaves the live templates unchanged.
    TypeMap fresh;
    for (const char* file : kItemFiles) {
        if (!loadItems(base + file, fresh)) return false;
    }
    merge(fresh);
    return true;
}

bool ItemTemplateSet::loadSuits(const std::string& path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path.c_str())) return false;
    std::map<Engine::Int32, SuitMap> suits;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        SuitInfo info;
        info.mSuitID = table.getInteger(row, 0, 0);
        info.mNum = table.getInteger(row, 1, 0);
        info.mPower = table.getInteger(row, 2, 0);
        info.mAttrType = table.getInteger(row, 3, -1);
        info.mAttrValue = table.getInteger(row, 4, 0);
        // A suit has one row per piece count. A repeated pair of suit and count silently keeps the
        // later row.
        suits[info.mSuitID][info.mNum] = info;
    }
    mItemSuits = std::move(suits);
    return true;
}

bool ItemTemplateSet::loadSpecials(const std::string& path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path.c_str())) return false;
    std::map<Engine::Int32, std::vector<Engine::Int32>> specials;
    std::map<Engine::Int32, Engine::Int32> powers;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 specialType = table.getInteger(row, 0, 0);
        const Engine::Int32 specialID = table.getInteger(row, 1, 0);
        const Engine::Int32 power = table.getInteger(row, 2, 0);
        // A special id must be unique over the whole file, not just within its type, because its
        // power is stored under the id alone.
        if (powers.count(specialID) != 0) {
            mLogger.error("ItemSpecialID %d is already exists.", specialID);
            mLogger.error("Refused row %d column %d of %s.", row, 1, path.c_str());
            return false;
        }
        specials[specialType].push_back(specialID);
        powers[specialID] = power;
    }
    // Both maps are replaced together after the last row, so an id that can be drawn has its power
    // entry from the same file.
    mItemSpecials = std::move(specials);
    mItemSpecialPower = std::move(powers);
    return true;
}

bool ItemTemplateSet::loadItems(const std::string& path, TypeMap& fresh) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path.c_str())) return false;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        auto entry = std::make_unique<ItemTemplate>();
        const Engine::Int32 itemID = table.getInteger(row, IC_ItemID, 0);
        if (itemID < kMinItemID || itemID > kMaxItemID) {
            mLogger.error("ItemID error at file %s at line %d ..ItemID %d is invalid.",
                          path.c_str(), row, itemID);
            mLogger.error("Refused row %d column %d of %s.", row, IC_ItemID, path.c_str());
            return false;
        }
        // The type comes from the row, not from the file it stands in, and is cast without a range
        // check.
        const auto type = static_cast<Item::ItemType>(table.getInteger(row, IC_ItemType, 0));
        entry->setID(itemID);
        entry->setItemType(type);
        entry->setItemSubType(
            static_cast<Item::ItemSubType>(table.getInteger(row, IC_ItemSubType, 0)));
        entry->setName(table.getString(row, IC_Name, ""));
        entry->setSpar(table.getInteger(row, IC_Spar, 0));
        entry->setQuality(table.getInteger(row, IC_Quality, 0));
        // The narrow fields keep the low 16 bits of their cells.
        entry->setLevelLimitation(
            static_cast<Engine::UInt16>(table.getInteger(row, IC_LevelLimitation, 0)));
        entry->setJobLimitation(
            static_cast<Engine::UInt16>(table.getInteger(row, IC_JobLimitation, 0)));
        // Narrowing happens before the zero test, so a cell of 65536 becomes 0 here and is then
        // raised to 1.
        Engine::UInt16 maxNum = static_cast<Engine::UInt16>(table.getInteger(row, IC_MaxNum, 0));
        if (maxNum == 0) {
            // A stack of size 0 could hold no item at all: every new one would vanish.
            mLogger.error("Stack size 0 of item %d:%d at row %d column %d of %s reads as 1.",
                          static_cast<Engine::Int32>(type), itemID, row, IC_MaxNum, path.c_str());
            maxNum = 1;
        }
        entry->setMaxNum(maxNum);
        entry->setSellPrice(table.getInteger(row, IC_SellPrice, 0));
        entry->setAvailableTime(table.getInteger(row, IC_AvailableTime, 0));
        for (Engine::Int32 group = 0; group < kAttributeGroups; ++group) {
            // The third group (group 2) starts at 11 + 2 * 4 = 19, with its base in column 19 + 1
            // = 20, its add in 21 and its weight in 22.
            const Engine::Int32 column = IC_FirstAttribute + group * kAttributeColumns;
            const Engine::Int32 attributeID = table.getInteger(row, column, kNoAttribute);
            if (attributeID == kNoAttribute) continue;
            Item::ItemAttribute attribute;
            attribute.mBase = table.getInteger(row, column + 1, 0);
            attribute.mAdd = table.getInteger(row, column + 2, 0);
            attribute.mWeight = table.getInteger(row, column + 3, 0);
            // Ids outside 0..6 are dropped by the setter without a log line, and an id repeated in
            // a later group replaces the earlier values.
            entry->setItemAttribute(attributeID, attribute);
        }
        entry->setSuitID(table.getInteger(row, IC_SuitID, 0));
        entry->setSpecialType(table.getInteger(row, IC_SpecialType, 0));

        // Duplicates are judged by type and id together, so the same id may appear under two
        // types.
        TemplateMap& kind = fresh[type];
        if (kind.count(itemID) != 0) {
            mLogger.error("Item %d:%d is already exists.", static_cast<Engine::Int32>(type),
                          itemID);
            mLogger.error("Refused row %d column %d of %s.", row, IC_ItemID, path.c_str());
            return false;
        }
        kind[itemID] = std::move(entry);
    }
    return true;
}

// Adds and overwrites but never removes: a template missing from the fresh files stays in the
// catalogue. The pointers are moved out, leaving the caller's map with empty entries.
void ItemTemplateSet::merge(TypeMap& fresh) {
    for (auto& type : fresh) {
        for (auto& entry : type.second) {
            addTemplate(static_cast<Item::ItemType>(type.first), entry.first,
                        std::move(entry.second));
        }
    }
}

// Checks the two table files and the seven item files for access without reading them, and stops
// at the first one that cannot be reached.
bool ItemTemplateSet::isConfigReady(const char* folder) {
    const std::string base = folder != nullptr ? folder : "";
    std::vector<std::string> files = {kSuitFile, kSpecialFile};
    for (const char* file : kItemFiles) files.push_back(file);
    for (const std::string& file : files) {
        const std::string path = base + file;
        if (!Engine::FileUtils::canAccessPath(path.c_str())) {
            mLogger.error("can not find config %s", path.c_str());
            return false;
        }
    }
    return true;
}

// Destroys the templates, so pointers obtained from getTemplate must not be used afterwards. The
// suit and special tables are kept.
void ItemTemplateSet::clearAllTemplates() { mItemTemplates.clear(); }

ItemTemplate* ItemTemplateSet::getTemplate(Item::ItemType type, Engine::Int32 itemID) {
    const auto kind = mItemTemplates.find(type);
    if (kind == mItemTemplates.end()) return nullptr;
    const auto found = kind->second.find(itemID);
    return found != kind->second.end() ? found->second.get() : nullptr;
}

const ItemTemplateSet::TemplateMap& ItemTemplateSet::getTemplates(Item::ItemType type) const {
    // Returned by reference for an unknown type, so it has to outlive the call; find is used so
    // that a lookup adds no empty entry.
    static const TemplateMap kEmpty;
    const auto kind = mItemTemplates.find(type);
    return kind != mItemTemplates.end() ? kind->second : kEmpty;
}

void ItemTemplateSet::addTemplate(Item::ItemType type, Engine::Int32 itemID,
                                  std::unique_ptr<ItemTemplate> itemTemplate) {
    // Tested before the map is indexed, so a null template leaves no empty slot behind.
    if (itemTemplate == nullptr) return;
    // The arguments win over what the template carries, which keeps its type and id equal to the
    // keys it is stored under.
    itemTemplate->setItemType(type);
    itemTemplate->setID(itemID);
    std::unique_ptr<ItemTemplate>& slot = mItemTemplates[type][itemID];
    // Items point at the live template: it takes the new fields in place.
    if (slot != nullptr) {
        *slot = *itemTemplate;
    } else {
        slot = std::move(itemTemplate);
    }
}

void ItemTemplateSet::addItemSuitInfo(const SuitInfo& row) {
    // Replaces a row already held for the same suit and count.
    mItemSuits[row.mSuitID][row.mNum] = row;
}

const ItemTemplateSet::SuitMap& ItemTemplateSet::getItemSuitInfo(Engine::Int32 suitID) const {
    static const SuitMap kEmpty;
    const auto found = mItemSuits.find(suitID);
    return found != mItemSuits.end() ? found->second : kEmpty;
}

Engine::Int32 ItemTemplateSet::getItemSuitPower(Engine::Int32 suitID, Engine::Int32 num) const {
    const SuitMap& suit = getItemSuitInfo(suitID);
    // The count must match a row exactly. With rows for 2 and 4 pieces, asking for 3 gives 0, not
    // the power of the 2-piece row.
    const auto found = suit.find(num);
    return found != suit.end() ? found->second.mPower : 0;
}

Engine::Int32 ItemTemplateSet::getItemSpePower(Engine::Int32 specialID) const {
    const auto found = mItemSpecialPower.find(specialID);
    return found != mItemSpecialPower.end() ? found->second : 0;
}

Engine::Int32 ItemTemplateSet::createItemSpecialID(Engine::Int32 specialType) const {
    const auto found = mItemSpecials.find(specialType);
    // An unknown special type gives 0, the same value an item without a special effect receives.
    if (found == mItemSpecials.end() || found->second.empty()) return 0;
    const Engine::Int32 count = static_cast<Engine::Int32>(found->second.size());
    // The upper bound is the last index: three ids ask for a draw from 0 to 2. Each row of the
    // type adds one entry to the list.
    return found->second[static_cast<size_t>(WorldRandom::draw(0, count - 1))];
}

// mName is an array member, so sizeof gives its full 64 bytes and follows any change of kNameSize.
void ItemTemplate::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }
