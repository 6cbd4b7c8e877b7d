#pragma once

#include "Engine/Types.h"

// The shops. Main thread only.
class ShopSet {
public:
    ShopSet();
    ~ShopSet();
    ShopSet(const ShopSet&) = delete;
    ShopSet& operator=(const ShopSet&) = delete;

    // The component while it exists, else null.
    static ShopSet* getInstance();

    void clearAllShops();

private:
    static ShopSet* mInstance;
};
