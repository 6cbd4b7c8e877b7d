/*
 * Gives Python scripts access to one guild member, forwarding each call to the GuildMember that
 * getBaseObj() returns. The proxy stores no member data, so a query reads the member's current
 * value and a change goes straight to it. Changing a value and saving it are separate calls here:
 * a script makes its changes, then calls saveToDB. The module at the end lists what scripts can
 * see, and a method added to the class needs an entry there.
 */
#include "Projects/Worldhost/Script/GuildMemberProxy.h"

#include "Projects/Worldhost/Script/PyText.h"

boost::python::object GuildMemberProxy::getName() const {
    GuildMember* target = getBaseObj();
    // Bound or not, the result passes through toPyText, so an unbound proxy yields the converted
    // empty text and not None.
    return toPyText(target != nullptr ? target->getName() : "");
}

boost::python::object GuildMemberProxy::getGuildName() const {
    GuildMember* target = getBaseObj();
    return toPyText(target != nullptr ? target->getGuildName() : "");
}

// The only integer query of this class that answers -1 when unbound; the others answer 0.
Engine::Int32 GuildMemberProxy::getPost() const {
    GuildMember* target = getBaseObj();
    return target != nullptr ? target->getPost() : -1;
}

void GuildMemberProxy::setPost(Engine::Int32 value) {
    if (GuildMember* target = getBaseObj()) target->setPost(value);
}

// A 0 from an unbound proxy looks the same as a stored 0, so a script that cares must check the
// binding separately. This also goes for the other queries that fall back to 0.
Engine::Int32 GuildMemberProxy::getJoinTime() const {
    GuildMember* target = getBaseObj();
    return target != nullptr ? target->getJoinTime() : 0;
}

void GuildMemberProxy::setJoinTime(Engine::Int32 value) {
    if (GuildMember* target = getBaseObj()) target->setJoinTime(value);
}

Engine::Int32 GuildMemberProxy::getLogoutTime() const {
    GuildMember* target = getBaseObj();
    return target != nullptr ? target->getLogoutTime() : 0;
}

void GuildMemberProxy::setLogoutTime(Engine::Int32 value) {
    if (GuildMember* target = getBaseObj()) target->setLogoutTime(value);
}

Engine::Int32 GuildMemberProxy::getLevel() const {
    GuildMember* target = getBaseObj();
    return target != nullptr ? target->getLevel() : 0;
}

void GuildMemberProxy::setLevel(Engine::Int32 value) {
    if (GuildMember* target = getBaseObj()) target->setLevel(value);
}

Engine::Int32 GuildMemberProxy::getVipLevel() const {
    GuildMember* target = getBaseObj();
    return target != nullptr ? target->getVipLevel() : 0;
}

void GuildMemberProxy::setVipLevel(Engine::Int32 value) {
    if (GuildMember* target = getBaseObj()) target->setVipLevel(value);
}

Engine::Int32 GuildMemberProxy::getIcon() const {
    GuildMember* target = getBaseObj();
    return target != nullptr ? target->getIcon() : 0;
}

void GuildMemberProxy::setIcon(Engine::Int32 value) {
    if (GuildMember* target = getBaseObj()) target->setIcon(value);
}

Engine::Int32 GuildMemberProxy::getMeritorious() const {
    GuildMember* target = getBaseObj();
    return target != nullptr ? target->getMeritorious() : 0;
}

// Replaces the value, whereas addMeritorious hands GuildMember an amount and leaves the sum to it.
// Mixing them up overwrites what the member had: with 50 stored, passing 10 here asks for 10, not
// 60.
void GuildMemberProxy::setMeritorious(Engine::Int32 value) {
    if (GuildMember* target = getBaseObj()) target->setMeritorious(value);
}

Engine::Int32 GuildMemberProxy::getGotRewardTime() const {
    GuildMember* target = getBaseObj();
    return target != nullptr ? target->getGotRewardTime() : 0;
}

// Setting this time and setting the reward bits are independent calls on the proxy; neither method
// calls the other.
void GuildMemberProxy::setGotRewardTime(Engine::Int32 value) {
    if (GuildMember* target = getBaseObj()) target->setGotRewardTime(value);
}

void GuildMemberProxy::addMeritorious(Engine::Int32 value) {
    if (GuildMember* target = getBaseObj()) target->addMeritorious(value);
}

// Turns the member's answer into 1 or 0 for scripts. The null test short-circuits, so an unbound
// proxy gives 0 without touching a member.
Engine::Int32 GuildMemberProxy::isGotReward(Engine::Int32 type) const {
    GuildMember* target = getBaseObj();
    return target != nullptr && target->isGotReward(type) ? 1 : 0;
}

// The argument replaces the earlier bits and is not merged with them: passing 1 and later 2 leaves
// 2, not 3. A caller must include the bits it wants to keep.
void GuildMemberProxy::setGotReward(Engine::Int32 bits) {
    if (GuildMember* target = getBaseObj()) target->setGotReward(bits);
}

// The result of the save is dropped, so a script gets None whether it worked or not.
void GuildMemberProxy::saveToDB() {
    if (GuildMember* target = getBaseObj()) (void)target->saveToDB();
}

// The macro derives the module's init function from this name, so code that registers or imports
// the module must use the same name.
BOOST_PYTHON_MODULE(MGuildMember) {
    using namespace boost::python;
    class_<GuildMemberProxy, boost::noncopyable>("GuildMemberProxy")
        .def("getName", &GuildMemberProxy::getName)
        .def("getGuildName", &GuildMemberProxy::getGuildName)
        .def("getPost", &GuildMemberProxy::getPost)
        .def("setPost", &GuildMemberProxy::setPost)
        .def("getJoinTime", &GuildMemberProxy::getJoinTime)
        .def("setJoinTime", &GuildMemberProxy::setJoinTime)
        .def("getLogoutTime", &GuildMemberProxy::getLogoutTime)
        .def("setLogoutTime", &GuildMemberProxy::setLogoutTime)
        .def("getLevel", &GuildMemberProxy::getLevel)
        .def("setLevel", &GuildMemberProxy::setLevel)
        .def("getVipLevel", &GuildMemberProxy::getVipLevel)
        .def("setVipLevel", &GuildMemberProxy::setVipLevel)
        .def("getIcon", &GuildMemberProxy::getIcon)
        .def("setIcon", &GuildMemberProxy::setIcon)
        .def("getMeritorious", &GuildMemberProxy::getMeritorious)
        .def("setMeritorious", &GuildMemberProxy::setMeritorious)
        .def("addMeritorious", &GuildMemberProxy::addMeritorious)
        .def("isGotReward", &GuildMemberProxy::isGotReward)
        .def("setGotReward", &GuildMemberProxy::setGotReward)
        .def("getGotRewardTime", &GuildMemberProxy::getGotRewardTime)
        .def("setGotRewardTime", &GuildMemberProxy::setGotRewardTime)
        .def("saveToDB", &GuildMemberProxy::saveToDB);
}
