#pragma once

#include "Engine/Types.h"
#include "PyProxy.h"

class ShopProxy;

// A shop of the world tables. The constructor makes its twin (class "Shop" of script module
// "shop"), the destructor releases it; it keeps no twin state. Main thread only (or under the
// script lock).
class Shop : public Engine::PyBase<Shop, ShopProxy> {
public:
    // A twin that cannot be made is logged; the shop then has none (None to scripts).
    explicit Shop(Engine::Int32 id);
    ~Shop() override;

    Engine::Int32 getID() const { return mID; }

private:
    // Set at construction
    const Engine::Int32 mID;
};
