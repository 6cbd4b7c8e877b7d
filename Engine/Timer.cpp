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

}  // namespace Engine
