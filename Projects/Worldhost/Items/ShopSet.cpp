#include "Projects/Worldhost/Items/ShopSet.h"

ShopSet* ShopSet::mInstance = nullptr;

ShopSet::ShopSet() { mInstance = this; }

ShopSet::~ShopSet() {
    if (mInstance == this) mInstance = nullptr;
}

ShopSet* ShopSet::getInstance() { return mInstance; }

void ShopSet::clearAllShops() {}
