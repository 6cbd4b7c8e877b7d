#include "Projects/Worldhost/Items/GiftSet.h"

GiftSet* GiftSet::mInstance = nullptr;

GiftSet::GiftSet() { mInstance = this; }

GiftSet::~GiftSet() {
    if (mInstance == this) mInstance = nullptr;
}

GiftSet* GiftSet::getInstance() { return mInstance; }
