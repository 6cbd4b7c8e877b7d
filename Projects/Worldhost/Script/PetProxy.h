#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "PyProxy.h"

// The server side of the script class "Pet" (module "pet"); class "PetProxy" of the
// built-in module MPet. Unbound, every query answers its neutral value and every change does
// nothing. Main thread only (or under the script lock).
class PetProxy : public Engine::PyProxy<Pet> {
public:
    PetProxy() = default;
    // Still bound when the scripts drop the twin means the pet is loose (no owner holds the
    // twin): it leaves the pet pool with its twin.
    ~PetProxy() override;

    // Unbound: 0.
    Engine::Int32 getIndex() const;
    boost::python::object getUUID() const;
    boost::python::object getPlayerUUID() const;
    // The template id; unbound -1.
    Engine::Int32 getID() const;
    boost::python::object getName() const;
    // Unbound -1.
    Engine::Int32 getJob() const;
    void setJob(Engine::Int32 job);
    // Unbound -1.
    Engine::Int32 getQuality() const;
    // The cached battle point; unbound 0.
    Engine::Int32 getBattlePoint() const;
    // Unbound 0.
    Engine::Int32 getLevel() const;
    void setLevel(Engine::Int32 level);
    void saveToDB();
};
