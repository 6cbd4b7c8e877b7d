#include "Projects/Worldhost/Script/GuildProxy.h"

#include "Projects/Worldhost/Script/PyText.h"

Engine::Int32 GuildProxy::getIndex() const {
    Guild* target = getBaseObj();
    return target != nullptr ? target->getIndex() : -1;
}

boost::python::object GuildProxy::getName() const {
    Guild* target = getBaseObj();
    return toPyText(target != nullptr ? target->getName() : "");
}

BOOST_PYTHON_MODULE(MGuild) {
    using namespace boost::python;
    class_<GuildProxy, boost::noncopyable>("GuildProxy")
        .def("getIndex", &GuildProxy::getIndex)
        .def("getName", &GuildProxy::getName);
}
