#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"

// The MMain functions of the activities: the scripts register their activity objects, push an
// activity's information to a player and ask for configuration reloads. Each answers None and
// does nothing while its component is missing. Callers hold the script lock.
namespace PyMainActivity {

void registerActivity(Engine::Int32 actID, const boost::python::object& activity);
void registerGuildActivity(Engine::Int32 actID, const boost::python::object& activity);
// Nothing for None, an unbound twin or a player without a connection.
void notifyActivityInfo(const boost::python::object& player, Engine::Int32 actID);
// Nothing for a path given as None.
void reloadActivityConfig(Engine::Int32 actID, const boost::python::object& path);
void reloadAllActivityConfig();

}  // namespace PyMainActivity
