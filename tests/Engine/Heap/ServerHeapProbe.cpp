// Prints a line each time its image starts and once the heap is set up:
//   start|ready <pid> <GLIBC_TUNABLES or -> <arguments after the program's name...>
// then, having freed a burst of small blocks, the bytes of them in the shared fast bins:
//   binned <bytes>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
    return 0;
}
