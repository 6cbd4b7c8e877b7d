/*
 * Gives Python scripts access to a pet and ties the life of a loose pet to its script object.
 * Queries and changes go straight to the bound pet, fetched anew on each call. When the proxy is
 * destroyed while still bound, it takes the pet out of PetSet, so a pet that must outlive its twin
 * has to be unbound first.
 */
#include "Projects/Worldhost/Script/PetProxy.h"

#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Script/PyText.h"

// The base class is still intact while this body runs, so the binding can be read here. Without a
// pool there is nothing to remove the pet from, and it is left alone.
PetProxy::~PetProxy() {
    Pet* pet = getBaseObj();
    PetSet* pool = PetSet::getInstance();
    if (pet != nullptr && pool != nullptr) {
        pool->removePet(pet->getIndex());
    }
}

// PlayerProxy::getIndex answers -1 when unbound, so one test does not fit both kinds of twin.
Engine::Int32 PetProxy::getIndex() const {
    Pet* pet = getBaseObj();
    return pet != nullptr ? pet->getIndex() : 0;
}

boost::python::object PetProxy::getUUID() const {
    Pet* pet = getBaseObj();
    return toPyText(pet != nullptr ? pet->getUUID() : "");
}

boost::python::object PetProxy::getPlayerUUID() const {
    Pet* pet = getBaseObj();
    return toPyText(pet != nullptr ? pet->getPlayerUUID() : "");
}

Engine::Int32 PetProxy::getID() const {
    Pet* pet = getBaseObj();
    return pet != nullptr ? pet->getID() : -1;
}

boost::python::object PetProxy::getName() const {
    Pet* pet = getBaseObj();
    return toPyText(pet != nullptr ? pet->getName() : "");
}

Engine::Int32 PetProxy::getJob() const {
    Pet* pet = getBaseObj();
    return pet != nullptr ? pet->getJob() : -1;
}

void PetProxy::setJob(Engine::Int32 job) {
    if (Pet* pet = getBaseObj()) pet->setJob(job);
}

Engine::Int32 PetProxy::getQuality() const {
    Pet* pet = getBaseObj();
    return pet != nullptr ? pet->getQuality() : -1;
}

// The false is fixed here, so scripts cannot ask for anything but the cached value.
Engine::Int32 PetProxy::getBattlePoint() const {
    Pet* pet = getBaseObj();
    return pet != nullptr ? pet->getBattlePoint(false) : 0;
}

Engine::Int32 PetProxy::getLevel() const {
    Pet* pet = getBaseObj();
    return pet != nullptr ? pet->getLevel() : 0;
}

void PetProxy::setLevel(Engine::Int32 level) {
    if (Pet* pet = getBaseObj()) pet->setLevel(level);
}

void PetProxy::saveToDB() {
    if (Pet* pet = getBaseObj()) pet->saveToDB();
}

BOOST_PYTHON_MODULE(MPet) {
    using namespace boost::python;
    class_<PetProxy, boost::noncopyable>("PetProxy")
        .def("isValid", &PetProxy::isValid)
        .def("getIndex", &PetProxy::getIndex)
        .def("getUUID", &PetProxy::getUUID)
        .def("getPlayerUUID", &PetProxy::getPlayerUUID)
        .def("getID", &PetProxy::getID)
        .def("getName", &PetProxy::getName)
        .def("getJob", &PetProxy::getJob)
        .def("setJob", &PetProxy::setJob)
        .def("getQuality", &PetProxy::getQuality)
        .def("getBattlePoint", &PetProxy::getBattlePoint)
        .def("getLevel", &PetProxy::getLevel)
        .def("setLevel", &PetProxy::setLevel)
        .def("saveToDB", &PetProxy::saveToDB);
}
