#pragma once

#include <boost/python.hpp>
#include <string>

#include "Engine/Types.h"

// The functions of the built-in module MMain, through which the scripts reach the world.
// Functions never raise: a missing world object gives a neutral answer. Static members
// only. Main thread only (or under the script lock).
class PyMainModule {
public:
    PyMainModule() = delete;

    // A loose role of that template id: the role lives in the role pool but only the
    // scripts hold its twin (None when the pool refuses).
    static boost::python::object createRole(Engine::Int32 roleID);

    // A loose item of that type and id with count num: only the scripts hold its twin. None,
    // creating nothing, when num <= 0 or the pool refuses.
    // The MagicAttribute id of an attribute name (-1 when none).
    static Engine::Int32 convertMagicAttributePy(const std::string& name);

    static boost::python::object createItem(Engine::Int32 type, Engine::Int32 id,
                                            Engine::Int32 num);
};
