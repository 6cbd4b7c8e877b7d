/*
 * Gives Python scripts access to a guild: its own values, its members and its applications. Each
 * method fetches the Guild with getBaseObj() and acts only when there is one, so the proxy keeps
 * no copy that could go stale. Text arguments pass through argText first, and a value it rejects
 * leaves the guild untouched. Members are handed out as their own script objects from
 * getPyObject(). Changes act on the guild in memory through its setters, while saveToDB is a
 * separate call.
 */
#include "Projects/Worldhost/Script/GuildProxy.h"

#include <string>

#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/GuildMember.h"

namespace bp = boost::python;

namespace {

// The text of a script argument; false for anything but str or bytes.
bool argText(const bp::object& value, std::string& out) { return fromPyText(value, out); }

}  // namespace

// Falls back to -1, as getRank does; the other integer queries of this class fall back to 0.
Engine::Int32 GuildProxy::getIndex() const {
    Guild* target = getBaseObj();
    return target != nullptr ? target->getIndex() : -1;
}

bp::object GuildProxy::getName() const {
    Guild* target = getBaseObj();
    return toPyText(target != nullptr ? target->getName() : "");
}

void GuildProxy::setName(const bp::object& name) {
    std::string text;
    if (Guild* target = getBaseObj()) {
        // A name that is neither str nor bytes is ignored without a Python exception, so a script
        // sees no sign that nothing changed. setMasterName and setAnnouncement treat their
        // argument the same way.
        if (argText(name, text)) target->setName(text.c_str());
    }
}

bp::object GuildProxy::getMasterName() const {
    Guild* target = getBaseObj();
    return toPyText(target != nullptr ? target->getMasterName() : "");
}

void GuildProxy::setMasterName(const bp::object& name) {
    std::string text;
    if (Guild* target = getBaseObj()) {
        if (argText(name, text)) target->setMasterName(text.c_str());
    }
}

Engine::Int32 GuildProxy::getLevel() const {
    Guild* target = getBaseObj();
    return target != nullptr ? target->getLevel() : 0;
}

void GuildProxy::setLevel(Engine::Int32 level) {
    if (Guild* target = getBaseObj()) target->setLevel(level);
}

Engine::Int32 GuildProxy::getRank() const {
    Guild* target = getBaseObj();
    return target != nullptr ? target->getRank() : -1;
}

void GuildProxy::setRank(Engine::Int32 rank) {
    if (Guild* target = getBaseObj()) target->setRank(rank);
}

Engine::Int32 GuildProxy::getExperience() const {
    Guild* target = getBaseObj();
    return target != nullptr ? target->getExperience() : 0;
}

void GuildProxy::setExperience(Engine::Int32 value) {
    if (Guild* target = getBaseObj()) target->setExperience(value);
}

// Passes an amount for the guild to add, where setExperience passes a new total. Any consequence
// of the gain is up to Guild; nothing else is done here.
void GuildProxy::addExperience(Engine::Int32 value) {
    if (Guild* target = getBaseObj()) target->addExperience(value);
}

bp::object GuildProxy::getAnnouncement() const {
    Guild* target = getBaseObj();
    return toPyText(target != nullptr ? target->getAnnouncement() : "");
}

void GuildProxy::setAnnouncement(const bp::object& text) {
    std::string value;
    if (Guild* target = getBaseObj()) {
        if (argText(text, value)) target->setAnnouncement(value.c_str());
    }
}

bp::object GuildProxy::getMember(const bp::object& name) const {
    std::string text;
    Guild* target = getBaseObj();
    // None is returned for an unbound proxy, for an argument that is not a text and for an unknown
    // name alike, so a script cannot tell these cases apart by the result.
    if (target == nullptr || !argText(name, text)) return bp::object();
    GuildMember* member = target->getMember(text.c_str());
    return member != nullptr ? member->getPyObject() : bp::object();
}

bp::object GuildProxy::getAllMembers() const {
    Guild* target = getBaseObj();
    // None means unbound; a bound guild without members gives an empty dict. Scripts that loop
    // over the result must therefore check for None first.
    if (target == nullptr) return bp::object();
    // The dict is built anew on each call, so adding or deleting its entries does not alter the
    // guild. Its values are the members' own script objects, though, and changes made through
    // those reach the real members.
    bp::dict members;
    for (const auto& entry : target->getAllMembers())
        members[toPyText(entry.first.c_str())] = entry.second->getPyObject();
    // The return type is bp::object, not bp::dict. Both merely hold a reference to a Python
    // object, so the conversion keeps the same dict.
    return std::move(members);
}

bp::object GuildProxy::getAllMembersByRank() const {
    Guild* target = getBaseObj();
    if (target == nullptr) return bp::object();
    bp::list members;
    // Appending keeps the order in which the guild delivers its members; that order is what this
    // list offers over the dict of getAllMembers.
    for (GuildMember* member : target->getAllMembersByRank()) members.append(member->getPyObject());
    return std::move(members);
}

