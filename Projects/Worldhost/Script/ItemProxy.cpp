/*
 * Gives Python scripts access to an Item and ties the item's stay in the ItemSet to the life of
 * its proxy: destroying a bound proxy removes the item. Some accessors are methods of the class;
 * the rest are free functions in this file that take the proxy as their first parameter.
 * Boost.Python passes the script's object as that parameter, so scripts call both kinds alike. All
 * of them test getBaseObj() for null before using the item.
 */
#include "Projects/Worldhost/Script/ItemProxy.h"

#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Script/PyText.h"

// Scripts must hold on to the proxy for as long as the item is needed, since its end takes the
// item out of the pool. With nothing bound, or no ItemSet instance, it does nothing.
ItemProxy::~ItemProxy() {
    Item* item = getBaseObj();
    ItemSet* pool = ItemSet::getInstance();
    if (item != nullptr && pool != nullptr) {
        // The index is read from the item, so a bound item must still be alive here; code that
        // deletes an item by another way has to unbind it first.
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

namespace {

namespace bp = boost::python;

// Makes one plain function per Item getter, with the getter and the unbound answer fixed at
// compile time. T must be the getter's exact return type, or the member pointer will not match.
// For getMaxNum, T is UInt16: a stored 99 comes back as Int32 99, and an unbound proxy gives 0.
template <typename T, T (Item::*Get)() const, Engine::Int32 kUnbound>
Engine::Int32 getValue(const ItemProxy& self) {
    const Item* item = self.getBaseObj();
    return item != nullptr ? static_cast<Engine::Int32>((item->*Get)()) : kUnbound;
}

// The counterpart of getValue for getters that return a C string; unbound, it converts an empty
// text.
template <const char* (Item::*Get)() const>
bp::object getText(const ItemProxy& self) {
    const Item* item = self.getBaseObj();
    return toPyText(item != nullptr ? (item->*Get)() : "");
}

void setAvailableTime(ItemProxy& self, Engine::Int32 time) {
    if (Item* item = self.getBaseObj()) item->setAvailableTime(time);
}

// False covers both an unbound proxy and an item that is not available.
bool isAvailable(const ItemProxy& self) {
    const Item* item = self.getBaseObj();
    return item != nullptr && item->isAvailable();
}

void setStatus(ItemProxy& self, Engine::Int32 status) {
    // The cast is required because an integer does not convert to the enum by itself; getStatus
    // makes the reverse conversion through getValue.
    if (Item* item = self.getBaseObj()) item->setStatus(static_cast<Item::Status>(status));
}

void setPosition(ItemProxy& self, Engine::Int32 position) {
    if (Item* item = self.getBaseObj()) item->setPosition(position);
}

Engine::Int32 getID(const ItemProxy& self) {
    const Item* item = self.getBaseObj();
    return item != nullptr ? item->getID() : -1;
}

// A false result may mean that nothing is bound or that the item's own doUse returned false.
bool doUse(ItemProxy& self) {
    Item* item = self.getBaseObj();
    return item != nullptr && item->doUse();
}

void saveToDB(ItemProxy& self) {
    if (Item* item = self.getBaseObj()) item->saveToDB();
}

}  // namespace

BOOST_PYTHON_MODULE(MItem) {
    using namespace boost::python;
    // No isValid here: scripts test an item through getIndex() (-1 when unbound).
    class_<ItemProxy, boost::noncopyable>("ItemProxy")
        .def("getIndex", &ItemProxy::getIndex)
        .def("getUUID", &ItemProxy::getUUID)
        .def("getNum", &ItemProxy::getNum)
        .def("setNum", &ItemProxy::setNum)
        .def("changeNum", &ItemProxy::changeNum)
        .def("getAvailableTime", &getValue<Engine::Int32, &Item::getAvailableTime, -1>)
        .def("setAvailableTime", &setAvailableTime)
        .def("isAvailable", &isAvailable)
        .def("getStatus", &getValue<Item::Status, &Item::getStatus, 0>)
        .def("setStatus", &setStatus)
        .def("getPosition", &getValue<Engine::Int32, &Item::getPosition, -1>)
        .def("setPosition", &setPosition)
        .def("getRoleUUID", &getText<&Item::getRoleUUID>)
        .def("getPlayerUUID", &ItemProxy::getPlayerUUID)
        .def("getItemType", &getValue<Item::ItemType, &Item::getItemType, -1>)
        .def("getItemSubType", &getValue<Item::ItemSubType, &Item::getItemSubType, -1>)
        .def("getID", &getID)
        .def("getName", &getText<&Item::getName>)
        .def("getLevelLimitation", &getValue<Engine::UInt16, &Item::getLevelLimitation, 0>)
        .def("getMaxNum", &getValue<Engine::UInt16, &Item::getMaxNum, 0>)
        .def("getJobLimitation", &getValue<Engine::UInt16, &Item::getJobLimitation, 0>)
        .def("getSellPrice", &getValue<Engine::Int32, &Item::getSellPrice, 0>)
        .def("getQuality", &getValue<Engine::Int32, &Item::getQuality, 0>)
        .def("getSpar", &getValue<Engine::Int32, &Item::getSpar, 0>)
        .def("getSuitID", &getValue<Engine::Int32, &Item::getSuitID, 0>)
        .def("getSpecialID", &getValue<Engine::Int32, &Item::getSpecialID, 0>)
        .def("doUse", &doUse)
        .def("saveToDB", &saveToDB);
    // getItemType returns a plain integer, but Boost.Python enum values are integers too, so a
    // script can compare it with ItemType.Weapon directly. Without export_values(), the names are
    // reachable only through ItemType.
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
