#include <gtest/gtest.h>
#include <sys/resource.h>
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

}  // namespace
