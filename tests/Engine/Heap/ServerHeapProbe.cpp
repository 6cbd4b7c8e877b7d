// Prints a line each time its image starts and once the heap is set up:
//   start|ready <pid> <GLIBC_TUNABLES or -> <arguments after the program's name...>
// then, having freed a burst of small blocks, the bytes of them in the shared fast bins:
//   binned <bytes>
// then the page faults of a burst of 32 MiB on a thread of its own, without a reserve and
// after a reserve of 48 MiB:
//   faults <without> <after>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Engine/ServerHeap.h"

namespace {

void report(const char* what, int argc, char** argv) {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("%s %d %s", what, static_cast<int>(getpid()), tunables != nullptr ? tunables : "-");
    for (int i = 1; i < argc; ++i) std::printf(" %s", argv[i]);
    std::printf("\n");
    std::fflush(stdout);
}

// The calling thread's page faults while it takes and writes 32 MiB in blocks of 64 KiB.
long burstFaults() {
    constexpr size_t kBlock = 64 * 1024;
    constexpr size_t kBlocks = 512;
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    std::vector<char*> blocks;
    blocks.reserve(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i) {
        char* block = static_cast<char*>(std::malloc(kBlock));
        volatile char* page = block;
        for (size_t at = 0; at < kBlock; at += 4096) page[at] = 2;
        blocks.push_back(block);
    }
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    for (char* block : blocks) std::free(block);
    return after.ru_minflt - before.ru_minflt;
}

}  // namespace

int main(int argc, char** argv) {
    report("start", argc, argv);
    Engine::prepareServerHeap(argv);
    report("ready", argc, argv);
    constexpr int kBurst = 1000;
    constexpr size_t kBlock = 100;
    std::vector<void*> blocks;
    blocks.reserve(kBurst);
    for (int i = 0; i < kBurst; ++i) blocks.push_back(std::malloc(kBlock));
    for (void* block : blocks) std::free(block);
    std::printf("binned %zu\n", mallinfo2().fsmblks);
    // Both threads stay until both are through: a thread that ended would hand its part of
    // the heap, faulted in by then, to the next thread.
    long without = -1;
    long after = -1;
    std::atomic<int> through{0};
    const auto stay = [&through] {
        ++through;
        while (through.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::thread plain([&] {
        without = burstFaults();
        stay();
    });
    std::thread reserved([&] {
        Engine::reserveThreadHeap(48u * 1024 * 1024);
        after = burstFaults();
        stay();
    });
    plain.join();
    reserved.join();
    std::printf("faults %ld %ld\n", without, after);
    return 0;
}
