#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Shop.h"
#include "PyProxy.h"

// The server side of the script class "Shop" (module "shop"); class "ShopProxy" of the
// built-in module MShop. Its destructor frees nothing. Main thread only (or under the
// script lock).
class ShopProxy : public Engine::PyProxy<Shop> {
public:
    ShopProxy() = default;
    ~ShopProxy() override = default;

    // The shop id; -1 when unbound.
    Engine::Int32 getID() const;
};
