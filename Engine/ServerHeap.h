#pragma once

#include <string>

namespace Engine {

// The allocator settings (glibc tunables) that ask for 2 MiB pages under the heap, given the
// settings the process started with (null: none). Empty when those already say whether to
// use such pages: the operator's own choice stands.
std::string largeHeapPageTunables(const char* current);

// Sets the heap up for a server whose memory grows by hundreds of MiB in a burst (a crowd
// logging in): it grows 64 MiB at a time, keeps up to 256 MiB freed at its top, and lies on
// 2 MiB pages where the system has them. For the pages the program starts again in the same
// process (same pid, arguments and environment) once; without them, or when that fails, it
// goes on as it is. Call it first in main, before any thread starts, so that every thread's
// part of the heap is set up alike.
void prepareServerHeap(char** argv);

}  // namespace Engine
