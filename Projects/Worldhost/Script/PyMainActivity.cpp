/*
 * Passes the scripts' activity calls on to the activity manager, the guild activity manager and
 * the world. Each component is looked up anew on every call, so none is cached here. Whatever the
 * managers answer to a registration or to the reload of a single activity is dropped, and the
 * script cannot see a refusal.
 */
#include "Projects/Worldhost/Script/PyMainActivity.h"

#include <string>

#include "Projects/Worldhost/Script/PyMainModule.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Social/ActivityManager.h"
#include "Projects/Worldhost/Social/GuildActivityManager.h"
#include "Projects/Worldhost/Worldhost.h"

namespace bp = boost::python;

namespace PyMainActivity {

void registerActivity(Engine::Int32 actID, const bp::object& activity) {
    ActivityManager* manager = ActivityManager::getInstance();
    if (manager != nullptr) (void)manager->registerActivity(actID, activity);
}

void registerGuildActivity(Engine::Int32 actID, const bp::object& activity) {
    GuildActivityManager* manager = GuildActivityManager::getInstance();
    if (manager != nullptr) (void)manager->registerActivity(actID, activity);
}

void notifyActivityInfo(const bp::object& player, Engine::Int32 actID) {
    Player* target = PyMainModule::playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    // No connection test is made here; a player without one is left to the world.
    if (target != nullptr && world != nullptr) world->notifyActivityInfo(target, actID);
}

void reloadActivityConfig(Engine::Int32 actID, const bp::object& path) {
    std::string text;
    ActivityManager* manager = ActivityManager::getInstance();
    // The path is converted first, even if there is no manager to use it.
    if (textArgument(path, text) && manager != nullptr) {
        (void)manager->reloadActivityConfig(actID, text.c_str());
    }
}

void reloadAllActivityConfig() {
    ActivityManager* manager = ActivityManager::getInstance();
    if (manager != nullptr) manager->reloadAllActivityConfig();
}

}  // namespace PyMainActivity
