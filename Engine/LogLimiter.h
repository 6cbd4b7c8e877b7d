#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "Engine/Types.h"

namespace Engine {

// Keeps one kind of log line from flooding the log: per key (a kind of line and who caused
// it, such as "C2SMoveTo:17"), the first `burst` lines of each period are written, the rest
// are only counted, and the count is reported once when the period is over. Not thread safe:
// each user keeps its own limiter on the thread that logs.
class LogLimiter {
public:
    // Keys remembered at most; past this, lines of new keys are counted under one key.
    static constexpr size_t kMaxKeys = 4096;
    static constexpr const char* kOverflowKey = "(others)";

    LogLimiter(Int32 burst, UInt64 periodMs);

    // Whether the line of key may be written now (nowMs: any steady millisecond clock).
    bool allow(const std::string& key, UInt64 nowMs);
    // Ends the periods that are over: report(key, lines held back) for each that held some
    // back; those keys are forgotten. Call it now and then (each frame or second).
    void flush(UInt64 nowMs, const std::function<void(const std::string&, UInt64)>& report);

    size_t keys() const { return mEntries.size(); }

private:
    struct Entry {
        UInt64 start = 0;
        Int32 written = 0;
        UInt64 held = 0;
    };

    const Int32 mBurst;
    const UInt64 mPeriodMs;
    std::unordered_map<std::string, Entry> mEntries;
};

}  // namespace Engine
