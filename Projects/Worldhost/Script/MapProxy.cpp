/*
 * Lets Python scripts read and change a map of the world through a proxy that is bound to it. The
 * map methods fetch the map anew with getBaseObj, test it and then forward the call, so no pointer
 * is kept from one call to the next. Players come in as script objects, which playerIndexOf turns
 * into pool indices. Players and NPC names go out by lookup in PlayerSet and NpcSet, since the map
 * itself answers only indices and ids. The module table at the end ties the methods to the names
 * that scripts call.
 */
#include "Projects/Worldhost/Script/MapProxy.h"

#include <string>
#include <vector>

#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Scenes/NpcSet.h"
#include "Projects/Worldhost/Script/PlayerProxy.h"
#include "Projects/Worldhost/Script/PyText.h"

// PlayerProxy::getIndex also answers -1 without a player, so callers have a single value to test
// for each kind of failure.
Engine::Int32 MapProxy::playerIndexOf(const boost::python::object& player) {
    PlayerProxy* proxy = Engine::boundProxy<PlayerProxy>(player);
    return proxy != nullptr ? proxy->getIndex() : -1;
}

Engine::Int32 MapProxy::getID() const {
    Map* map = getBaseObj();
    return map != nullptr ? map->getID() : -1;
}

boost::python::object MapProxy::getName() const {
    Map* map = getBaseObj();
    return toPyText(map != nullptr ? map->getName() : "");
}

// The argument is converted only when a map is bound, and a value that fromPyText refuses leaves
// the old name in place. The local string owns the characters for the length of the call.
void MapProxy::setName(const boost::python::object& name) {
    Map* map = getBaseObj();
    std::string text;
    if (map != nullptr && fromPyText(name, text)) map->setName(text.c_str());
}

Engine::Int32 MapProxy::getLevelLimitation() const {
    Map* map = getBaseObj();
    return map != nullptr ? map->getLevelLimitation() : 0;
}

bool MapProxy::isNormalMap() const {
    Map* map = getBaseObj();
    return map != nullptr && map->isNormalMap();
}

Engine::Int32 MapProxy::getWidth() const {
    Map* map = getBaseObj();
    return map != nullptr ? map->getWidth() : 0;
}

void MapProxy::setWidth(Engine::Int32 width) {
    if (Map* map = getBaseObj()) map->setWidth(width);
}

Engine::Int32 MapProxy::getHeight() const {
    Map* map = getBaseObj();
    return map != nullptr ? map->getHeight() : 0;
}

void MapProxy::setHeight(Engine::Int32 height) {
    if (Map* map = getBaseObj()) map->setHeight(height);
}

Engine::Int32 MapProxy::getStartX() const {
    Map* map = getBaseObj();
    return map != nullptr ? map->getStartX() : 0;
}

void MapProxy::setStartX(Engine::Int32 x) {
    if (Map* map = getBaseObj()) map->setStartX(x);
}

Engine::Int32 MapProxy::getStartY() const {
    Map* map = getBaseObj();
    return map != nullptr ? map->getStartY() : 0;
}

void MapProxy::setStartY(Engine::Int32 y) {
    if (Map* map = getBaseObj()) map->setStartY(y);
}

Engine::Int32 MapProxy::getMaxPlayersPerLine() const {
    Map* map = getBaseObj();
    return map != nullptr ? map->getMaxPlayersPerLine() : 0;
}

void MapProxy::setMaxPlayersPerLine(Engine::Int32 count) {
    if (Map* map = getBaseObj()) map->setMaxPlayersPerLine(count);
}

// The -1 of playerIndexOf is ruled out before the map is asked, so it is never looked up as if it
// were a real index.
bool MapProxy::isPlayerInMap(const boost::python::object& player) const {
    Map* map = getBaseObj();
    const Engine::Int32 index = playerIndexOf(player);
    return map != nullptr && index != -1 && map->isPlayerInMap(index);
}

// The answer -1 has several causes: no bound map, an argument that is no player, or a player
// outside the map.
Engine::Int32 MapProxy::getPlayerLine(const boost::python::object& player) const {
    Map* map = getBaseObj();
    const Engine::Int32 index = playerIndexOf(player);
    return map != nullptr && index != -1 ? map->getPlayerLine(index) : -1;
}

// Works in two steps: the map fills indices for the line, then the player pool turns them into
// twins. Without a map or a pool the list is empty and not None, so scripts can loop over the
// result without a test.
boost::python::list MapProxy::getLinePlayers(Engine::Int32 line) const {
    boost::python::list twins;
    Map* map = getBaseObj();
    PlayerSet* players = PlayerSet::getInstance();
    if (map == nullptr || players == nullptr) return twins;
    std::vector<Engine::Int32> indices;
    map->getLinePlayers(line, indices);
    // With indices 4, 9 and 12 and no player 9 in the pool, the script gets two twins, those of 4
    // and 12, in that order.
    for (Engine::Int32 index : indices) {
        if (Player* player = players->getPlayer(index)) twins.append(player->getPyObject());
    }
    return twins;
}

bool MapProxy::isTalkNpcInMap(Engine::Int32 npcID) const {
    Map* map = getBaseObj();
    return map != nullptr && map->isTalkNpcInMap(npcID);
}

void MapProxy::addTalkNpc(Engine::Int32 npcID) {
    if (Map* map = getBaseObj()) map->addTalkNpc(npcID);
}

// Only the keys of the map's table are used. An empty dict does not prove that the map has no talk
// NPCs, as it is also the answer when there is no NpcSet.
boost::python::dict MapProxy::getAllTalkNpc() const {
    boost::python::dict npcs;
    Map* map = getBaseObj();
    NpcSet* names = NpcSet::getInstance();
    if (map == nullptr || names == nullptr) return npcs;
    for (const auto& entry : map->getAllTalkNpc())
        npcs[entry.first] = toPyText(names->getNpcName(entry.first));
    return npcs;
}

BOOST_PYTHON_MODULE(MMap) {
    using namespace boost::python;
    // Without noncopyable, Boost.Python would try to register a conversion that copies the proxy.
    // No init is given, so scripts can create the class without arguments.
    class_<MapProxy, boost::noncopyable>("MapProxy")
        .def("isValid", &MapProxy::isValid)
        .def("getID", &MapProxy::getID)
        .def("getName", &MapProxy::getName)
        .def("setName", &MapProxy::setName)
        .def("getLevelLimitation", &MapProxy::getLevelLimitation)
        .def("isNormalMap", &MapProxy::isNormalMap)
        .def("getWidth", &MapProxy::getWidth)
        .def("getHeight", &MapProxy::getHeight)
        .def("setWidth", &MapProxy::setWidth)
        .def("setHeight", &MapProxy::setHeight)
        .def("getStartX", &MapProxy::getStartX)
        .def("getStartY", &MapProxy::getStartY)
        .def("setStartX", &MapProxy::setStartX)
        .def("setStartY", &MapProxy::setStartY)
        .def("getMaxPlayersPerLine", &MapProxy::getMaxPlayersPerLine)
        .def("setMaxPlayersPerLine", &MapProxy::setMaxPlayersPerLine)
        .def("isPlayerInMap", &MapProxy::isPlayerInMap)
        .def("getPlayerLine", &MapProxy::getPlayerLine)
        .def("getLinePlayers", &MapProxy::getLinePlayers)
        .def("isTalkNpcInMap", &MapProxy::isTalkNpcInMap)
        .def("addTalkNpc", &MapProxy::addTalkNpc)
        .def("getAllTalkNpc", &MapProxy::getAllTalkNpc);
}
