#include "Projects/Worldhost/Script/ShopProxy.h"

#include <boost/python.hpp>

Engine::Int32 ShopProxy::getID() const {
    Shop* shop = getBaseObj();
    return shop != nullptr ? shop->getID() : -1;
}

BOOST_PYTHON_MODULE(MShop) {
    using namespace boost::python;
    class_<ShopProxy, boost::noncopyable>("ShopProxy")
        .def("isValid", &ShopProxy::isValid)
        .def("getID", &ShopProxy::getID);
}
