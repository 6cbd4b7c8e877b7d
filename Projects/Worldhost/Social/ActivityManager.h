#pragma once

#include <boost/python.hpp>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

class Player;

// The time-limited activities: the script objects registered for them and their schedule
// ("settings/activity/activities.txt", time windows per activity). Once a minute the window in
// force is handed to the activity's script object. Main thread only, inside the script lock.
class ActivityManager {
public:
    static const char* const kSchedulePath;

    ActivityManager();
    ~ActivityManager();
    ActivityManager(const ActivityManager&) = delete;
    ActivityManager& operator=(const ActivityManager&) = delete;

    // The component while it exists, else null.
    static ActivityManager* getInstance();

    // One window of the schedule.
    struct ConfigInfo {
        Engine::Int32 mOrder = 0;
        Engine::Int32 mBeginTime = 0;
        Engine::Int32 mEndTime = 0;
        Engine::Int32 mValidTime = 0;
        std::string mConfigPath;
    };

    // One registered activity: the window last applied, its name and its script object.
    struct Info {
        Engine::Int32 mActID = 0;
        Engine::Int32 mOrder = 0;
        Engine::Int32 mBeginTime = 0;
        Engine::Int32 mEndTime = 0;
        std::string mName;
        boost::python::object mInstance;
    };

    // Reads the schedule. False ("Load %s failed." or "Activity %d time overlapping at line
    // %d") keeps the schedule in use; true replaces it and hands every window in force to its
    // script again at the next update.
    [[nodiscard]] bool loadConfig(const char* path);
    // Hands each activity the window in force when it differs from the one handed last; the
    // first form reads the clock (the calendar unless setClock changed it).
    void update();
    void update(std::time_t now);
    void setClock(std::function<std::time_t()> clock) { mClock = std::move(clock); }

    // Registers (or replaces) the script object of an activity; false, registering nothing,
    // when its getName fails.
    bool registerActivity(Engine::Int32 id, const boost::python::object& activity);
    void clearActivities();

    // Appends the activities the player sees (isActived and isShow), in ascending order of
    // (order, id); nothing when a script call fails.
    void getActivedList(Player* player, std::list<Info*>& out);
    // The activity's information and the answer to an action; "{}" for an unknown id, a
    // script error, or a text that would not fit one reply frame.
    std::string getActivityInfo(Engine::Int32 id, Player* player);
    std::string doActivityAction(Engine::Int32 id, Player* player, const std::string& data);
    // False when the id is not registered or the script fails.
    bool setActivityConfig(Engine::Int32 id, const std::string& text);
    bool setActivityOrder(Engine::Int32 id, Engine::Int32 order);
    bool reloadActivityConfig(Engine::Int32 id, const char* path);
    void reloadAllActivityConfig();

    // The settings text of a window handed to setConfig: compact JSON, keys in order, then a
    // line feed.
    static std::string windowText(const ConfigInfo& window);
    // The longest script text that still fits one reply frame after a header of that size.
    static std::size_t maxReplyText(std::size_t headerSize);

    const Info* getActivity(Engine::Int32 id) const;

private:
    static ActivityManager* mInstance;

    Engine::ConsoleLogger mLogger;
    std::unordered_map<Engine::Int32, Info> mActivities;
    // Ascending id, so that the windows are applied in a fixed order.
    std::map<Engine::Int32, std::vector<ConfigInfo>> mConfigs;
    std::unordered_map<Engine::Int32, Engine::Int32> mCurConfigs;
    std::function<std::time_t()> mClock;
};
