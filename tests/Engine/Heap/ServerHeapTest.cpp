#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The probe's lines, run with GLIBC_TUNABLES as given (null: not set) and two arguments.
std::vector<std::string> runProbe(const char* tunables) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (tunables != nullptr) {
            setenv("GLIBC_TUNABLES", tunables, 1);
        } else {
            unsetenv("GLIBC_TUNABLES");
        }
        execl(GS_HEAP_PROBE, GS_HEAP_PROBE, "first", "second", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(out[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> lines;
    for (size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

std::string line(const char* what, pid_t pid, const std::string& tunables) {
    return std::string(what) + " " + std::to_string(pid) + " " + tunables + " first second";
}

pid_t pidOf(const std::vector<std::string>& lines) {
    return lines.empty() ? -1 : static_cast<pid_t>(std::stoi(lines[0].substr(6)));
}

TEST(ServerHeapTest, StartsOnceMoreInTheSameProcessWithTheTunablesTheEnvironmentDoesNotName) {
    struct Case {
        const char* given;        // GLIBC_TUNABLES at start (null: unset)
        const char* restartedOn;  // what the restarted image sees (null: no restart)
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1:glibc.malloc.tcache_count=1024"},
        {"glibc.malloc.arena_max=4",
         "glibc.malloc.arena_max=4:glibc.malloc.hugetlb=1:glibc.malloc.tcache_count=1024"},
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0:glibc.malloc.tcache_count=1024"},
        {"glibc.malloc.tcache_count=7", "glibc.malloc.tcache_count=7:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=1:glibc.malloc.tcache_count=1024", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given != nullptr ? c.given : "(unset)");
        const std::vector<std::string> lines = runProbe(c.given);
        const pid_t pid = pidOf(lines);
        const std::string given = c.given != nullptr ? c.given : "-";
        std::vector<std::string> expected{line("start", pid, given)};
        if (c.restartedOn != nullptr) {
            expected.push_back(line("start", pid, c.restartedOn));
            expected.push_back(line("ready", pid, c.restartedOn));
        } else {
            expected.push_back(line("ready", pid, given));
        }
        // Then the "binned" and "faults" lines.
        ASSERT_EQ(lines.size(), expected.size() + 2);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 2), expected);
    }
}

// A burst of a thousand small frees stays in the thread's cache; with the allocator's own
// cache of 7 a size, almost all of it waits in the shared bins.
TEST(ServerHeapTest, ABurstOfSmallFreesStaysInTheThreadsCache) {
    const std::vector<std::string> set = runProbe(nullptr);
    ASSERT_GE(set.size(), 2u);
    EXPECT_EQ(set[set.size() - 2], "binned 0");
    const std::vector<std::string> small = runProbe("glibc.malloc.tcache_count=7");
    ASSERT_GE(small.size(), 2u);
    const std::string& binned = small[small.size() - 2];
    ASSERT_EQ(binned.rfind("binned ", 0), 0u);
    EXPECT_GT(std::stoul(binned.substr(7)), 900u * 100u);
}

// A thread's burst after a reserve finds its memory already faulted in; the same burst on a
// fresh thread faults page after page (one fault a 2 MiB page, or 512 of 4 KiB).
TEST(ServerHeapTest, ABurstAfterAReserveFaultsNothingIn) {
    for (const char* tunables : {static_cast<const char*>(nullptr), "glibc.malloc.hugetlb=0"}) {
        SCOPED_TRACE(tunables != nullptr ? tunables : "(unset)");
        const std::vector<std::string> lines = runProbe(tunables);
        ASSERT_FALSE(lines.empty());
        long without = -1;
        long after = -1;
        ASSERT_EQ(2, std::sscanf(lines.back().c_str(), "faults %ld %ld", &without, &after))
            << lines.back();
        EXPECT_GE(without, 16);
        EXPECT_LE(after, 2);
    }
}

}  // namespace
