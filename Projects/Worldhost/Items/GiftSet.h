#pragma once

#include "Engine/Types.h"

// Gifts. Main thread only.
class GiftSet {
public:
    GiftSet();
    ~GiftSet();
    GiftSet(const GiftSet&) = delete;
    GiftSet& operator=(const GiftSet&) = delete;

    // The component while it exists, else null.
    static GiftSet* getInstance();

private:
    static GiftSet* mInstance;
};
