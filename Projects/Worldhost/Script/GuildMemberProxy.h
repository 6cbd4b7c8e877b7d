#pragma once

#include <boost/python.hpp>

#include "Projects/Worldhost/Social/GuildMember.h"
#include "PyProxy.h"

// The server side of the script class "GuildMember" (module "guildmember"); class
// "GuildMemberProxy" of the built-in module MGuildMember. Its destructor frees nothing. Main thread
// only (or under the script lock).
class GuildMemberProxy : public Engine::PyProxy<GuildMember> {
public:
    GuildMemberProxy() = default;
    ~GuildMemberProxy() override = default;

    // The name; "" when unbound.
    boost::python::object getName() const;
    // The guild's name; "" when unbound.
    boost::python::object getGuildName() const;
};
