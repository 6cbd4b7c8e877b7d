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

bool setCallingThreadNice(int nice) {
    return setpriority(PRIO_PROCESS, callingThread(), nice) == 0;
}

bool raiseCallingThreadPriority(int steps) {
    const int current = callingThreadNice();
    // -1 is also a nice value: only errno tells a failure apart.
    if (current == -1 && errno != 0) return false;
    return setCallingThreadNice(current - steps);
}

}  // namespace Engine
