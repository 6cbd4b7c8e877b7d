#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"
#include "Projects/Worldhost/Scenes/Dungeon.h"
#include "PyProxy.h"

// The server side of the script class "Dungeon" (module "dungeon"); class "DungeonProxy" of the
// built-in module MDungeon. Each call forwards to the bound dungeon; unbound, setters do nothing
// and getters give their fallback. Its destructor frees nothing. Main thread only (or under the
// script lock).
class DungeonProxy : public Engine::PyProxy<Dungeon> {
public:
    DungeonProxy() = default;
    ~DungeonProxy() override = default;

    // Unbound fallbacks: 0 for id, battle, level, vitality and rewards in money and experience;
    // "" for the name; -1 for the others.
    Engine::Int32 getID() const;
    boost::python::object getName() const;
    // A value that is not a text is ignored.
    void setName(const boost::python::object& name);
    Engine::Int32 getBattleID() const;
    void setBattleID(Engine::Int32 value);
    Engine::Int32 getLevelLimitation() const;
    void setLevelLimitation(Engine::Int32 value);
    Engine::Int32 getPreTask() const;
    void setPreTask(Engine::Int32 value);
    Engine::Int32 getVitalityNeeded() const;
    void setVitalityNeeded(Engine::Int32 value);
    Engine::Int32 getRewardMoney() const;
    Engine::Int32 getRewardExperience() const;
    void setRewardMoney(Engine::Int32 value);
    void setRewardExperience(Engine::Int32 value);
    Engine::Int32 getRewardID() const;
    void setRewardID(Engine::Int32 value);
    Engine::Int32 getDungeonType() const;
    void setDungeonType(Engine::Int32 value);
    Engine::Int32 getDungeonDegree() const;
    void setDungeonDegree(Engine::Int32 value);
    Engine::Int32 getCount() const;
    void setCount(Engine::Int32 value);
    Engine::Int32 getMinTime() const;
    void setMinTime(Engine::Int32 value);
};
