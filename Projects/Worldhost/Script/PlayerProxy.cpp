#include "Projects/Worldhost/Script/PlayerProxy.h"

#include <string>

#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/RoleProxy.h"

Engine::Int32 PlayerProxy::getIndex() const {
    Player* player = getBaseObj();
    return player != nullptr ? player->getIndex() : -1;
}

boost::python::object PlayerProxy::getUUID() const {
    Player* player = getBaseObj();
    return toPyText(player != nullptr ? player->getUUID() : "");
}

boost::python::object PlayerProxy::getName() const {
    Player* player = getBaseObj();
    return toPyText(player != nullptr ? player->getName() : "");
}

void PlayerProxy::setName(const boost::python::object& name) {
    Player* player = getBaseObj();
    std::string text;
    if (player != nullptr && fromPyText(name, text)) {
        player->setName(text.c_str());
    }
}

bool PlayerProxy::addRole(const boost::python::object& role) {
    Player* player = getBaseObj();
    RoleProxy* roleProxy = Engine::boundProxy<RoleProxy>(role);
    if (player == nullptr || roleProxy == nullptr) {
        return false;
    }
    Role* target = roleProxy->getBaseObj();
    if (!player->addRole(target->getIndex())) {
        return false;
    }
    target->step_2(role);
    return true;
}

BOOST_PYTHON_MODULE(MPlayer) {
    using namespace boost::python;
    class_<PlayerProxy, boost::noncopyable>("PlayerProxy")
        .def("isValid", &PlayerProxy::isValid)
        .def("getIndex", &PlayerProxy::getIndex)
        .def("getUUID", &PlayerProxy::getUUID)
        .def("getName", &PlayerProxy::getName)
        .def("setName", &PlayerProxy::setName)
        .def("addRole", &PlayerProxy::addRole);
}
