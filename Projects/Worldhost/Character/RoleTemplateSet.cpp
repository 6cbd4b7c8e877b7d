/*
 * Builds the role template table from three tab files and serves lookups by id. Loading fills the
 * map row by row, with the map owning each template, and getTemplate hands out plain pointers that
 * stay valid until the set is cleared or destroyed. The constructor registers the object as the
 * shared instance, so it must exist before getInstance is of use.
 */
#include "Projects/Worldhost/Character/RoleTemplateSet.h"

#include <string>

#include "Engine/FileUtils.h"
#include "Engine/TabFile.h"

namespace {

const char* const kRoleFiles[] = {"role1.txt", "role2.txt", "role3.txt"};

// Columns: id, job, level, then the eleven base values.
enum RoleColumn { RC_ID = 0, RC_Job, RC_Level, RC_FirstValue };

}  // namespace

RoleTemplateSet* RoleTemplateSet::mInstance = nullptr;

RoleTemplateSet::RoleTemplateSet() : mLogger("RoleTemplateSet") { mInstance = this; }

RoleTemplateSet::~RoleTemplateSet() {
    clearAllTemplates();
    // A set constructed later has taken over the pointer, and destroying this one must not
    // unregister it.
    if (mInstance == this) mInstance = nullptr;
}

RoleTemplateSet* RoleTemplateSet::getInstance() { return mInstance; }

bool RoleTemplateSet::loadTemplates(const char* folder) {
    // File names are appended directly, so the folder needs its trailing separator: "settings"
    // would give "settingsrole1.txt".
    const std::string base = folder != nullptr ? folder : "";
    for (const char* file : kRoleFiles) {
        Engine::TabFile table;
        if (!table.load((base + file).c_str())) {
            mLogger.error("Load config %s failed.", base.c_str());
            continue;
        }
        for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
            auto entry = std::make_unique<RoleTemplate>();
            entry->setID(table.getInteger(row, RC_ID, 0));
            entry->setJob(table.getInteger(row, RC_Job, 0));
            entry->setLevel(table.getInteger(row, RC_Level, 0));
            // The values start at column 3, so i = 0..10 reads columns 3..13 in attribute order.
            for (Engine::Int32 i = 0; i < RoleTemplate::kAttributeCount; ++i)
                entry->setAttribute(i, table.getInteger(row, RC_FirstValue + i, 0));
            // Tested against the live map, so a repeat is caught across the three files and also
            // against an earlier load; loading again needs clearAllTemplates first.
            if (mRoleTemplates.count(entry->getID()) != 0) {
                mLogger.error("Role id %d is already exists!", entry->getID());
                return false;
            }
            const Engine::Int32 id = entry->getID();
            mRoleTemplates[id] = std::move(entry);
        }
    }
    return true;
}

bool RoleTemplateSet::isConfigReady(const char* folder) {
    const std::string base = folder != nullptr ? folder : "";
    for (const char* file : kRoleFiles) {
        const std::string path = base + file;
        if (!Engine::FileUtils::canAccessPath(path.c_str())) {
            mLogger.error("can not find config %s", path.c_str());
            return false;
        }
    }
    return true;
}

const RoleTemplate* RoleTemplateSet::getTemplate(Engine::Int32 id) const {
    auto found = mRoleTemplates.find(id);
    return found != mRoleTemplates.end() ? found->second.get() : nullptr;
}

void RoleTemplateSet::clearAllTemplates() { mRoleTemplates.clear(); }
