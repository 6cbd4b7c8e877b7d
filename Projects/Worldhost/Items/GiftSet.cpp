/*
 * Keeps gifts as an ID with JSON text and turns a gift into a box item whose script twin carries
 * that text. loadGifts checks and registers the rows of a table; createBox takes a box from the
 * item pool and then writes the content into its twin. The box is in no bag when createBox
 * returns, so the caller has to place it or remove it.
 */
#include "Projects/Worldhost/Items/GiftSet.h"

#include <json/json.h>

#include <boost/python.hpp>
#include <exception>
#include <set>

#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

constexpr int kColumnID = 0;
constexpr int kColumnContent = 1;
// The content of a box whose gift is not registered.
constexpr const char* kEmptyContent = "{}";

// Stands for an unregistered gift; createBox recognises it by the ID -1.
const GiftSet::Info kNoGift;

}  // namespace

GiftSet* GiftSet::mInstance = nullptr;

GiftSet::GiftSet() : mLogger("GiftSet") { mInstance = this; }

GiftSet::~GiftSet() {
    if (mInstance == this) mInstance = nullptr;
}

GiftSet* GiftSet::getInstance() { return mInstance; }

const GiftSet::Info& GiftSet::getGiftInfo(Engine::Int32 giftID) const {
    auto found = mGifts.find(giftID);
    return found != mGifts.end() ? found->second : kNoGift;
}

void GiftSet::updateGiftInfo(Engine::Int32 giftID, const char* content) {
    // Creates the entry or reuses the existing one, so a second call with the same ID replaces the
    // content.
    Info& info = mGifts[giftID];
    info.mGiftID = giftID;
    info.mGiftContent = content != nullptr ? content : "";
}

Engine::Int32 GiftSet::createBox(Engine::Int32 giftID, const char* uuid) {
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return -1;
    ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
    // The gift ID doubles as the box's item ID, so each gift needs a box template of the same
    // number.
    if (catalogue == nullptr || catalogue->getTemplate(Item::IMT_Box, giftID) == nullptr) {
        mLogger.error("ItemTemplate %d:%d is invalid.", static_cast<int>(Item::IMT_Box), giftID);
        return -1;
    }
    const Engine::Int32 index = items->addItem(Item::IMT_Box, giftID, uuid);
    Item* box = items->getItem(index);
    // A failed add is caught here, through the missing item.
    if (box == nullptr) return -1;
    if (!box->hasPyObject()) return index;  // no interpreter: nothing carries the content
    const Info& gift = getGiftInfo(giftID);
    // One branch is a temporary, so the result is a copy in either case, and the const reference
    // keeps it alive to the end of the function.
    const std::string& content =
        gift.mGiftID == -1 ? std::string(kEmptyContent) : gift.mGiftContent;
    try {
        boost::python::object dict = box->getPyObject().attr("__dict__");
        // Writing into the instance dictionary bypasses any __setattr__ of the script class.
        dict["s_Content"] = toPyText(content);
    } catch (const boost::python::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        // The caller gets just -1 and could not free the slot itself, so the box is removed here.
        items->removeItem(index);
        return -1;
    }
    return index;
}

bool GiftSet::isConfigReady(const char* path) {
    return path != nullptr && Engine::FileUtils::canAccessPath(path);
}

// Rows are registered as they are read: when the third row fails, the first two remain registered.
// Gifts that the table does not mention are kept.
bool GiftSet::loadGifts(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    std::set<Engine::Int32> seen;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 giftID = table.getInteger(row, kColumnID, 0);
        const char* content = table.getString(row, kColumnContent, "");
        if (!checkGiftContentValid(content)) {
            mLogger.error("Load gift %d failed.", giftID);
            return false;
        }
        // Covers this table alone, so a reload may update a known ID while a repeat within one
        // table is refused.
        if (!seen.insert(giftID).second) {
            mLogger.error("Load gift failed because of id %d repeated.", giftID);
            return false;
        }
        updateGiftInfo(giftID, content);
    }
    return true;
}

bool GiftSet::saveGifts(const char*) { return false; }

bool GiftSet::checkGiftContentValid(const char* text) {
    try {
        Json::Value root;
        // The check is for syntax, not structure: with these features comments are allowed and a
        // bare value such as 5 passes as well.
        Json::Reader reader(Json::Features::all());
        if (!reader.parse(text != nullptr ? text : "", root, true)) {
            mLogger.error("Parse gift content failed: %s",
                          Engine::StringUtils::logText(reader.getFormattedErrorMessages()).c_str());
            return false;
        }
    } catch (const std::exception& error) {
        // JsonCpp reports some failures, such as too deep nesting, by throwing; they count as
        // invalid content too.
        mLogger.error("Parse gift content failed: %s", error.what());
        return false;
    }
    return true;
}
