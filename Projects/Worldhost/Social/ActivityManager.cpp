/*
 * Keeps the registered activity scripts and gives each one the schedule window that is in force.
 * loadConfig() fills mConfigs and empties mCurConfigs; update() then chooses a window per
 * activity, notes its begin time in mCurConfigs and passes it on as JSON text and as a sort order.
 * The player-facing methods look the activity up in mActivities and forward to its script object
 * with the player's twin. Script failures come back as false, "{}" or an empty list.
 */
#include "Projects/Worldhost/Social/ActivityManager.h"

#include <json/json.h>

#include <memory>
#include <sstream>
#include <utility>

#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"
#include "Projects/Worldhost/Social/ActivityManagerCalls.h"
#include "Projects/Worldhost/Social/SocialRecords.h"

namespace bp = boost::python;

using Engine::Int32;

const char* const ActivityManager::kSchedulePath = "settings/activity/activities.txt";

ActivityManager* ActivityManager::mInstance = nullptr;

ActivityManager::ActivityManager() : mLogger("ActivityManager") { mInstance = this; }

ActivityManager::~ActivityManager() {
    // Leaves the pointer alone when a later instance has taken it over.
    if (mInstance == this) mInstance = nullptr;
}

ActivityManager* ActivityManager::getInstance() { return mInstance; }

bool ActivityManager::loadConfig(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    // Built aside and moved into place at the end, so a bad row leaves the schedule in use
    // untouched.
    std::map<Int32, std::vector<ConfigInfo>> configs;
    for (Int32 row = 0; row < table.rowNum(); ++row) {
        const Int32 id = table.getInteger(row, 0, 0);
        ConfigInfo window;
        window.mOrder = table.getInteger(row, 1, 0);
        window.mBeginTime = Engine::StringUtils::buildTime(table.getString(row, 2, ""));
        window.mEndTime = Engine::StringUtils::buildTime(table.getString(row, 3, ""));
        window.mValidTime = Engine::StringUtils::buildTime(table.getString(row, 4, ""));
        window.mConfigPath = table.getString(row, 5, "");
        std::vector<ConfigInfo>& windows = configs[id];
        // Compares only windows of the same id. After 100-200, a window 200-300 is accepted
        // because 200 > 200 is false; 50-100 is refused because 100 <= 100 and 200 > 50 both hold.
        for (const ConfigInfo& earlier : windows) {
            // A window may begin where an earlier one ends, but not end where it begins.
            if (earlier.mBeginTime == window.mBeginTime ||
                (earlier.mBeginTime <= window.mEndTime && earlier.mEndTime > window.mBeginTime)) {
                mLogger.error("Activity %d time overlapping at line %d", id, row + 1);
                return false;
            }
        }
        windows.push_back(std::move(window));
    }
    mConfigs = std::move(configs);
    // Forgetting what was applied makes the next update() hand out the current windows again, even
    // those with an unchanged begin time.
    mCurConfigs.clear();
    return true;
}

void ActivityManager::update() { update(mClock ? mClock() : std::time(nullptr)); }

void ActivityManager::update(std::time_t now) {
    for (const auto& entry : mConfigs) {
        const Int32 id = entry.first;
        const ConfigInfo* current = nullptr;
        // Both ends are inclusive, so two touching windows both match at the shared second. The
        // first in file order wins: with 100-200 and 200-300, time 200 still belongs to the first
        // and 201 to the second.
        for (const ConfigInfo& window : entry.second) {
            if (window.mBeginTime <= now && now <= window.mEndTime) {
                current = &window;
                break;
            }
        }
        // Between windows nothing is sent, and the activity keeps the values of the window applied
        // last.
        if (current == nullptr) continue;
        const auto applied = mCurConfigs.find(id);
        // The begin time is enough to identify a window, because loadConfig() refuses two windows
        // of one activity with the same begin.
        if (applied != mCurConfigs.end() && applied->second == current->mBeginTime) continue;
        mCurConfigs[id] = current->mBeginTime;
        const auto activity = mActivities.find(id);
        // An id may be in the schedule without a registered script; the two setters below then
        // return false and change nothing.
        if (activity != mActivities.end()) {
            activity->second.mBeginTime = current->mBeginTime;
            activity->second.mEndTime = current->mEndTime;
        }
        setActivityConfig(id, windowText(*current));
        setActivityOrder(id, current->mOrder);
    }
}

