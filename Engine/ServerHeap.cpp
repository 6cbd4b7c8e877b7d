#include "Engine/ServerHeap.h"

#include <limits.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace Engine {

namespace {

// The heap grows by at least this much at a time and keeps this much freed at its top.
constexpr int kHeapGrowthPad = 64 * 1024 * 1024;
constexpr int kHeapKeptFree = 256 * 1024 * 1024;

const char* const kTunablesVariable = "GLIBC_TUNABLES";
const char* const kHugePageTunable = "glibc.malloc.hugetlb";
const char* const kTransparentPages = "/sys/kernel/mm/transparent_hugepage/enabled";

// The kernel lends 2 MiB pages to a region that asks for them unless they are switched off.
bool systemGivesLargePages() {
    std::ifstream in(kTransparentPages);
    std::string modes;
    return std::getline(in, modes) && modes.find("[never]") == std::string::npos;
}

// A storm grows the heap step by step while the frame runs, and the allocator hands a freed
// top back to the system only to ask for it again a moment later: every round trip is a system
// call and fresh pages faulted in on the frame. A thread's first piece of heap takes its size
// from the growth step, so this is set before any thread allocates.
void keepHeapMemory() {
    (void)mallopt(M_TOP_PAD, kHeapGrowthPad);
    (void)mallopt(M_TRIM_THRESHOLD, kHeapKeptFree);
}

// Every fresh 4 KiB page is faulted in the first time it is written (about 13 µs a fault on a
// virtual machine); with 2 MiB pages one fault serves 512 of them. The allocator reads this
// setting only when the program starts, hence the restart.
void restartWithLargeHeapPages(char** argv) {
    const char* current = std::getenv(kTunablesVariable);
    const std::string tunables = largeHeapPageTunables(current);
    if (tunables.empty() || !systemGivesLargePages()) return;
    // By its own path, so that the process keeps its name (/proc/self/exe would name it "exe").
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return;
    path[length] = '\0';
    const bool hadSettings = current != nullptr;
    const std::string previous = hadSettings ? current : "";
    if (setenv(kTunablesVariable, tunables.c_str(), 1) != 0) return;
    execv(path, argv);
    // Still here: go on with small pages and hand on the settings as they were.
    if (hadSettings) {
        (void)setenv(kTunablesVariable, previous.c_str(), 1);
    } else {
        (void)unsetenv(kTunablesVariable);
    }
}

}  // namespace

std::string largeHeapPageTunables(const char* current) {
    const std::string asked = std::string(kHugePageTunable) + "=1";
    if (current == nullptr || *current == '\0') return asked;
    const std::string settings(current);
    if (settings.find(kHugePageTunable) != std::string::npos) return std::string();
    return settings + ":" + asked;
}

void prepareServerHeap(char** argv) {
    restartWithLargeHeapPages(argv);
    keepHeapMemory();
}

}  // namespace Engine
