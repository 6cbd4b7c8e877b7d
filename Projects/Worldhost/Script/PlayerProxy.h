#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"
#include "Projects/Worldhost/Character/Player.h"
#include "PyProxy.h"

// The server side of the script class "Player" (module "player"); class "PlayerProxy" of
// the built-in module MPlayer. Unbound, every query answers its neutral value and every
// change does nothing; a role or item argument that is no bound twin of its kind counts as
// missing. The simple getters and setters are bound in PlayerProxy.cpp straight to the
// player's operations. Main thread only (or under the script lock).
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
    // Puts the item into the bag: (True, the item that now holds the units) or (False,
    // None). An item merged whole into stacks leaves the pool and its twin is unbound.
    boost::python::tuple addItem(const boost::python::object& item);
    bool addItemByBagIndex(const boost::python::object& item, Engine::Int32 bagIndex);
    // Whether every (type, id, count) of the sequence fits into the bag; equal keys add up.
    bool canAddToBag(const boost::python::object& entries) const;
    // The player's roles in ascending role id; None when unbound.
    boost::python::object getRoleList() const;
};
