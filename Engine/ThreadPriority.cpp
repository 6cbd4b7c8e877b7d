#include "Engine/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace Engine {

namespace {

// A nice value names the process as a whole when given the process id; a thread's own id
// names that thread alone.
id_t callingThread() { return static_cast<id_t>(gettid()); }

}  // namespace

int callingThreadNice() {
    errno = 0;
    return getpriority(PRIO_PROCESS, callingThread());
}

bool raiseCallingThreadPriority(int steps) {
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, callingThread());
    // -1 is also a nice value: only errno tells a failure apart.
    if (current == -1 && errno != 0) return false;
    return setpriority(PRIO_PROCESS, callingThread(), current - steps) == 0;
}

}  // namespace Engine
