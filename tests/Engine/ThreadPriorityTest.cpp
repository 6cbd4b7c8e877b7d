#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "Engine/ThreadPriority.h"

namespace {

constexpr int kSteps = 5;
constexpr uid_t kNobody = 65534;

// Raises the calling thread, then reports its nice value before and after and that of a
// thread it starts afterwards.
struct Raised {
    bool ok = false;
    int error = 0;
    int before = 0;
    int after = 0;
    int child = 0;
};

Raised raiseOnAThreadOfItsOwn() {
    Raised raised;
    std::thread([&raised] {
        raised.before = Engine::callingThreadNice();
        raised.ok = Engine::raiseCallingThreadPriority(kSteps);
        raised.error = errno;
        raised.after = Engine::callingThreadNice();
        std::thread([&raised] { raised.child = Engine::callingThreadNice(); }).join();
    }).join();
    return raised;
}

TEST(ThreadPriority, RaisesTheCallingThreadAloneAndWhatItStartsLater) {
    const int mine = Engine::callingThreadNice();
    const Raised raised = raiseOnAThreadOfItsOwn();
    if (!raised.ok && (raised.error == EPERM || raised.error == EACCES))
        GTEST_SKIP() << "this process may not raise a thread's priority";
    ASSERT_TRUE(raised.ok) << raised.error;
    EXPECT_EQ(raised.before - kSteps, raised.after);
    EXPECT_EQ(raised.after, raised.child);
    EXPECT_EQ(mine, Engine::callingThreadNice());
}

// Without the right to it (an ordinary user with no room under RLIMIT_NICE) the call fails
// and the thread keeps its priority.
TEST(ThreadPriority, AThreadWithoutTheRightKeepsItsPriority) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_NICE, &none) != 0) _exit(2);
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(3);
        const int before = Engine::callingThreadNice();
        const bool ok = Engine::raiseCallingThreadPriority(kSteps);
        const bool refused = errno == EPERM || errno == EACCES;
        _exit(!ok && refused && Engine::callingThreadNice() == before ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// What a thread's scheduling looks like from the inside.
struct Scheduling {
    int nice = 0;
    unsigned long long slice = 0;  // as the kernel reports it: 0 where it does not
    long slack = 0;
};

Scheduling schedulingOfThisThread() {
    Scheduling s;
    s.nice = Engine::callingThreadNice();
    // The first version of the system's scheduling record (sched_getattr(2)).
    struct {
        unsigned size, policy;
        unsigned long long flags;
        int nice;
        unsigned priority;
        unsigned long long runtime, deadline, period;
    } attr{};
    if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0U) == 0) s.slice = attr.runtime;
    s.slack = prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
    return s;
}

// A thread of its own asks (ask(true)), starts a thread, then takes it back (ask(false)); its
// scheduling at each step and that of the thread it started.
struct Asked {
    bool ok = false;
    int error = 0;
    Scheduling before;
    Scheduling asked;
    Scheduling child;
    Scheduling after;
};

Asked askOnAThreadOfItsOwn(bool (*ask)(bool)) {
    Asked a;
    std::thread([&a, ask] {
        a.before = schedulingOfThisThread();
        a.ok = ask(true);
        a.error = errno;
        a.asked = schedulingOfThisThread();
        std::thread([&a] { a.child = schedulingOfThisThread(); }).join();
        ask(false);
        a.after = schedulingOfThisThread();
    }).join();
    return a;
}

TEST(ThreadPriority, AShortSliceIsTheThreadsAndWhatItStartsThenGoesBack) {
    const Asked a = askOnAThreadOfItsOwn(&Engine::askShortSlice);
    if (!a.ok) GTEST_SKIP() << "the system keeps its slice: " << a.error;
    for (const Scheduling* s : {&a.asked, &a.child, &a.after}) {
        EXPECT_EQ(a.before.nice, s->nice);
        EXPECT_EQ(a.before.slack, s->slack);
    }
    // Kernels that report the slice report the one asked for, and the system's one again.
    if (a.asked.slice != 0) {
        EXPECT_EQ(Engine::kShortSliceNs, a.asked.slice);
        EXPECT_EQ(Engine::kShortSliceNs, a.child.slice);
        EXPECT_EQ(a.before.slice, a.after.slice);
    }
}

TEST(ThreadPriority, ExactSleepsTakeTheSlackAloneForTheThreadAndWhatItStartsThenGoBack) {
    const Asked a = askOnAThreadOfItsOwn(&Engine::askExactSleeps);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(1, a.asked.slack);
    EXPECT_EQ(1, a.child.slack);
    EXPECT_NE(a.before.slack, a.asked.slack);
    EXPECT_EQ(a.before.slack, a.after.slack);
    EXPECT_EQ(a.before.slice, a.asked.slice);
    EXPECT_EQ(a.before.nice, a.asked.nice);
}

}  // namespace
