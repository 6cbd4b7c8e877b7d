#include "Projects/Worldhost/Script/DungeonProxy.h"

#include <boost/python.hpp>

Engine::Int32 DungeonProxy::getID() const {
    Dungeon* dungeon = getBaseObj();
    return dungeon != nullptr ? dungeon->getID() : -1;
}

BOOST_PYTHON_MODULE(MDungeon) {
    using namespace boost::python;
    class_<DungeonProxy, boost::noncopyable>("DungeonProxy")
        .def("isValid", &DungeonProxy::isValid)
        .def("getID", &DungeonProxy::getID);
}
