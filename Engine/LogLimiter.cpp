/*
 * Limits repeated log lines per key: allow passes the first mBurst lines of a period and counts
 * the rest, and flush reports those counts and removes entries whose period is over.
 */
#include "Engine/LogLimiter.h"

namespace Engine {

LogLimiter::LogLimiter(Int32 burst, UInt64 periodMs)
    : mBurst(burst < 1 ? 1 : burst), mPeriodMs(periodMs) {}

bool LogLimiter::allow(const std::string& key, UInt64 nowMs) {
    auto it = mEntries.find(key);
    if (it == mEntries.end()) {
        const bool full = mEntries.size() >= kMaxKeys;
        // Once the table is full, new keys share one overflow entry, which may already exist with
        // its own counts.
        it = mEntries.emplace(full ? std::string(kOverflowKey) : key, Entry{}).first;
        if (it->second.written == 0 && it->second.held == 0) it->second.start = nowMs;
    } else if (nowMs - it->second.start >= mPeriodMs && it->second.held == 0) {
        // A quiet key starts a new period with its next line.
        it->second = Entry{nowMs, 0, 0};
    }
    Entry& entry = it->second;
    if (entry.written < mBurst) {
        ++entry.written;
        return true;
    }
    // Held lines keep the entry from restarting in allow, so their count survives until flush.
    ++entry.held;
    return false;
}

void LogLimiter::flush(UInt64 nowMs,
                       const std::function<void(const std::string&, UInt64)>& report) {
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        if (nowMs - it->second.start < mPeriodMs) {
            ++it;
            continue;
        }
        if (it->second.held > 0) report(it->first, it->second.held);
        it = mEntries.erase(it);
    }
}

}  // namespace Engine
