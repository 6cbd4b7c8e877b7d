#include "Projects/Worldhost/Script/ItemProxy.h"

#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Script/PyText.h"

ItemProxy::~ItemProxy() {
    Item* item = getBaseObj();
    ItemSet* pool = ItemSet::getInstance();
    if (item != nullptr && pool != nullptr) {
        pool->removeItem(item->getIndex());
    }
}

Engine::Int32 ItemProxy::getIndex() const {
    Item* item = getBaseObj();
    return item != nullptr ? item->getIndex() : -1;
}

boost::python::object ItemProxy::getUUID() const {
    Item* item = getBaseObj();
    return toPyText(item != nullptr ? item->getUUID() : "");
}

Engine::Int32 ItemProxy::getNum() const {
    Item* item = getBaseObj();
    return item != nullptr ? item->getNum() : 0;
}

boost::python::object ItemProxy::getPlayerUUID() const {
    Item* item = getBaseObj();
    return toPyText(item != nullptr ? item->getPlayerUUID() : "");
}

void ItemProxy::setNum(Engine::Int32 num) {
    if (Item* item = getBaseObj()) item->setNum(num);
}

void ItemProxy::changeNum(Engine::Int32 delta) {
    if (Item* item = getBaseObj()) item->changeNum(delta);
}

BOOST_PYTHON_MODULE(MItem) {
    using namespace boost::python;
    // No isValid here: scripts test an item through getIndex() (-1 when unbound).
    class_<ItemProxy, boost::noncopyable>("ItemProxy")
        .def("getIndex", &ItemProxy::getIndex)
        .def("getUUID", &ItemProxy::getUUID)
        .def("getNum", &ItemProxy::getNum)
        .def("setNum", &ItemProxy::setNum)
        .def("changeNum", &ItemProxy::changeNum)
        .def("getPlayerUUID", &ItemProxy::getPlayerUUID);
    enum_<Item::ItemType>("ItemType")
        .value("Unknown", Item::IMT_Unknown)
        .value("Weapon", Item::IMT_Weapon)
        .value("Armor", Item::IMT_Armor)
        .value("Box", Item::IMT_Box)
        .value("Consumable", Item::IMT_Consumable)
        .value("Material", Item::IMT_Material)
        .value("Talent", Item::IMT_Talent)
        .value("Stone", Item::IMT_Stone);
}
