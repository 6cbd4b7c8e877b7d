#pragma once

#include "Projects/Worldhost/PoolObject.h"

class PetProxy;

// One pet in the pet pool, owned by a player or loose (held by the scripts alone). Its twin
// is an object of class "Pet" of script module "pet"; its id is the template id
// (job * 1000 + level). Main thread only (or under the script lock).
class Pet : public PoolObject<Pet, PetProxy> {
public:
    static constexpr char kScriptModule[] = "pet";
    static constexpr char kScriptClass[] = "Pet";
};
