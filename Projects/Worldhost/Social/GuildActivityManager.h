#pragma once

#include <list>
#include <string>

#include <boost/python.hpp>

#include "Engine/Types.h"

class Player;

// Guild activities. Main thread only.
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

    void clearActivities();
    // Appends the activities the player may see; none are registered yet.
    void getActivedList(Player* player, std::list<Info*>& out);
    // The activity's information and the result of an action: "{}" for an unknown id.
    std::string getActivityInfo(Engine::Int32 id, Player* player);
    std::string doActivityAction(Engine::Int32 id, Player* player, const std::string& data);

private:
    static GuildActivityManager* mInstance;
};
