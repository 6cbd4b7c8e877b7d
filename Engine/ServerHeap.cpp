#include "Engine/ServerHeap.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Engine {

namespace {

// The heap grows by at least this much at a time and keeps this much freed at its top.
constexpr int kHeapGrowthPad = 64 * 1024 * 1024;
constexpr int kHeapKeptFree = 256 * 1024 * 1024;

constexpr const char* kTunablesVariable = "GLIBC_TUNABLES";
constexpr const char* kHugePagesTunable = "glibc.malloc.hugetlb";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif

// Every page a storm touches first is a fault on the thread that touches it, and on a virtual
// machine a fault costs tens of microseconds; 2 MiB pages take one where 4 KiB pages take 512.
void restartOnHugePages(char** argv) {
    if (kOwnAllocator || argv == nullptr || argv[0] == nullptr) return;
    const char* tunables = std::getenv(kTunablesVariable);
    if (tunables != nullptr && std::strstr(tunables, kHugePagesTunable) != nullptr) return;
    const std::string previous = tunables != nullptr ? tunables : "";
    const std::string wanted =
        (previous.empty() ? std::string() : previous + ":") + kHugePagesTunable + "=1";
    if (setenv(kTunablesVariable, wanted.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    // Still here: the environment goes back to what it was.
    if (tunables != nullptr) {
        (void)setenv(kTunablesVariable, previous.c_str(), 1);
    } else {
        (void)unsetenv(kTunablesVariable);
    }
}

}  // namespace

// A storm grows the heap step by step while the frame runs, and the allocator hands a freed
// top back to the system only to ask for it again a moment later: every round trip is a system
// call and fresh pages faulted in on the frame.
void prepareServerHeap(char** argv) {
    restartOnHugePages(argv);
    (void)mallopt(M_TOP_PAD, kHeapGrowthPad);
    (void)mallopt(M_TRIM_THRESHOLD, kHeapKeptFree);
}

}  // namespace Engine
