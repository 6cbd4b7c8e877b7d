#include "Projects/Worldhost/Script/MapProxy.h"

#include <boost/python.hpp>

Engine::Int32 MapProxy::getID() const {
    Map* map = getBaseObj();
    return map != nullptr ? map->getID() : -1;
}

BOOST_PYTHON_MODULE(MMap) {
    using namespace boost::python;
    class_<MapProxy, boost::noncopyable>("MapProxy")
        .def("isValid", &MapProxy::isValid)
        .def("getID", &MapProxy::getID);
}
