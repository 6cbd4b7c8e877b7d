#include "Projects/Worldhost/Script/PyMainModule.h"

#include "Projects/Worldhost/Character/MagicAttribute.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"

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

Engine::Int32 PyMainModule::convertMagicAttributePy(const std::string& name) {
    return convertMagicAttribute(name.c_str());
}

BOOST_PYTHON_MODULE(MMain) {
    using namespace boost::python;
    def("createItem", &PyMainModule::createItem);
    def("createRole", &PyMainModule::createRole);
    def("convertMagicAttributePy", &PyMainModule::convertMagicAttributePy);
}
