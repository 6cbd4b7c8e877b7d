#pragma once

// FrameRecord: the wall and CPU times of frames a benchmark keeps while a phase records.
// FixedFrame: a frame of fixed work beside the world's frames, as the machine's own
// reference. A thread wakes every 20 ms as the world's frame loop does and follows a fixed
// number of hops through one random cycle over a large array (each hop a read the caches did
// not keep, as the frame's reads of many players and connections are), timing each such frame
// in wall time and in its own CPU time. Its p99 beside its p50 is what the machine added to
// the same work at the time (cores shared with the bots and the other programs, and with the
// host's other guests): a slow world frame next to a slow fixed frame is the machine's, not
// the world's.

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace worldbench {

// Seconds a clock has counted so far (a CPU-time clock, or the monotonic one).
inline double clockSeconds(clockid_t clock) {
    timespec spent{};
    clock_gettime(clock, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

// Wall and CPU times (ms) of frames, kept between record() and take() by the thread that runs
// the frames while another thread reads them.
class FrameRecord {
public:
    virtual ~FrameRecord() = default;
    // Starts keeping the frames' times (the ones kept before are dropped).
    void record() {
        std::lock_guard<std::mutex> lock(mMutex);
        mTimes.clear();
        mCpuTimes.clear();
        clearMore();
        mRecording = true;
    }
    // Stops keeping; the wall times of the frames since record.
    std::vector<double> take() {
        mRecording = false;
        std::lock_guard<std::mutex> lock(mMutex);
        return mTimes;
    }
    // The CPU time of the frame's thread in each of those frames.
    std::vector<double> cpu() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCpuTimes;
    }

protected:
    // What a derived record keeps beside the times, dropped with them (mMutex held).
    virtual void clearMore() {}

    std::atomic<bool> mRecording{false};
    std::mutex mMutex;
    std::vector<double> mTimes;
    std::vector<double> mCpuTimes;
};

class FixedFrame : public FrameRecord {
public:
    static constexpr int kFrameMs = 20;

    // slots: the array's length (4 bytes a slot); hops: reads a frame follows.
    explicit FixedFrame(size_t slots = size_t{1} << 24, int hops = 400)
        : mNext(slots), mHops(hops) {
        // Sattolo's shuffle: one cycle through every slot, so a walk never settles in a
        // short loop the caches could keep.
        for (size_t i = 0; i < slots; ++i) mNext[i] = static_cast<uint32_t>(i);
        std::mt19937_64 random(20261215);
        for (size_t i = slots - 1; i > 0; --i) {
            std::uniform_int_distribution<size_t> pick(0, i - 1);
            std::swap(mNext[i], mNext[pick(random)]);
        }
        mThread = std::thread([this] { run(); });
    }
    ~FixedFrame() override {
        mStop = true;
        mThread.join();
    }
    FixedFrame(const FixedFrame&) = delete;
    FixedFrame& operator=(const FixedFrame&) = delete;

    int hops() const { return mHops; }

private:
    static double ms(clockid_t clock) { return clockSeconds(clock) * 1e3; }
    void run() {
        timespec due{};
        clock_gettime(CLOCK_MONOTONIC, &due);
        uint32_t at = 0;
        while (!mStop) {
            due.tv_nsec += kFrameMs * 1000000L;
            if (due.tv_nsec >= 1000000000L) {
                due.tv_nsec -= 1000000000L;
                ++due.tv_sec;
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {
            }
            const double wall = ms(CLOCK_MONOTONIC);
            const double cpu = ms(CLOCK_THREAD_CPUTIME_ID);
            for (int i = 0; i < mHops; ++i) at = mNext[at];
            const double wallSpent = ms(CLOCK_MONOTONIC) - wall;
            const double cpuSpent = ms(CLOCK_THREAD_CPUTIME_ID) - cpu;
            mEnd.store(at, std::memory_order_relaxed);
            if (!mRecording) continue;
            std::lock_guard<std::mutex> lock(mMutex);
            mTimes.push_back(wallSpent);
            mCpuTimes.push_back(cpuSpent);
        }
    }

    std::vector<uint32_t> mNext;
    const int mHops;
    std::atomic<bool> mStop{false};
    // Where the last walk ended, kept so the walk is not optimised away.
    std::atomic<uint32_t> mEnd{0};
    std::thread mThread;
};

}  // namespace worldbench
