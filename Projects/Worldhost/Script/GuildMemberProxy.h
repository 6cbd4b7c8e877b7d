#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "PyProxy.h"

// The server side of the script class "GuildMember" (module "guildmember"); class
// "GuildMemberProxy" of the built-in module MGuildMember. Every method forwards to the bound
// member; unbound, a query answers its empty value (-1 for the post) and a change does
// nothing. Its destructor frees nothing. Main thread only (or under the script lock).
class GuildMemberProxy : public Engine::PyProxy<GuildMember> {
public:
    GuildMemberProxy() = default;
    ~GuildMemberProxy() override = default;

    boost::python::object getName() const;
    boost::python::object getGuildName() const;
    Engine::Int32 getPost() const;
    void setPost(Engine::Int32 value);
    Engine::Int32 getJoinTime() const;
    void setJoinTime(Engine::Int32 value);
    Engine::Int32 getLogoutTime() const;
    void setLogoutTime(Engine::Int32 value);
    Engine::Int32 getLevel() const;
    void setLevel(Engine::Int32 value);
    Engine::Int32 getVipLevel() const;
    void setVipLevel(Engine::Int32 value);
    Engine::Int32 getIcon() const;
    void setIcon(Engine::Int32 value);
    Engine::Int32 getMeritorious() const;
    void setMeritorious(Engine::Int32 value);
    void addMeritorious(Engine::Int32 value);
    // 1 when taken (or outside 1..3), else 0; 0 unbound.
    Engine::Int32 isGotReward(Engine::Int32 type) const;
    // Stores the whole reward-bit word.
    void setGotReward(Engine::Int32 bits);
    Engine::Int32 getGotRewardTime() const;
    void setGotRewardTime(Engine::Int32 value);
    void saveToDB();
};
