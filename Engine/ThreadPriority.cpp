#include "Engine/ThreadPriority.h"

#include <linux/sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "Engine/Types.h"

namespace Engine {

namespace {

// A nice value names the process as a whole when given the process id; a thread's own id
// names that thread alone.
id_t callingThread() { return static_cast<id_t>(gettid()); }

// The first version of the system's scheduling record, as sched_setattr(2) gives it (glibc
// has no wrapper, and the kernel's own header clashes with the C library's sched_param).
struct SchedAttr {
    UInt32 size;
    UInt32 policy;
    UInt64 flags;
    Int32 nice;
    UInt32 priority;
    UInt64 runtime;
    UInt64 deadline;
    UInt64 period;
};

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

bool askExactSleeps(bool exact) {
    // 0 restores the slack the thread was started with.
    return prctl(PR_SET_TIMERSLACK, exact ? 1UL : 0UL, 0UL, 0UL, 0UL) == 0;
}

bool askShortSlice(bool shortSlice) {
    const int nice = callingThreadNice();
    if (nice == -1 && errno != 0) return false;
    SchedAttr attr{};
    attr.size = sizeof attr;
    // The thread's own policy stays; for the ordinary ones the slice is the runtime asked for,
    // and 0 gives the system's again.
    attr.flags = SCHED_FLAG_KEEP_POLICY;
    attr.nice = nice;
    attr.runtime = shortSlice ? kShortSliceNs : 0;
    return syscall(SYS_sched_setattr, callingThread(), &attr, 0U) == 0;
}

}  // namespace Engine
