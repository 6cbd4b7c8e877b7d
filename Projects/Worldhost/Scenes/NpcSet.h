#pragma once

#include <string>
#include <unordered_map>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The talk-NPC names. Nothing loads the table at start-up, so in a running world it is empty
// unless a caller loads it. Main thread only.
class NpcSet {
public:
    typedef std::unordered_map<Engine::Int32, std::string> NpcTable;

    NpcSet();
    ~NpcSet();
    NpcSet(const NpcSet&) = delete;
    NpcSet& operator=(const NpcSet&) = delete;

    // The component while it exists, else null.
    static NpcSet* getInstance();

    // Replaces the table with the file's (column 0 the NPC id, column 1 its name); each name
    // also becomes a name no character may take exactly. False, the table unchanged, when the
    // file cannot be read or an id repeats (names given to the name filter before stay).
    [[nodiscard]] bool loadTalkNpcTable(const char* filename);
    void clearAllTalkNpc();
    bool isValid(Engine::Int32 npcID) const { return mTalkNpc.count(npcID) != 0; }
    // "" for an unknown id.
    const char* getNpcName(Engine::Int32 npcID) const;

private:
    static NpcSet* mInstance;

    NpcTable mTalkNpc;
    Engine::ConsoleLogger mLogger;
};
