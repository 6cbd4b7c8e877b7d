#include "Projects/Worldhost/Script/PyMainModule.h"

#include "Projects/Worldhost/Character/MagicAttribute.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Script/PlayerProxy.h"
#include "Projects/Worldhost/Script/PyMainBattle.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/ServerDefault.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

namespace bp = boost::python;

// The bound player of a player twin; null for None and for an unbound twin. Raises TypeError
// for anything else.
Player* playerArgument(const bp::object& value) {
    if (value.is_none()) {
        return nullptr;
    }
    bp::extract<PlayerProxy*> proxy(value);
    if (!proxy.check()) {
        PyErr_SetString(PyExc_TypeError, "a player is expected");
        bp::throw_error_already_set();
    }
    PlayerProxy* bound = proxy();
    return bound != nullptr ? bound->getBaseObj() : nullptr;
}

// The bytes of a text argument; false for None. Raises TypeError for anything else.
bool textArgument(const bp::object& value, std::string& text) {
    if (value.is_none()) {
        return false;
    }
    if (!PyUnicode_Check(value.ptr()) || !fromPyText(value, text)) {
        PyErr_SetString(PyExc_TypeError, "a str is expected");
        bp::throw_error_already_set();
    }
    return true;
}

// The connection of an on-line player, -1 otherwise.
Engine::Int32 clientOf(Player* player) {
    Worldhost* world = Worldhost::getInstance();
    return world != nullptr ? world->getScriptClientID(player) : -1;
}

}  // namespace

boost::python::object PyMainModule::createRole(Engine::Int32 roleID) {
    RoleSet* roles = RoleSet::getInstance();
    Role* role = roles != nullptr ? roles->getRole(roles->addRole(roleID, nullptr)) : nullptr;
    if (role == nullptr) {
        return boost::python::object();
    }
    boost::python::object twin = role->getPyObject();
    role->step_1();
    return twin;
}

boost::python::object PyMainModule::createItem(Engine::Int32 type, Engine::Int32 id,
                                               Engine::Int32 num) {
    ItemSet* items = ItemSet::getInstance();
    if (num <= 0 || items == nullptr) {
        return boost::python::object();
    }
    Item* item = items->getItem(items->createItem(static_cast<Item::ItemType>(type), id, nullptr));
    if (item == nullptr) {
        return boost::python::object();
    }
    item->setNum(num);
    boost::python::object twin = item->getPyObject();
    item->step_1();
    return twin;
}

bool PyMainModule::sendTextProtocol(const bp::object& player, const bp::object& protocolName,
                                    const bp::object& data) {
    Player* target = playerArgument(player);
    std::string name;
    const bool hasName = textArgument(protocolName, name);
    const Engine::Int32 clientID = clientOf(target);
    if (clientID == -1) {
        return false;
    }
    return Worldhost::getInstance()->sendTextProtocol(clientID, hasName ? name.c_str() : "", data);
}

void PyMainModule::openMenu(const bp::object& player, Engine::Int32 npcID,
                            const bp::object& message, const bp::object& menuItems) {
    Player* target = playerArgument(player);
    std::string text;
    const bool hasMessage = textArgument(message, text);
    const Engine::Int32 clientID = clientOf(target);
    if (clientID == -1 || !Worldhost::getInstance()->openMenu(
                              clientID, npcID, hasMessage ? text.c_str() : nullptr, menuItems)) {
        return;
    }
    try {
        bp::object attributes = player.attr("__dict__");
        attributes["t_CurMenuItems"] = menuItems;
        attributes["t_CurMenuNpcID"] = npcID;
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
    }
}

bp::object PyMainModule::getSetting(const bp::object& name) {
    std::string key;
    ServerDefault* store = ServerDefault::getInstance();
    if (!textArgument(name, key) || store == nullptr) {
        return bp::object();
    }
    return store->getSetting(key.c_str());
}

void PyMainModule::setSetting(const bp::object& name, const bp::object& obj) {
    std::string key;
    ServerDefault* store = ServerDefault::getInstance();
    if (textArgument(name, key) && store != nullptr) {
        store->setSetting(key.c_str(), obj);
    }
}

void PyMainModule::loadOfflinePlayer(const bp::object& name, const bp::object& callback,
                                     const bp::object& extraParam) {
    std::string text;
    const bool hasName = textArgument(name, text);
    Worldhost* world = Worldhost::getInstance();
    if (world != nullptr) {
        world->loadPlayerForPython(hasName ? text.c_str() : nullptr, callback, extraParam);
    }
}

void PyMainModule::invokeRole(const bp::object& player, Engine::Int32 job) {
    Player* target = playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) {
        world->invokeRole(target, job);
    }
}

void PyMainModule::invokePet(const bp::object& player, Engine::Int32 job) {
    Player* target = playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) {
        world->invokePet(target, job);
    }
}

void PyMainModule::sendTaskList(const bp::object& player, const bp::object& taskList) {
    const Engine::Int32 clientID = clientOf(playerArgument(player));
    if (clientID != -1) {
        Worldhost::getInstance()->sendTaskList(clientID, taskList);
    }
}

void PyMainModule::sendTaskNotify(const bp::object& player, Engine::Int32 taskID,
                                  Engine::Int32 valid, Engine::Int32 completed,
                                  Engine::Int32 count) {
    const Engine::Int32 clientID = clientOf(playerArgument(player));
    if (clientID != -1) {
        Worldhost::getInstance()->notifyTask(clientID, taskID, valid, completed, count);
    }
}

void PyMainModule::completeTask(const bp::object& player, Engine::Int32 taskID,
                                Engine::Int32 success) {
    Player* target = playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) {
        world->handlePlayerCompleteTask(target, taskID, success != 0);
    }
}

Engine::Int32 PyMainModule::convertMagicAttributePy(const std::string& name) {
    return convertMagicAttribute(name.c_str());
}

BOOST_PYTHON_MODULE(MMain) {
    using namespace boost::python;
    def("createItem", &PyMainModule::createItem);
    def("createRole", &PyMainModule::createRole);
    def("sendTextProtocol", &PyMainModule::sendTextProtocol);
    def("getSetting", &PyMainModule::getSetting);
    def("setSetting", &PyMainModule::setSetting);
    def("openMenu", &PyMainModule::openMenu);
    def("loadOfflinePlayer", &PyMainModule::loadOfflinePlayer);
    def("invokeRole", &PyMainModule::invokeRole);
    def("invokePet", &PyMainModule::invokePet);
    def("sendTaskList", &PyMainModule::sendTaskList);
    def("sendTaskNotify", &PyMainModule::sendTaskNotify);
    def("completeTask", &PyMainModule::completeTask);
    def("convertMagicAttributePy", &PyMainModule::convertMagicAttributePy);
    registerMainBattle();
}
