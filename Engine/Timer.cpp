/*
 * Forwards clock and sleep calls to the platform implementation, and separately turns epoch
 * seconds into local calendar time and text through a cache of one second per thread.
 */
#include "Engine/Timer.h"

#include "CreateImpl.h"
#include "Engine/TimerImplLinux.h"

namespace Engine {

Timer::Timer() : mImpl(createImpl<TimerImplLinux>()) {}

Timer::Timer(std::unique_ptr<TimerImpl> impl)
    : mImpl(impl ? std::move(impl) : createImpl<TimerImplLinux>()) {}

Timer::~Timer() = default;

UInt64 Timer::now() { return mImpl ? mImpl->now() : 0; }

UInt64 Timer::nowMicros() { return mImpl ? mImpl->nowMicros() : 0; }

void Timer::sleep(UInt64 ms) {
    if (mImpl) mImpl->sleep(ms);
}

void Timer::sleepUntil(UInt64 ms) {
    if (mImpl) mImpl->sleepUntil(ms);
}

namespace {

// The last second a thread asked for, with its calendar time and its text.
struct LocalSecond {
    std::time_t mSecond = -1;
    std::tm mLocal{};
    char mText[32] = {};
};

// Both public functions share this one record per thread, so a reference or text obtained earlier
// changes when the same thread asks for another second.
LocalSecond& localSecond(std::time_t second) {
    thread_local LocalSecond last;
    // -1 also marks a record not yet filled, so a request for second -1 is worked out every time.
    if (last.mSecond != second || second == -1) {
        last.mLocal = std::tm{};
        localtime_r(&second, &last.mLocal);
        std::strftime(last.mText, sizeof(last.mText), "%Y-%m-%d %H:%M:%S", &last.mLocal);
        last.mSecond = second;
    }
    return last;
}

}  // namespace

const std::tm& localTimeOf(std::time_t second) { return localSecond(second).mLocal; }

const char* localTimeText(std::time_t second) { return localSecond(second).mText; }

}  // namespace Engine
