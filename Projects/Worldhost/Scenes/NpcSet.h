#pragma once

#include "Engine/Types.h"

// Talk NPCs. Main thread only.
class NpcSet {
public:
    NpcSet();
    ~NpcSet();
    NpcSet(const NpcSet&) = delete;
    NpcSet& operator=(const NpcSet&) = delete;

    // The component while it exists, else null.
    static NpcSet* getInstance();

    void clearAllTalkNpc();

private:
    static NpcSet* mInstance;
};
