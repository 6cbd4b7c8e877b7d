/*
 * Keeps the registered guild activities by ID and passes players' requests on to the Python object
 * behind each one. Activities have to be registered first; afterwards a player can be given the
 * list of active ones, the details of one, or the result of an action on it. Replies are held to
 * the size limits that ActivityManager gives.
 */
#include "Projects/Worldhost/Social/GuildActivityManager.h"

#include <utility>

#include "Projects/Worldhost/Social/ActivityManager.h"
#include "Projects/Worldhost/Social/ActivityManagerCalls.h"
#include "Projects/Worldhost/Social/SocialRecords.h"

namespace bp = boost::python;

using Engine::Int32;

GuildActivityManager* GuildActivityManager::mInstance = nullptr;

GuildActivityManager::GuildActivityManager() : mLogger("GuildActivityManager") { mInstance = this; }

GuildActivityManager::~GuildActivityManager() {
    // Only the current instance clears the pointer, so destroying an older manager doesn't hide a
    // newer one.
    if (mInstance == this) mInstance = nullptr;
}

GuildActivityManager* GuildActivityManager::getInstance() { return mInstance; }

bool GuildActivityManager::registerActivity(Int32 id, const bp::object& activity) {
    Info info;
    // The name is read once and cached. If the call fails nothing is registered, and an entry
    // already under this ID stays; on success it is replaced.
    if (!ActivityCalls::call(activity, "getName", info.mName)) return false;
    info.mActID = id;
    info.mInstance = activity;
    mActivities[id] = std::move(info);
    return true;
}

void GuildActivityManager::clearActivities() { mActivities.clear(); }

// The pointers put in out refer to entries of mActivities, so they must not be used after
// clearActivities. A failed isActived call ends the walk, keeping what was gathered so far.
void GuildActivityManager::getActivedList(Player* player, std::list<Info*>& out) {
    const bp::object twin = ActivityCalls::twinOf(player);
    std::size_t replySize = sizeof(S2CGetGuildActivityList);
    const std::size_t limit = ActivityManager::maxReplyText(0);
    for (auto& entry : mActivities) {
        Info& info = entry.second;
        bool actived = false;
        if (!ActivityCalls::call(info.mInstance, "isActived", actived, twin)) return;
        if (!actived) continue;
        // Counts the entry before it is added. With a limit of 100, a header of 8 and entries of
        // 32, the sums are 40, 72 and 104, so the third is left out.
        replySize += sizeof(GuildActivityInfo) + info.mName.size();
        if (replySize > limit) {
            mLogger.error("The guild activity list is cut at %zu activities to fit one reply.",
                          out.size());
            return;
        }
        out.push_back(&info);
    }
}

std::string GuildActivityManager::getActivityInfo(Int32 id, Player* player) {
    const auto found = mActivities.find(id);
    // An unknown ID is answered with an empty JSON object, without calling any script.
    if (found == mActivities.end()) return "{}";
    return ActivityCalls::text(mLogger, id,
                               ActivityManager::maxReplyText(sizeof(S2CGetGuildActivityInfo)),
                               found->second.mInstance, "getInfo", ActivityCalls::twinOf(player));
}

std::string GuildActivityManager::doActivityAction(Int32 id, Player* player,
                                                   const std::string& data) {
    const auto found = mActivities.find(id);
    if (found == mActivities.end()) return "{}";
    return ActivityCalls::text(
        mLogger, id, ActivityManager::maxReplyText(sizeof(S2CDoGuildActivityAction)),
        found->second.mInstance, "doAction", ActivityCalls::twinOf(player), toPyText(data));
}
