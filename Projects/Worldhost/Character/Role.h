#pragma once

#include "Projects/Worldhost/PoolObject.h"

class RoleProxy;

// A hero in the role pool, owned by a player or loose (held by the scripts alone). Its twin
// is an object of class "Role" of script module "role". Main thread only (or under the
// script lock).
class Role : public PoolObject<Role, RoleProxy> {
public:
    static constexpr char kScriptModule[] = "role";
    static constexpr char kScriptClass[] = "Role";
};
