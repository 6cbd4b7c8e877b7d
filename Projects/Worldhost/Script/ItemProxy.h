#pragma once

#include <boost/python.hpp>

#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"
#include "PyProxy.h"

// The server side of the item classes of script module "item" ("Item" + the type's name);
// class "ItemProxy" of the built-in module MItem. Unbound, every query answers its neutral
// value. Main thread only (or under the script lock).
class ItemProxy : public Engine::PyProxy<Item> {
public:
    ItemProxy() = default;
    // Still bound when the scripts drop the twin means the item is loose (in no bag): it
    // leaves the item pool with its twin.
    ~ItemProxy() override;

    Engine::Int32 getIndex() const;
    boost::python::object getUUID() const;
    Engine::Int32 getNum() const;
    boost::python::object getPlayerUUID() const;
    // Item::setNum and Item::changeNum (bag items only; a count of 0 or less destroys the
    // item, which unbinds this proxy).
    void setNum(Engine::Int32 num);
    void changeNum(Engine::Int32 delta);
};
