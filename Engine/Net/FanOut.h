#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Engine/Types.h"

namespace Engine {
namespace Net {

// Helper threads that share a batch of independent jobs with the thread that hands it over.
// run(count, job) calls job(index, lane) once for every index below count, on the calling
// thread (lane 0) and on the helpers (lanes 1 to helpers()), each index taken by the first
// lane free, and returns once every call has returned: nothing the caller does after run
// meets a helper still at work. Idle helpers sleep until the next batch.
// One owner thread calls run; the helpers only run its jobs. The standard mutex guards the
// batch's hand-over and end only and is never held while a job runs or with another lock.
class FanOut {
public:
    using Job = std::function<void(size_t index, Int32 lane)>;

    explicit FanOut(Int32 helpers);
    ~FanOut();
    FanOut(const FanOut&) = delete;
    FanOut& operator=(const FanOut&) = delete;

    Int32 helpers() const { return static_cast<Int32>(mThreads.size()); }
    void run(size_t count, const Job& job);

private:
    void helperLoop(Int32 lane);
    // Runs jobs of the batch under way until none is left.
    void work(Int32 lane);

    std::vector<std::thread> mThreads;
    // Guarded by mMutex
    std::mutex mMutex;
    std::condition_variable mStart;
    std::condition_variable mDone;
    UInt64 mBatch = 0;
    Int32 mBusy = 0;
    bool mStop = false;
    // The batch under way: set before it is handed over, read by the lanes
    const Job* mJob = nullptr;
    size_t mCount = 0;
    std::atomic<size_t> mNext{0};
};

}  // namespace Net
}  // namespace Engine
