#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "Engine/Types.h"

class BattleBot;

// Drives many bots from one thread: one wait on all their sockets at once, then the play
// actions that fell due. The bots stay owned by the caller and must outlive the fleet's use.
//
// Threads: one owner thread at a time, which is then the bots' owner thread too.
class BotFleet {
public:
    BotFleet();
    ~BotFleet();
    BotFleet(const BotFleet&) = delete;
    BotFleet& operator=(const BotFleet&) = delete;

    // Adds a connected bot; false when its link is closed or cannot be watched.
    bool add(BattleBot& bot);
    size_t size() const { return mBots.size(); }

    // One pass: waits up to waitMs for arrivals, reads every bot that has some, then lets every
    // playing bot act at nowMs.
    void step(Engine::UInt64 nowMs, int waitMs);
    // Reads (without acting) until done() holds or timeoutMs passed; the last value of done().
    bool pollUntil(const std::function<bool()>& done, int timeoutMs);
    // Plays until stop is set or maxDurationMs passed.
    void play(const std::atomic<bool>& stop, int maxDurationMs);

    // Milliseconds of the steady clock that the fleet hands to the bots.
    static Engine::UInt64 nowMs();

private:
    void readArrivals(int waitMs);

    int mEpoll = -1;
    std::vector<BattleBot*> mBots;
};
