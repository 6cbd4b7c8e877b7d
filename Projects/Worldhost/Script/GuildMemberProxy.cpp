#include "Projects/Worldhost/Script/GuildMemberProxy.h"

#include "Projects/Worldhost/Script/PyText.h"

boost::python::object GuildMemberProxy::getName() const {
    GuildMember* target = getBaseObj();
    return toPyText(target != nullptr ? target->getName() : "");
}

boost::python::object GuildMemberProxy::getGuildName() const {
    GuildMember* target = getBaseObj();
    return toPyText(target != nullptr ? target->getGuildName() : "");
}

BOOST_PYTHON_MODULE(MGuildMember) {
    using namespace boost::python;
    class_<GuildMemberProxy, boost::noncopyable>("GuildMemberProxy")
        .def("getName", &GuildMemberProxy::getName)
        .def("getGuildName", &GuildMemberProxy::getGuildName);
}
