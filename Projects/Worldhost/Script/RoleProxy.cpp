/*
 * Gives the scripts access to a role through a twin object in the module MRole. Each operation
 * first fetches the bound role with getBaseObj and, when there is none, answers a fixed value or
 * does nothing instead of raising. That value differs by method, so scripts should use isValid to
 * tell an unbound twin from a real answer. Changes go straight to the role, with job numbers
 * checked here first. The twin's lifetime matters too: destroying one that is still bound takes
 * its role out of the role pool.
 */
#include "Projects/Worldhost/Script/RoleProxy.h"

#include <algorithm>

#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Script/ItemProxy.h"
#include "Projects/Worldhost/Script/PyText.h"

namespace {

namespace bp = boost::python;

Engine::Int32 getID(const RoleProxy& self) {
    const Role* role = self.getBaseObj();
    return role != nullptr ? role->getID() : -1;
}

bp::object getName(const RoleProxy& self) {
    const Role* role = self.getBaseObj();
    return toPyText(role != nullptr ? role->getName() : "");
}

Engine::Int32 getJob(const RoleProxy& self) {
    const Role* role = self.getBaseObj();
    return role != nullptr ? static_cast<Engine::Int32>(role->getJob()) : -1;
}

void setJob(RoleProxy& self, Engine::Int32 job) {
    Role* role = self.getBaseObj();
    // The range test is what makes the cast to Role::Job valid; a number outside it is ignored,
    // and the script gets no sign of that.
    if (role != nullptr && job >= Role::J_Monk && job <= Role::J_Priest) {
        role->setJob(static_cast<Role::Job>(job));
    }
}

bp::object getEquipment(const RoleProxy& self, Engine::Int32 position) {
    const Role* role = self.getBaseObj();
    // None can mean an unbound twin, a position outside the range or an empty slot; the script
    // cannot tell which.
    if (role == nullptr || position < Role::EP_Weapon || position > Role::EP_Wrap) {
        return bp::object();
    }
    Item* item = role->getEquipment(position);
    return item != nullptr ? item->getPyObject() : bp::object();
}

Engine::Int32 setEquipment(RoleProxy& self, const bp::object& item) {
    Role* role = self.getBaseObj();
    ItemProxy* proxy = Engine::boundProxy<ItemProxy>(item);
    if (role == nullptr || proxy == nullptr) {
        return 0;
    }
    const Error result = role->setEquipment(proxy->getBaseObj());
    // Scripts see just these three codes; any other result becomes Err_Unknown, so a new reason
    // has to be listed here to reach them.
    switch (result) {
        case Err_Ok:
        case Err_LevelLimitation:
        case Err_JobLimitation:
            return result;
        default:
            return Err_Unknown;
    }
}

bool removeEquipment(RoleProxy& self, Engine::Int32 position) {
    Role* role = self.getBaseObj();
    return role != nullptr && role->removeEquipment(position);
}

Engine::Int32 getBattlePoint(RoleProxy& self) {
    Role* role = self.getBaseObj();
    return role != nullptr ? role->getBattlePoint(false) : 0;
}

// The lowest casket level over the positions from the weapon to the jewellery.
Engine::Int32 getMinCasketInfoLevel(RoleProxy& self) {
    // 1000 is the starting value and also the answer when there is no role or no casket at all.
    // Levels 5 and 3 with the other positions empty give 3, and a level above 1000 would still be
    // reported as 1000.
    Engine::Int32 lowest = 1000;
    Role* role = self.getBaseObj();
    if (role == nullptr) {
        return lowest;
    }
    for (Engine::Int32 position = Role::EP_Weapon; position <= Role::EP_Jewellery; ++position) {
        if (const Role::RoleCasketInfo* casket = role->getCasketInfoByPos(position)) {
            lowest = std::min(lowest, casket->mLevel);
        }
    }
    return lowest;
}

// Kept for the scripts that still call it; attributes are not changed from scripts.
void modifyMagicAttribute(RoleProxy&, Engine::Int32, Engine::Int32) {}

void saveToDB(RoleProxy& self) {
    if (Role* role = self.getBaseObj()) role->saveToDB();
}

}  // namespace

RoleProxy::~RoleProxy() {
    Role* role = getBaseObj();
    RoleSet* pool = RoleSet::getInstance();
    // The pool is tested as well as the role, so a twin destroyed when no RoleSet exists does
    // nothing.
    if (role != nullptr && pool != nullptr) {
        pool->removeRole(role->getIndex());
    }
}

Engine::Int32 RoleProxy::getIndex() const {
    Role* role = getBaseObj();
    // Unbound gives 0 here, whereas getID and getJob give -1.
    return role != nullptr ? role->getIndex() : 0;
}

boost::python::object RoleProxy::getUUID() const {
    Role* role = getBaseObj();
    return toPyText(role != nullptr ? role->getUUID() : "");
}

boost::python::object RoleProxy::getPlayerUUID() const {
    Role* role = getBaseObj();
    return toPyText(role != nullptr ? role->getPlayerUUID() : "");
}

BOOST_PYTHON_MODULE(MRole) {
    using namespace boost::python;
    // Being noncopyable, the twin gets no by-value conversion to Python, so no copy can run the
    // destructor and remove the role a second time. The free functions become methods because
    // their first parameter is the proxy.
    class_<RoleProxy, boost::noncopyable>("RoleProxy")
        .def("isValid", &RoleProxy::isValid)
        .def("getIndex", &RoleProxy::getIndex)
        .def("getUUID", &RoleProxy::getUUID)
        .def("getPlayerUUID", &RoleProxy::getPlayerUUID)
        .def("getID", &getID)
        .def("getName", &getName)
        .def("getJob", &getJob)
        .def("setJob", &setJob)
        .def("getEquipment", &getEquipment)
        .def("setEquipment", &setEquipment)
        .def("removeEquipment", &removeEquipment)
        .def("getBattlePoint", &getBattlePoint)
        .def("getMinCasketInfoLevel", &getMinCasketInfoLevel)
        .def("modifyMagicAttribute", &modifyMagicAttribute)
        .def("saveToDB", &saveToDB);
}
