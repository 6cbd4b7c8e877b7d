/*
 * Shares a batch of jobs between the calling thread and helpers that sleep between batches. run
 * publishes the batch under the mutex and wakes the helpers, then every lane draws indices from
 * one atomic counter. The last helper to finish wakes run.
 */
#include "Engine/Net/FanOut.h"

namespace Engine {
namespace Net {

FanOut::FanOut(Int32 helpers) {
    for (Int32 lane = 1; lane <= helpers; ++lane)
        mThreads.emplace_back([this, lane] { helperLoop(lane); });
}

FanOut::~FanOut() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mStart.notify_all();
    for (std::thread& thread : mThreads) thread.join();
}

void FanOut::run(size_t count, const Job& job) {
    if (count == 0) return;
    if (mThreads.empty() || count == 1) {
        for (size_t index = 0; index < count; ++index) job(index, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJob = &job;
        mCount = count;
        mNext.store(0);
        // Counts every helper, even one that wakes too late to get a job, so a new batch cannot
        // change mJob or mCount while a helper still reads them.
        mBusy = helpers();
        ++mBatch;
    }
    mStart.notify_all();
    work(0);
    // The helpers may still run the last jobs they took.
    std::unique_lock<std::mutex> lock(mMutex);
    mDone.wait(lock, [this] { return mBusy == 0; });
    mJob = nullptr;
}

void FanOut::helperLoop(Int32 lane) {
    UInt64 seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mStart.wait(lock, [&] { return mStop || mBatch != seen; });
            if (mStop) return;
            seen = mBatch;
        }
        work(lane);
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            last = --mBusy == 0;
        }
        if (last) mDone.notify_one();
    }
}

void FanOut::work(Int32 lane) {
    // Each lane stops at its first index past the end: 3 jobs with 2 helpers leave mNext at 6.
    for (size_t index = mNext.fetch_add(1); index < mCount; index = mNext.fetch_add(1))
        (*mJob)(index, lane);
}

}  // namespace Net
}  // namespace Engine
