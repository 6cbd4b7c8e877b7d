#include "Projects/Worldhost/Items/Shop.h"

#include "Engine/ConsoleLogger.h"
#include "Projects/Worldhost/Script/ShopProxy.h"

Shop::Shop(Engine::Int32 id) : mID(id) {
    if (Py_IsInitialized() && !tryCreatePyObject("shop", "Shop")) {
        Engine::ConsoleLogger("Shop").error("Creating the script object of shop %d failed.", id);
    }
}

Shop::~Shop() { destroyPyObject(); }
