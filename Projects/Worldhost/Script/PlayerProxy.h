#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"
#include "Projects/Worldhost/Character/Player.h"
#include "PyProxy.h"

// The server side of the script class "Player" (module "player"); class "PlayerProxy" of
// the built-in module MPlayer. Unbound, every query answers its neutral value and every
// change does nothing. Main thread only (or under the script lock).
class PlayerProxy : public Engine::PyProxy<Player> {
public:
    PlayerProxy() = default;
    ~PlayerProxy() override = default;

    Engine::Int32 getIndex() const;
    boost::python::object getUUID() const;
    boost::python::object getName() const;
    void setName(const boost::python::object& name);

    // Gives a loose (or any bound) role to the player and lets the role hold its twin
    // again; false when this proxy is unbound, the argument is no bound role or the player
    // refuses it.
    bool addRole(const boost::python::object& role);
};
