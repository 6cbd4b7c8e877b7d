// Prints a line each time its image starts and once the heap is set up:
//   start|ready <pid> <GLIBC_TUNABLES or -> <arguments after the program's name...>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
    return 0;
}
