#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Engine/Net/FanOut.h"

namespace {

using Engine::Net::FanOut;

// Every index is run once, on a lane the fan-out has, and run returns only after the last
// job did: jobs that take a while on the helpers are all finished when it returns.
TEST(FanOutTest, EveryJobRunsOnceAndIsDoneWhenRunReturns) {
    struct Case {
        Engine::Int32 helpers;
        size_t count;
    };
    const Case cases[] = {{3, 200}, {3, 2}, {1, 50}, {0, 20}, {3, 1}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.helpers << " helpers, " << c.count << " jobs");
        FanOut fanOut(c.helpers);
        EXPECT_EQ(fanOut.helpers(), c.helpers);
        for (int batch = 0; batch < 3; ++batch) {
            std::vector<std::atomic<int>> runs(c.count);
            std::atomic<int> badLanes{0};
            fanOut.run(c.count, [&](size_t index, Engine::Int32 lane) {
                if (lane < 0 || lane > c.helpers) ++badLanes;
                if (index % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++runs[index];
            });
            for (size_t i = 0; i < c.count; ++i) ASSERT_EQ(runs[i].load(), 1) << i;
            EXPECT_EQ(badLanes.load(), 0);
        }
    }
}

// With helpers, a batch whose jobs wait for each other can only finish when they run side by
// side: here four jobs each wait (bounded) until all four have started.
TEST(FanOutTest, HelpersRunJobsSideBySide) {
    FanOut fanOut(3);
    std::atomic<int> started{0};
    std::atomic<int> metAll{0};
    fanOut.run(4, [&](size_t, Engine::Int32) {
        ++started;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (started.load() < 4 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (started.load() == 4) ++metAll;
    });
    EXPECT_EQ(metAll.load(), 4);
}

}  // namespace
