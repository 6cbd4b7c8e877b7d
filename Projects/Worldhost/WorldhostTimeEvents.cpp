// The time events: handlers keyed by seconds, fired from the frame when the frame counter is a
// multiple of 50 x seconds, and the reload windows of "Common/ReloadConfig.txt".

#include <sys/stat.h>

#include <ctime>
#include <list>
#include <string>

#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

constexpr Engine::UInt64 kFramesPerSecond = 50;
constexpr Engine::Int32 kMinutesPerHour = 60;
// Debug-console connections older than this are closed by the minute event (s).
constexpr Engine::Int64 kDebugClientLifetime = 600;
// Operation-log type of the minute event.
constexpr Engine::Int32 kLogOnline = 2;
const char* const kSettingsFolder = "settings";

Engine::Int32 localDate(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace

void Worldhost::initTimeEventHandlers() {
    mHandleTimeEvent[1] = &Worldhost::handleTimeEvent_Second;
    mHandleTimeEvent[3] = &Worldhost::handleTimeEvent_Second_3;
    mHandleTimeEvent[10] = &Worldhost::handleTimeEvent_Second_10;
    mHandleTimeEvent[60] = &Worldhost::handleTimeEvent_Minute;
    mHandleTimeEvent[300] = &Worldhost::handleTimeEvent_Minute_5;
    mHandleTimeEvent[600] = &Worldhost::handleTimeEvent_Minute_10;
}

void Worldhost::processTimeEvent(Engine::UInt64 elapseTime) {
    // Ascending seconds: within one frame the shorter periods run first.
    for (const auto& entry : mHandleTimeEvent) {
        const Engine::UInt64 period = static_cast<Engine::UInt64>(entry.first) * kFramesPerSecond;
        if (period == 0 || mServerFrame % period != 0) continue;
        if (mTimeEventObserver) mTimeEventObserver(entry.first);
        (this->*entry.second)(elapseTime);
    }
    sendKeepAliveSlice(elapseTime);
}

std::time_t Worldhost::calendarNow() const {
    return mWallClock ? mWallClock() : std::time(nullptr);
}

void Worldhost::handleTimeEvent_Second(Engine::UInt64 elapseTime) {
    if (PythonEngine::isRunning()) {
        PythonEngine::invoke(MSG_TIME_SECOND, boost::python::object(mServerFrame),
                             boost::python::object(elapseTime));
    }
    // File watch. A file whose time cannot be read keeps its remembered time, so a vanished
    // schedule leaves the windows in force as they are.
    for (auto& entry : mFileModified) {
        struct stat info {};
        if (stat(entry.first.c_str(), &info) != 0) continue;
        const Engine::Int32 modified = static_cast<Engine::Int32>(info.st_mtime);
        if (modified == entry.second->mLastModifiedTime) continue;
        (this->*entry.second->mCallback)(entry.first);
        entry.second->mLastModifiedTime = modified;
    }
}

void Worldhost::handleTimeEvent_Second_3(Engine::UInt64 elapseTime) {
    sendKeepAlivePings(elapseTime);
}

void Worldhost::handleTimeEvent_Second_10(Engine::UInt64 elapseTime) {
    const Engine::Int32 itemTotal = mItemSet.getTotal();
    const Engine::Int32 playerTotal = mPlayerSet.getTotal();
    mLogger.log("Server Time [%lld:%lld][W:%d|L:%d][Online:%d/%d | Mem:%.2f%%/%.2f%%]",
                static_cast<long long>(mServerMinute), static_cast<long long>(mServerFrame),
                static_cast<int>(mWaitingClients.size()), static_cast<int>(mLoadingClients.size()),
                static_cast<int>(mAvaliableClients.size()), mMaxPlayers,
                itemTotal > 0 ? mItemSet.getUsed() * 100.0 / itemTotal : 0.0,
                playerTotal > 0 ? mPlayerSet.getUsed() * 100.0 / playerTotal : 0.0);
    processStatusLog();
    checkKeepAlive(elapseTime);
    flushClientLog();
    // Loads whose connection has gone no longer count against MaxLoading.
    for (auto it = mLoadingClients.begin(); it != mLoadingClients.end();) {
        if (mGameClientSet.getClientByClientID(it->first) == nullptr) {
            it = mLoadingClients.erase(it);
        } else {
            ++it;
        }
    }
    sendWaitingPlaces();
}

void Worldhost::handleTimeEvent_Minute(Engine::UInt64 elapseTime) {
    ++mServerMinute;
    const std::time_t now = calendarNow();
    const Engine::Int32 today = localDate(now);
    const bool newDay = mLastMinuteDate != -1 && today != mLastMinuteDate;
    mLastMinuteDate = today;
    if (newDay) {
        std::tm local{};
        localtime_r(&now, &local);
        mServerMinute = static_cast<Engine::UInt64>(local.tm_hour * kMinutesPerHour + local.tm_min);
        mGuildManager.destroyGuild();
        if (PythonEngine::isRunning()) {
            PythonEngine::invoke(MSG_DAY_CHANGED, boost::python::object(), boost::python::object());
        }
    }
    mActivityManager.update(calendarNow());
    // The daily arena reward, paid by the scripts.
    if (static_cast<Engine::Int64>(mServerMinute) == mArena.getRewardMinute() &&
        PythonEngine::isRunning()) {
        PythonEngine::processArenaReward(&mArena);
    }
    const Engine::Int32 inMemoryPlayers =
        static_cast<Engine::Int32>(mPlayerSet.getAllPlayersByAccount().size());
    Engine::Int32 onlinePlayers = 0;
    mAvaliableClients.forEach([&](Engine::Int32, Engine::Int32 slot) {
        GameClient* client = mGameClientSet.getClient(slot);
        if (client == nullptr || client->getStatus() == GameClient::S_Disconnected) return;
        Player* player = mPlayerSet.getPlayer(client->getPlayerIndex());
        if (player == nullptr) return;
        ++onlinePlayers;
        updateOnlinePlayer(client, player, now, newDay);
    });
    closeStaleDebugClients(static_cast<Engine::Int64>(now));
    if (PythonEngine::isRunning()) {
        PythonEngine::invoke(MSG_TIME_MINUTE, boost::python::object(mServerFrame),
                             boost::python::object(elapseTime));
    }
    dbLog("[System]", "", 0, 0, kLogOnline, onlinePlayers, inMemoryPlayers, 0, 0, "", "NULL");
    mDoubleRewardManager.update();
    mGuildSet.recalApplication();
}

void Worldhost::handleTimeEvent_Minute_5(Engine::UInt64) { clearOfflinePlayers(calendarNow()); }

void Worldhost::handleTimeEvent_Minute_10(Engine::UInt64) {
    mSessionManager.update();
    mArena.update();
}

// ---- Reload windows ----

void Worldhost::onReloadConfigModified(const std::string& path) {
    Engine::TabFile table;
    if (!table.load(path.c_str())) return;
    std::vector<ReloadConfig> windows;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const std::string start = table.getString(row, 0, "");
        if (start.empty()) continue;
        ReloadConfig window;
        window.mStartTime = Engine::StringUtils::buildTime(start.c_str());
        window.mEndTime = Engine::StringUtils::buildTime(table.getString(row, 1, ""));
        window.mConfigBasePath = table.getString(row, 2, "");
        if (window.mStartTime < 1 || window.mEndTime < 1) {
            mLogger.error("Reload config time is invalid at line %d.", row + 1);
            continue;
        }
        if (!Engine::FileUtils::canAccessPath(window.mConfigBasePath.c_str())) {
            mLogger.error("Reload config folder is invalid at line %d.", row + 1);
            continue;
        }
        std::string& folder = window.mConfigBasePath;
        if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
        windows.push_back(std::move(window));
    }
    // A window in force that the new file drops is not switched back.
    mReloadConfigs.swap(windows);
}

void Worldhost::processReloadConfig() {
    const std::time_t now = calendarNow();
    for (ReloadConfig& window : mReloadConfigs) {
        const bool inside = now >= window.mStartTime && now <= window.mEndTime;
        if (inside && !window.mReloaded) {
            window.mReloaded = true;
            reloadCConfigs(window.mConfigBasePath.c_str(), "");
            reloadPyConfigs(window.mConfigBasePath.c_str(), "");
        } else if (!inside && window.mReloaded) {
            window.mReloaded = false;
            reloadCConfigs(kSettingsFolder, window.mConfigBasePath.c_str());
            reloadPyConfigs(kSettingsFolder, window.mConfigBasePath.c_str());
        }
    }
}

void Worldhost::reloadPyConfigs(const char* basePath, const char* lastPath) {
    mLogger.log("Reload script configs from %s.", basePath);
    if (!PythonEngine::isRunning()) return;
    PythonEngine::invoke(MSG_RELOAD_CONFIG, boost::python::object(std::string(basePath)),
                         boost::python::object(std::string(lastPath)));
}

void Worldhost::reloadCConfigs(const char*, const char*) {}

// The player lifecycle gives the day change of a player its body.
