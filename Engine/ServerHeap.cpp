#include "Engine/ServerHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace Engine {

namespace {

// The heap grows by at least this much at a time and keeps this much freed at its top.
constexpr int kHeapGrowthPad = 64 * 1024 * 1024;
constexpr int kHeapKeptFree = 256 * 1024 * 1024;

// The reserve is taken in blocks the allocator serves from the thread's heap rather than from
// mappings of their own (those go back to the system when freed), and touched a page at a time.
constexpr std::size_t kReserveBlock = 64 * 1024;
constexpr std::size_t kPageBytes = 4096;
// What the heap keeps free at its top beside the growth step that comes with a request.
constexpr std::size_t kMostReserved = static_cast<std::size_t>(kHeapKeptFree - kHeapGrowthPad);

constexpr const char* kTunablesVariable = "GLIBC_TUNABLES";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif

struct Tunable {
    const char* mName;
    const char* mValue;
};
// Every page a storm touches first is a fault on the thread that touches it, and on a virtual
// machine a fault costs tens of microseconds; 2 MiB pages take one where 4 KiB pages take 512.
// A login frees hundreds of small blocks at once (its messages, names, map nodes); past the
// thread's cache of 7 blocks a size they wait unmerged in the shared bins, and a later larger
// request then sorts or merges all of them in one call (milliseconds of a frame). A cache of
// 1,024 blocks a size (sizes up to 1 KiB) keeps such a burst on the thread for its next requests.
constexpr Tunable kWantedTunables[] = {
    {"glibc.malloc.hugetlb", "1"},
    {"glibc.malloc.tcache_count", "1024"},
};

void restartWithTunables(char** argv) {
    if (kOwnAllocator || argv == nullptr || argv[0] == nullptr) return;
    const char* tunables = std::getenv(kTunablesVariable);
    const std::string previous = tunables != nullptr ? tunables : "";
    std::string wanted = previous;
    for (const Tunable& tunable : kWantedTunables) {
        if (previous.find(std::string(tunable.mName) + "=") != std::string::npos) continue;
        wanted += (wanted.empty() ? "" : ":") + std::string(tunable.mName) + "=" + tunable.mValue;
    }
    if (wanted == previous) return;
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
    restartWithTunables(argv);
    (void)mallopt(M_TOP_PAD, kHeapGrowthPad);
    (void)mallopt(M_TRIM_THRESHOLD, kHeapKeptFree);
}

void reserveThreadHeap(std::size_t bytes) {
    if (kOwnAllocator) return;
    const std::size_t wanted = std::min(bytes, kMostReserved);
    std::vector<char*> blocks;
    blocks.reserve(wanted / kReserveBlock + 1);
    for (std::size_t taken = 0; taken < wanted; taken += kReserveBlock) {
        char* block = static_cast<char*>(std::malloc(kReserveBlock));
        if (block == nullptr) break;
        // Written through a volatile pointer: the compiler may not fold the writes away.
        volatile char* page = block;
        for (std::size_t at = 0; at < kReserveBlock; at += kPageBytes) page[at] = 1;
        blocks.push_back(block);
    }
    for (char* block : blocks) std::free(block);
}

bool faultPagesIn(const void* from, std::size_t bytes) {
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(from);
    // Every page that holds a byte of the range is mapped, the first and the last included.
    const std::uintptr_t first = start & ~(page - 1);
    const std::uintptr_t end = (start + bytes + page - 1) & ~(page - 1);
    if (from == nullptr || bytes == 0) return true;
    return madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
}

}  // namespace Engine
