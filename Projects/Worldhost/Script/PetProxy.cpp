#include "Projects/Worldhost/Script/PetProxy.h"

#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Script/PyText.h"

PetProxy::~PetProxy() {
    Pet* pet = getBaseObj();
    PetSet* pool = PetSet::getInstance();
    if (pet != nullptr && pool != nullptr) {
        pool->removePet(pet->getIndex());
    }
}

Engine::Int32 PetProxy::getIndex() const {
    Pet* pet = getBaseObj();
    return pet != nullptr ? pet->getIndex() : -1;
}

boost::python::object PetProxy::getUUID() const {
    Pet* pet = getBaseObj();
    return toPyText(pet != nullptr ? pet->getUUID() : "");
}

boost::python::object PetProxy::getPlayerUUID() const {
    Pet* pet = getBaseObj();
    return toPyText(pet != nullptr ? pet->getPlayerUUID() : "");
}

BOOST_PYTHON_MODULE(MPet) {
    using namespace boost::python;
    class_<PetProxy, boost::noncopyable>("PetProxy")
        .def("isValid", &PetProxy::isValid)
        .def("getIndex", &PetProxy::getIndex)
        .def("getUUID", &PetProxy::getUUID)
        .def("getPlayerUUID", &PetProxy::getPlayerUUID);
}
