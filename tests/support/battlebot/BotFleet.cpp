#include "BotFleet.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "BattleBot.h"

namespace {
constexpr int kEventsPerWait = 256;
// Longest single wait, so that actions falling due are never late by more than this.
constexpr int kMaxWaitMs = 2;
}  // namespace

BotFleet::BotFleet() : mEpoll(epoll_create1(EPOLL_CLOEXEC)) {}

BotFleet::~BotFleet() {
    if (mEpoll >= 0) close(mEpoll);
}

Engine::UInt64 BotFleet::nowMs() {
    return static_cast<Engine::UInt64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
}

bool BotFleet::add(BattleBot& bot) {
    if (mEpoll < 0 || bot.fd() < 0) return false;
    epoll_event interest{};
    interest.events = EPOLLIN;
    interest.data.ptr = &bot;
    if (epoll_ctl(mEpoll, EPOLL_CTL_ADD, bot.fd(), &interest) != 0) return false;
    mBots.push_back(&bot);
    return true;
}

void BotFleet::readArrivals(int waitMs) {
    epoll_event ready[kEventsPerWait];
    int n = epoll_wait(mEpoll, ready, kEventsPerWait, std::max(0, waitMs));
    // Drain every ready socket, then look once more without waiting: a busy fleet may have
    // more ready sockets than one call returns.
    while (n > 0) {
        for (int i = 0; i < n; ++i) static_cast<BattleBot*>(ready[i].data.ptr)->poll();
        if (n < kEventsPerWait) break;
        n = epoll_wait(mEpoll, ready, kEventsPerWait, 0);
    }
}

void BotFleet::step(Engine::UInt64 nowMs, int waitMs) {
    readArrivals(waitMs);
    for (BattleBot* bot : mBots) {
        if (bot->playing()) bot->act(nowMs);
    }
}

bool BotFleet::pollUntil(const std::function<bool()>& done, int timeoutMs) {
    const Engine::UInt64 end = nowMs() + static_cast<Engine::UInt64>(std::max(0, timeoutMs));
    while (!done()) {
        const Engine::UInt64 now = nowMs();
        if (now >= end) return done();
        readArrivals(static_cast<int>(std::min<Engine::UInt64>(end - now, 20)));
    }
    return true;
}

void BotFleet::play(const std::atomic<bool>& stop, int maxDurationMs) {
    const Engine::UInt64 end = nowMs() + static_cast<Engine::UInt64>(std::max(0, maxDurationMs));
    // One walk over the bots a pass both acts for those due and finds the next action, so a
    // fleet of thousands walks them once between two reads, not twice.
    Engine::UInt64 next = 0;
    for (Engine::UInt64 now = nowMs(); !stop.load() && now < end; now = nowMs()) {
        const int wait = next > now ? static_cast<int>(std::min<Engine::UInt64>(
                                          next - now, static_cast<Engine::UInt64>(kMaxWaitMs)))
                                    : 0;
        readArrivals(wait);
        now = nowMs();
        next = end;
        for (BattleBot* bot : mBots) {
            if (!bot->playing()) continue;
            if (now >= bot->nextActionAt()) bot->act(now);
            next = std::min(next, bot->nextActionAt());
        }
    }
}
