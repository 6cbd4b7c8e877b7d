#pragma once

#include <boost/python.hpp>

#include "Projects/Worldhost/Guild.h"
#include "PyProxy.h"

// The server side of the script class "Guild" (module "guild"); class "GuildProxy" of the
// built-in module MGuild. Its destructor frees nothing. Main thread only (or under the
// script lock).
class GuildProxy : public Engine::PyProxy<Guild> {
public:
    GuildProxy() = default;
    ~GuildProxy() override = default;

    // The name; "" when unbound.
    boost::python::object getName() const;
};
