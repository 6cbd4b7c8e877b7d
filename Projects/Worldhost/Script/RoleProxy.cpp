#include "Projects/Worldhost/Script/RoleProxy.h"

#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Script/PyText.h"

RoleProxy::~RoleProxy() {
    Role* role = getBaseObj();
    RoleSet* pool = RoleSet::getInstance();
    if (role != nullptr && pool != nullptr) {
        pool->removeRole(role->getIndex());
    }
}

Engine::Int32 RoleProxy::getIndex() const {
    Role* role = getBaseObj();
    return role != nullptr ? role->getIndex() : -1;
}

boost::python::object RoleProxy::getUUID() const {
    Role* role = getBaseObj();
    return toPyText(role != nullptr ? role->getUUID() : "");
}

boost::python::object RoleProxy::getPlayerUUID() const {
    Role* role = getBaseObj();
    return toPyText(role != nullptr ? role->getPlayerUUID() : "");
}

BOOST_PYTHON_MODULE(MRole) {
    using namespace boost::python;
    class_<RoleProxy, boost::noncopyable>("RoleProxy")
        .def("isValid", &RoleProxy::isValid)
        .def("getIndex", &RoleProxy::getIndex)
        .def("getUUID", &RoleProxy::getUUID)
        .def("getPlayerUUID", &RoleProxy::getPlayerUUID);
}
