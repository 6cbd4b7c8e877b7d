#pragma once

#include <boost/python.hpp>
#include <list>
#include <map>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

class Player;

// The guild activities: a registry of their script objects, without a schedule. Main thread
// only, inside the script lock.
class GuildActivityManager {
public:
    GuildActivityManager();
    ~GuildActivityManager();
    GuildActivityManager(const GuildActivityManager&) = delete;
    GuildActivityManager& operator=(const GuildActivityManager&) = delete;

    // The component while it exists, else null.
    static GuildActivityManager* getInstance();

    // One registered guild activity.
    struct Info {
        Engine::Int32 mActID = 0;
        std::string mName;
        boost::python::object mInstance;
    };

    // Registers (or replaces) the script object of a guild activity; false, registering
    // nothing, when its getName fails.
    bool registerActivity(Engine::Int32 id, const boost::python::object& activity);
    void clearActivities();
    // Appends the activities whose isActived(player) is true, in ascending id, as many as one
    // list reply holds; a script error ends the scan, keeping what was appended.
    void getActivedList(Player* player, std::list<Info*>& out);
    // The activity's information and the answer to an action: "{}" for an unknown id, a
    // script error, or a text that would not fit one reply frame.
    std::string getActivityInfo(Engine::Int32 id, Player* player);
    std::string doActivityAction(Engine::Int32 id, Player* player, const std::string& data);

private:
    static GuildActivityManager* mInstance;

    Engine::ConsoleLogger mLogger;
    std::map<Engine::Int32, Info> mActivities;
};
