#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"
#include "Projects/Worldhost/Character/Role.h"
#include "PyProxy.h"

// The server side of the script class "Role" (module "role"); class "RoleProxy" of the
// built-in module MRole. Unbound, every query answers its neutral value. Main thread only
// (or under the script lock).
class RoleProxy : public Engine::PyProxy<Role> {
public:
    RoleProxy() = default;
    // Still bound when the scripts drop the twin means the role is loose (no owner holds the
    // twin): it leaves the role pool with its twin.
    ~RoleProxy() override;

    Engine::Int32 getIndex() const;
    boost::python::object getUUID() const;
    boost::python::object getPlayerUUID() const;
    // The rest of the methods are bound in RoleProxy.cpp straight to the role's operations.
};
