#include "Engine/TimerImplLinux.h"

#include <sys/time.h>
#include <unistd.h>

namespace Engine {

UInt64 TimerImplLinux::now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<UInt64>(tv.tv_sec) * 1000 + static_cast<UInt64>(tv.tv_usec) / 1000;
}

void TimerImplLinux::sleep(UInt64 ms) {
    // The microsecond count is an unsigned 32-bit number, as the callers expect.
    usleep(static_cast<UInt32>(ms * 1000));
}

}  // namespace Engine
