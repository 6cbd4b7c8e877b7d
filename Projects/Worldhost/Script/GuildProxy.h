#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "PyProxy.h"

// The server side of the script class "Guild" (module "guild"); class "GuildProxy" of the
// built-in module MGuild. Every method forwards to the bound guild; unbound, a query answers
// its empty value and a change does nothing. Its destructor frees nothing. Main thread only
// (or under the script lock).
class GuildProxy : public Engine::PyProxy<Guild> {
public:
    GuildProxy() = default;
    ~GuildProxy() override = default;

    Engine::Int32 getIndex() const;  // -1 unbound
    boost::python::object getName() const;
    void setName(const boost::python::object& name);
    boost::python::object getMasterName() const;
    void setMasterName(const boost::python::object& name);
    Engine::Int32 getLevel() const;
    void setLevel(Engine::Int32 level);
    Engine::Int32 getRank() const;  // -1 unbound
    void setRank(Engine::Int32 rank);
    Engine::Int32 getExperience() const;
    void setExperience(Engine::Int32 value);
    void addExperience(Engine::Int32 value);
    boost::python::object getAnnouncement() const;
    void setAnnouncement(const boost::python::object& text);
    // The member's twin; None when no member has the name.
    boost::python::object getMember(const boost::python::object& name) const;
    // New dict name -> twin / list of twins in post order; None unbound.
    boost::python::object getAllMembers() const;
    boost::python::object getAllMembersByRank() const;
    Engine::Int32 getAllMembersNum() const;
    bool removeMember(const boost::python::object& name);
    Engine::Int32 getApplicationsNum() const;
    bool removeApplication(const boost::python::object& name);
    Engine::Int32 getAllEventsNum() const;
    // Hands the value to the scripts' build progress of this guild.
    void addBuildGuildProgress(Engine::Int32 value);
    void saveToDB();
    Engine::Int32 getBattle() const;
    void setBattle(Engine::Int32 value);
    void addBattle(Engine::Int32 value);
    Engine::Int32 getBattleAuc() const;
    void setBattleAuc(Engine::Int32 value);
    void addBattleAuc(Engine::Int32 value);
    void updatePost();
};
