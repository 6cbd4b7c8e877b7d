#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "PyProxy.h"

// The server side of the script class "Guild" (module "guild"); class "GuildProxy" of the
// built-in module MGuild. Its destructor frees nothing. Main thread only (or under the
// script lock).
class GuildProxy : public Engine::PyProxy<Guild> {
public:
    GuildProxy() = default;
    ~GuildProxy() override = default;

    // The guild's pool slot; -1 when unbound.
    Engine::Int32 getIndex() const;
    // The name; "" when unbound.
    boost::python::object getName() const;
};
