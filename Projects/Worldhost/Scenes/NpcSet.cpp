#include "Projects/Worldhost/Scenes/NpcSet.h"

NpcSet* NpcSet::mInstance = nullptr;

NpcSet::NpcSet() { mInstance = this; }

NpcSet::~NpcSet() {
    if (mInstance == this) mInstance = nullptr;
}

NpcSet* NpcSet::getInstance() { return mInstance; }

void NpcSet::clearAllTalkNpc() {}
