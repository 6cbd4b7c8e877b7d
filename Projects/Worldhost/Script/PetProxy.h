#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "PyProxy.h"

// The server side of the script class "Pet" (module "pet"); class "PetProxy" of the
// built-in module MPet. Unbound, every query answers its neutral value. Main thread only
// (or under the script lock).
class PetProxy : public Engine::PyProxy<Pet> {
public:
    PetProxy() = default;
    // Still bound when the scripts drop the twin means the pet is loose (no owner holds the
    // twin): it leaves the pet pool with its twin.
    ~PetProxy() override;

    Engine::Int32 getIndex() const;
    boost::python::object getUUID() const;
    boost::python::object getPlayerUUID() const;
};
