/*
 * Lets Python scripts read and change a Dungeon through a proxy that holds no dungeon data of its
 * own. Each call fetches the bound object with getBaseObj() and tests it for null before use. Two
 * macros generate the plain integer accessors, while the name and the two enum setters are written
 * out because their arguments need converting. The module at the end makes the methods visible to
 * scripts, so a new accessor needs an entry there too.
 */
#include "Projects/Worldhost/Script/DungeonProxy.h"

#include <string>

#include "Projects/Worldhost/Script/PyText.h"

// The one name serves as both the proxy's method and the Dungeon method it calls, so the two must
// match. The cast lets getters of enum or other integer types share the macro.
#define DUNGEON_GETTER(name, fallback)                                                        \
    Engine::Int32 DungeonProxy::name() const {                                                \
        Dungeon* dungeon = getBaseObj();                                                      \
        return dungeon != nullptr ? static_cast<Engine::Int32>(dungeon->name()) : (fallback); \
    }
// Passes the Int32 on unchanged, so it suits only Dungeon setters that accept one without an
// explicit cast.
#define DUNGEON_SETTER(name)                                       \
    void DungeonProxy::name(Engine::Int32 value) {                 \
        if (Dungeon* dungeon = getBaseObj()) dungeon->name(value); \
    }

// Expands to DungeonProxy::getID(), which returns dungeon->getID() as an Int32, or 0 when unbound.
DUNGEON_GETTER(getID, 0)
DUNGEON_GETTER(getBattleID, 0)
DUNGEON_SETTER(setBattleID)
DUNGEON_GETTER(getLevelLimitation, 0)
DUNGEON_SETTER(setLevelLimitation)
DUNGEON_GETTER(getPreTask, -1)
DUNGEON_SETTER(setPreTask)
DUNGEON_GETTER(getVitalityNeeded, 0)
DUNGEON_SETTER(setVitalityNeeded)
DUNGEON_GETTER(getRewardMoney, 0)
DUNGEON_GETTER(getRewardExperience, 0)
DUNGEON_SETTER(setRewardMoney)
DUNGEON_SETTER(setRewardExperience)
DUNGEON_GETTER(getRewardID, -1)
DUNGEON_SETTER(setRewardID)
DUNGEON_GETTER(getDungeonType, -1)
DUNGEON_GETTER(getDungeonDegree, -1)
DUNGEON_GETTER(getCount, -1)
DUNGEON_SETTER(setCount)
DUNGEON_GETTER(getMinTime, -1)
DUNGEON_SETTER(setMinTime)

#undef DUNGEON_GETTER
#undef DUNGEON_SETTER

boost::python::object DungeonProxy::getName() const {
    Dungeon* dungeon = getBaseObj();
    return toPyText(dungeon != nullptr ? dungeon->getName() : "");
}

void DungeonProxy::setName(const boost::python::object& name) {
    Dungeon* dungeon = getBaseObj();
    std::string text;
    // The null test comes first, so an unbound proxy does not even convert the argument. The
    // dungeon is handed a pointer into the local text, valid until this method returns.
    if (dungeon != nullptr && fromPyText(name, text)) dungeon->setName(text.c_str());
}

// Not generated by DUNGEON_SETTER, because C++ does not convert an integer to an enum implicitly;
// the same holds for setDungeonDegree.
void DungeonProxy::setDungeonType(Engine::Int32 value) {
    if (Dungeon* dungeon = getBaseObj())
        dungeon->setDungeonType(static_cast<Dungeon::DungeonType>(value));
}

void DungeonProxy::setDungeonDegree(Engine::Int32 value) {
    if (Dungeon* dungeon = getBaseObj())
        dungeon->setDungeonDegree(static_cast<Dungeon::DungeonDegree>(value));
}

BOOST_PYTHON_MODULE(MDungeon) {
    using namespace boost::python;
    // With no init given, Boost.Python exposes the default constructor, so a script can create an
    // unbound proxy. noncopyable keeps it from registering a conversion that would copy proxies.
    class_<DungeonProxy, boost::noncopyable>("DungeonProxy")
        .def("isValid", &DungeonProxy::isValid)
        .def("getID", &DungeonProxy::getID)
        .def("getName", &DungeonProxy::getName)
        .def("setName", &DungeonProxy::setName)
        .def("getBattleID", &DungeonProxy::getBattleID)
        .def("setBattleID", &DungeonProxy::setBattleID)
        .def("getLevelLimitation", &DungeonProxy::getLevelLimitation)
        .def("setLevelLimitation", &DungeonProxy::setLevelLimitation)
        .def("getPreTask", &DungeonProxy::getPreTask)
        .def("setPreTask", &DungeonProxy::setPreTask)
        .def("getVitalityNeeded", &DungeonProxy::getVitalityNeeded)
        .def("setVitalityNeeded", &DungeonProxy::setVitalityNeeded)
        .def("getRewardMoney", &DungeonProxy::getRewardMoney)
        .def("getRewardExperience", &DungeonProxy::getRewardExperience)
        .def("setRewardMoney", &DungeonProxy::setRewardMoney)
        .def("setRewardExperience", &DungeonProxy::setRewardExperience)
        .def("getRewardID", &DungeonProxy::getRewardID)
        .def("setRewardID", &DungeonProxy::setRewardID)
        .def("getDungeonType", &DungeonProxy::getDungeonType)
        .def("setDungeonType", &DungeonProxy::setDungeonType)
        .def("getDungeonDegree", &DungeonProxy::getDungeonDegree)
        .def("setDungeonDegree", &DungeonProxy::setDungeonDegree)
        .def("getCount", &DungeonProxy::getCount)
        .def("setCount", &DungeonProxy::setCount)
        .def("getMinTime", &DungeonProxy::getMinTime)
        .def("setMinTime", &DungeonProxy::setMinTime);
}
