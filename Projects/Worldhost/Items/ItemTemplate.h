#pragma once

#include "Engine/Types.h"

// One item template of the item settings. Main thread only.
class ItemTemplate {
public:
    ItemTemplate() = default;

    // Stack size of the item.
    Engine::UInt16 getMaxNum() const { return mMaxNum; }
    void setMaxNum(Engine::UInt16 maxNum) { mMaxNum = maxNum; }

private:
    Engine::UInt16 mMaxNum = 1;
};
