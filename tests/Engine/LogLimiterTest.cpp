#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Engine/LogLimiter.h"

namespace {

using Engine::LogLimiter;
using Reports = std::vector<std::pair<std::string, Engine::UInt64>>;

Reports flushAt(LogLimiter& limiter, Engine::UInt64 now) {
    Reports reports;
    limiter.flush(now, [&](const std::string& key, Engine::UInt64 count) {
        reports.emplace_back(key, count);
    });
    return reports;
}

TEST(LogLimiterTest, FirstLinesPassTheRestAreSummarisedOncePerPeriod) {
    LogLimiter limiter(3, 60000);
    int written = 0;
    for (int i = 0; i < 100; ++i) written += limiter.allow("move:7", 1000 + i) ? 1 : 0;
    EXPECT_EQ(written, 3);
    // Another connection's lines of the same kind are counted on their own.
    EXPECT_TRUE(limiter.allow("move:8", 1200));
    // Nothing is summarised before the period is over.
    EXPECT_TRUE(flushAt(limiter, 60999).empty());
    EXPECT_EQ(flushAt(limiter, 61000), (Reports{{"move:7", 97}}));
    // The period over, the key starts afresh and its first lines pass again; the other key,
    // which began later, is still in its period.
    EXPECT_EQ(limiter.keys(), 1u);
    EXPECT_TRUE(limiter.allow("move:7", 61001));
    EXPECT_TRUE(flushAt(limiter, 200000).empty());
}

TEST(LogLimiterTest, KeysBeyondTheCapShareOneCount) {
    LogLimiter limiter(1, 1000);
    for (size_t i = 0; i < LogLimiter::kMaxKeys; ++i)
        EXPECT_TRUE(limiter.allow("k" + std::to_string(i), 0));
    EXPECT_TRUE(limiter.allow("new-1", 0));
    EXPECT_FALSE(limiter.allow("new-2", 0));
    EXPECT_EQ(limiter.keys(), LogLimiter::kMaxKeys + 1);
    const Reports reports = flushAt(limiter, 1000);
    EXPECT_EQ(reports, (Reports{{LogLimiter::kOverflowKey, 1}}));
}

}  // namespace
