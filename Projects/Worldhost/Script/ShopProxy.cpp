/*
 * Lets scripts read and change a shop through the built-in module MShop. The free functions take
 * the proxy as their first argument, so Boost.Python can bind them as methods beside the proxy's
 * own members. Each call fetches the Shop again through getBaseObj and allows for null: reads then
 * give a fallback such as -1, 0, None or a list without entries, and writes do nothing.
 */
#include "Projects/Worldhost/Script/ShopProxy.h"

#include <boost/python.hpp>
#include <string>

#include "Projects/Worldhost/Script/PyText.h"

namespace {

namespace bp = boost::python;

bp::object getName(const ShopProxy& self) {
    const Shop* shop = self.getBaseObj();
    return toPyText(shop != nullptr ? shop->getName() : "");
}

void setName(ShopProxy& self, const bp::object& name) {
    Shop* shop = self.getBaseObj();
    std::string text;
    // The argument is converted before the shop is tested, so the conversion runs for an unbound
    // proxy too.
    if (textArgument(name, text) && shop != nullptr) shop->setName(text.c_str());
}

Engine::Int32 getTalkNpcID(const ShopProxy& self) {
    const Shop* shop = self.getBaseObj();
    return shop != nullptr ? shop->getTalkNpcID() : -1;
}

void setTalkNpcID(ShopProxy& self, Engine::Int32 id) {
    if (Shop* shop = self.getBaseObj()) shop->setTalkNpcID(id);
}

Engine::Int32 getCommodityNum(const ShopProxy& self) {
    const Shop* shop = self.getBaseObj();
    return shop != nullptr ? shop->getCommodityNum() : 0;
}

// [item type, item id, price, price type, needed item type, needed item id]
bp::list commodityList(const Shop::Commodity& commodity) {
    // Scripts pick the fields out by position, so the order of these appends is part of the
    // interface.
    bp::list entry;
    entry.append(static_cast<Engine::Int32>(commodity.mItemType));
    entry.append(commodity.mItemID);
    entry.append(commodity.mPrice);
    entry.append(static_cast<Engine::Int32>(commodity.mType));
    entry.append(static_cast<Engine::Int32>(commodity.mNeedItemType));
    entry.append(commodity.mNeedItemID);
    return entry;
}

bp::object getCommodity(const ShopProxy& self, Engine::Int32 index) {
    const Shop* shop = self.getBaseObj();
    // With 3 commodities, 0 to 2 are valid, while 3 or -1 gives None instead of a script
    // exception. The negative test must come before the cast to size_t, which would turn -1 into a
    // huge index.
    if (shop == nullptr || index < 0 || index >= shop->getCommodityNum()) {
        return bp::object();
    }
    return commodityList(shop->getAllCommodities()[static_cast<size_t>(index)]);
}

bp::list getAllCommodities(const ShopProxy& self) {
    bp::list all;
    if (const Shop* shop = self.getBaseObj()) {
        for (const Shop::Commodity& commodity : shop->getAllCommodities()) {
            all.append(commodityList(commodity));
        }
    }
    return all;
}

}  // namespace

Engine::Int32 ShopProxy::getID() const {
    Shop* shop = getBaseObj();
    return shop != nullptr ? shop->getID() : -1;
}

BOOST_PYTHON_MODULE(MShop) {
    using namespace boost::python;
    class_<ShopProxy, boost::noncopyable>("ShopProxy")
        .def("isValid", &ShopProxy::isValid)
        .def("getID", &ShopProxy::getID)
        .def("getName", &getName)
        .def("setName", &setName)
        .def("getTalkNpcID", &getTalkNpcID)
        .def("setTalkNpcID", &setTalkNpcID)
        .def("getCommodityNum", &getCommodityNum)
        .def("getCommodity", &getCommodity)
        .def("getAllCommodities", &getAllCommodities);
}
