#pragma once

#include <cstddef>
#include <unordered_set>

class BattleEventHandler;

// The process-wide combat event bus: every registered listener hears the events of every
// battle. No listener registers yet. Main thread only.
class BattleEventSystem {
public:
    BattleEventSystem();
    ~BattleEventSystem();
    BattleEventSystem(const BattleEventSystem&) = delete;
    BattleEventSystem& operator=(const BattleEventSystem&) = delete;

    static BattleEventSystem* getInstance() { return mInstance; }

    void registerHandler(BattleEventHandler* handler) { mHandlers.insert(handler); }
    void unregisterHandler(BattleEventHandler* handler) { mHandlers.erase(handler); }
    size_t handlerCount() const { return mHandlers.size(); }

private:
    static BattleEventSystem* mInstance;

    std::unordered_set<BattleEventHandler*> mHandlers;  // not owned
};
