#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"
#include "Projects/Worldhost/Scenes/Map.h"
#include "PyProxy.h"

// The server side of the script class "Map" (module "map"); class "MapProxy" of the
// built-in module MMap. It only forwards to the bound map; unbound, every query answers its
// neutral value and every change does nothing. Player arguments are player twins: None, any
// other value or an unbound twin counts as no player. Main thread only (or under the script
// lock).
class MapProxy : public Engine::PyProxy<Map> {
public:
    MapProxy() = default;
    ~MapProxy() override = default;

    // -1 when unbound.
    Engine::Int32 getID() const;
    boost::python::object getName() const;
    void setName(const boost::python::object& name);
    Engine::Int32 getLevelLimitation() const;
    bool isNormalMap() const;
    // Sizes and the entry point in position units, stored unchanged.
    Engine::Int32 getWidth() const;
    void setWidth(Engine::Int32 width);
    Engine::Int32 getHeight() const;
    void setHeight(Engine::Int32 height);
    Engine::Int32 getStartX() const;
    void setStartX(Engine::Int32 x);
    Engine::Int32 getStartY() const;
    void setStartY(Engine::Int32 y);
    Engine::Int32 getMaxPlayersPerLine() const;
    void setMaxPlayersPerLine(Engine::Int32 count);
    bool isPlayerInMap(const boost::python::object& player) const;
    // -1 when the player is not in the map.
    Engine::Int32 getPlayerLine(const boost::python::object& player) const;
    // The twins of the line's players that the player pool still holds.
    boost::python::list getLinePlayers(Engine::Int32 line) const;
    bool isTalkNpcInMap(Engine::Int32 npcID) const;
    void addTalkNpc(Engine::Int32 npcID);
    // NPC id -> its name in the talk-NPC table ("" for an unknown one).
    boost::python::dict getAllTalkNpc() const;

private:
    // The pool index of a bound player twin; -1 for anything else.
    static Engine::Int32 playerIndexOf(const boost::python::object& player);
};
