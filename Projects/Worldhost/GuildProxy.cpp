/*
 * Lets scripts read a guild's name through module MGuild.
 */
#include "Projects/Worldhost/GuildProxy.h"

#include "Projects/Worldhost/PyText.h"

boost::python::object GuildProxy::getName() const {
    Guild* target = getBaseObj();
    return toPyText(target != nullptr ? target->getName() : "");
}

BOOST_PYTHON_MODULE(MGuild) {
    using namespace boost::python;
    // Without noncopyable, Boost.Python would register a converter that copies the proxy.
    class_<GuildProxy, boost::noncopyable>("GuildProxy").def("getName", &GuildProxy::getName);
}