bool ActivityManager::registerActivity(Int32 id, const bp::object& activity) {
    Info info;
    // Asked before the registry is touched, so a failing script leaves an earlier registration in
    // place.
    if (!ActivityCalls::call(activity, "getName", info.mName)) return false;
    info.mActID = id;
    info.mInstance = activity;
    mActivities[id] = std::move(info);
    return true;
}

void ActivityManager::clearActivities() { mActivities.clear(); }

void ActivityManager::getActivedList(Player* player, std::list<Info*>& out) {
    const bp::object twin = ActivityCalls::twinOf(player);
    // Numeric order of (order, id).
    std::map<std::pair<Int32, Int32>, Info*> shown;
    for (auto& entry : mActivities) {
        Info& info = entry.second;
        bool actived = false;
        // A failing script ends the whole listing. The matches so far sit in the local map, so out
        // has not been changed.
        if (!ActivityCalls::call(info.mInstance, "isActived", actived, twin)) return;
        if (!actived) continue;
        bool show = false;
        if (!ActivityCalls::call(info.mInstance, "isShow", show, twin)) return;
        if (show) shown[std::make_pair(info.mOrder, info.mActID)] = &info;
    }
    // The pointers lead into mActivities. They survive further registrations, since an
    // unordered_map does not move its elements, but not clearActivities().
    for (const auto& entry : shown) out.push_back(entry.second);
}

std::string ActivityManager::getActivityInfo(Int32 id, Player* player) {
    const auto found = mActivities.find(id);
    if (found == mActivities.end()) return "{}";
    return ActivityCalls::text(mLogger, id, maxReplyText(sizeof(S2CGetActivityInfo)),
                               found->second.mInstance, "getInfo", ActivityCalls::twinOf(player));
}

std::string ActivityManager::doActivityAction(Int32 id, Player* player, const std::string& data) {
    const auto found = mActivities.find(id);
    if (found == mActivities.end()) return "{}";
    return ActivityCalls::text(mLogger, id, maxReplyText(sizeof(S2CDoActivityAction)),
                               found->second.mInstance, "doAction", ActivityCalls::twinOf(player),
                               toPyText(data));
}

bool ActivityManager::setActivityConfig(Int32 id, const std::string& text) {
    const auto found = mActivities.find(id);
    if (found == mActivities.end()) return false;
    // The script's answer means nothing to the server.
    bp::object answer;
    return ActivityCalls::call(found->second.mInstance, "setConfig", answer, toPyText(text));
}

bool ActivityManager::setActivityOrder(Int32 id, Int32 order) {
    const auto found = mActivities.find(id);
    if (found == mActivities.end()) return false;
    // getActivedList() sorts by this value first and uses the id to break ties.
    found->second.mOrder = order;
    return true;
}

bool ActivityManager::reloadActivityConfig(Int32 id, const char* path) {
    const auto found = mActivities.find(id);
    if (found == mActivities.end()) return false;
    bool answer = false;
    // True needs both a call without a script error and a script that answered true. The call must
    // stand first, as it fills answer.
    return ActivityCalls::call(found->second.mInstance, "loadConfig", answer,
                               toPyText(path != nullptr ? path : "")) &&
           answer;
}

// A failed load needs no handling here, because loadConfig() logs it and keeps the old schedule.
void ActivityManager::reloadAllActivityConfig() { (void)loadConfig(kSchedulePath); }

std::string ActivityManager::windowText(const ConfigInfo& window) {
    Json::Value value(Json::objectValue);
    value["BeginTime"] = window.mBeginTime;
    value["EndTime"] = window.mEndTime;
    value["ValidTime"] = window.mValidTime;
    value["ConfigPath"] = window.mConfigPath;
    Json::StreamWriterBuilder builder;
    // An empty indentation puts the text on one line without spaces, such as
    // {"BeginTime":100,"ConfigPath":"a.txt","EndTime":200,"ValidTime":300}.
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    std::ostringstream out;
    writer->write(value, &out);
    out << '\n';
    return out.str();
}

std::size_t ActivityManager::maxReplyText(std::size_t headerSize) {
    // The subtraction is unsigned, so headerSize must not exceed kMaxPackData or the limit would
    // wrap to a huge value.
    return static_cast<std::size_t>(Engine::Net::Server::kMaxPackData) - headerSize;
}

const ActivityManager::Info* ActivityManager::getActivity(Int32 id) const {
    const auto found = mActivities.find(id);
    return found != mActivities.end() ? &found->second : nullptr;
}