Engine::Int32 GuildProxy::getAllMembersNum() const {
    Guild* target = getBaseObj();
    return target != nullptr ? target->getAllMembersNum() : 0;
}

bool GuildProxy::removeMember(const bp::object& name) {
    std::string text;
    Guild* target = getBaseObj();
    // The order of the tests matters: argText fills text before removeMember reads it, and neither
    // runs when unbound. False can mean unbound, not a text, or a removal that the guild declined.
    return target != nullptr && argText(name, text) && target->removeMember(text.c_str());
}

Engine::Int32 GuildProxy::getApplicationsNum() const {
    Guild* target = getBaseObj();
    return target != nullptr ? target->getApplicationsNum() : 0;
}

bool GuildProxy::removeApplication(const bp::object& name) {
    std::string text;
    Guild* target = getBaseObj();
    // Same chain as removeMember, but it asks the guild to drop an application; it neither admits
    // the applicant nor touches the members here.
    return target != nullptr && argText(name, text) && target->removeApplication(text.c_str());
}

Engine::Int32 GuildProxy::getAllEventsNum() const {
    Guild* target = getBaseObj();
    return target != nullptr ? target->getAllEventsNum() : 0;
}

void GuildProxy::addBuildGuildProgress(Engine::Int32 value) {
    // Unlike the other add methods, this does not call Guild. The value goes as given to
    // PythonEngine::setBuildProgress, together with the guild it belongs to.
    if (Guild* target = getBaseObj()) PythonEngine::setBuildProgress(target, value);
}

void GuildProxy::saveToDB() {
    // The outcome of the save is discarded, so a script cannot learn of a failure from this call.
    if (Guild* target = getBaseObj()) (void)target->saveToDB();
}

Engine::Int32 GuildProxy::getBattle() const {
    Guild* target = getBaseObj();
    return target != nullptr ? target->getBattle() : 0;
}

void GuildProxy::setBattle(Engine::Int32 value) {
    if (Guild* target = getBaseObj()) target->setBattle(value);
}

// Hands over an amount, while setBattle hands over the full value. The BattleAuc pair below works
// alike on its own value, and neither pair updates the other here.
void GuildProxy::addBattle(Engine::Int32 value) {
    if (Guild* target = getBaseObj()) target->addBattle(value);
}

Engine::Int32 GuildProxy::getBattleAuc() const {
    Guild* target = getBaseObj();
    return target != nullptr ? target->getBattleAuc() : 0;
}

void GuildProxy::setBattleAuc(Engine::Int32 value) {
    if (Guild* target = getBaseObj()) target->setBattleAuc(value);
}

void GuildProxy::addBattleAuc(Engine::Int32 value) {
    if (Guild* target = getBaseObj()) target->addBattleAuc(value);
}

void GuildProxy::updatePost() {
    if (Guild* target = getBaseObj()) target->updatePost();
}

BOOST_PYTHON_MODULE(MGuild) {
    using namespace boost::python;
    // The class is exposed with its default constructor, so a proxy made by a script starts
    // unbound and its queries give their fallbacks.
    class_<GuildProxy, boost::noncopyable>("GuildProxy")
        .def("getIndex", &GuildProxy::getIndex)
        .def("getName", &GuildProxy::getName)
        .def("setName", &GuildProxy::setName)
        .def("getMasterName", &GuildProxy::getMasterName)
        .def("setMasterName", &GuildProxy::setMasterName)
        .def("getLevel", &GuildProxy::getLevel)
        .def("setLevel", &GuildProxy::setLevel)
        .def("getRank", &GuildProxy::getRank)
        .def("setRank", &GuildProxy::setRank)
        .def("getExperience", &GuildProxy::getExperience)
        .def("setExperience", &GuildProxy::setExperience)
        .def("addExperience", &GuildProxy::addExperience)
        .def("getAnnouncement", &GuildProxy::getAnnouncement)
        .def("setAnnouncement", &GuildProxy::setAnnouncement)
        .def("getMember", &GuildProxy::getMember)
        .def("getAllMembers", &GuildProxy::getAllMembers)
        .def("getAllMembersByRank", &GuildProxy::getAllMembersByRank)
        .def("getAllMembersNum", &GuildProxy::getAllMembersNum)
        .def("removeMember", &GuildProxy::removeMember)
        .def("getApplicationsNum", &GuildProxy::getApplicationsNum)
        .def("removeApplication", &GuildProxy::removeApplication)
        .def("getAllEventsNum", &GuildProxy::getAllEventsNum)
        .def("addBuildGuildProgress", &GuildProxy::addBuildGuildProgress)
        .def("saveToDB", &GuildProxy::saveToDB)
        .def("getBattle", &GuildProxy::getBattle)
        .def("setBattle", &GuildProxy::setBattle)
        .def("addBattle", &GuildProxy::addBattle)
        .def("getBattleAuc", &GuildProxy::getBattleAuc)
        .def("setBattleAuc", &GuildProxy::setBattleAuc)
        .def("addBattleAuc", &GuildProxy::addBattleAuc)
        .def("updatePost", &GuildProxy::updatePost);
}
