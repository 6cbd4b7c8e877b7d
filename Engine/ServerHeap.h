#pragma once

namespace Engine {

// Sets the heap up for a server whose memory grows by hundreds of MiB in a burst (a crowd
// logging in): it grows 64 MiB at a time and keeps up to 256 MiB freed at its top, on huge
// pages where the system gives them on request. Call it first in main, before any thread
// starts: a thread's first piece of heap takes its size from the growth step, so every thread's
// part of the heap is then set up alike.
//
// The allocator reads its huge-page switch (the "glibc.malloc.hugetlb" tunable of
// GLIBC_TUNABLES) only when a program starts, so unless the environment already names that
// tunable (=0 keeps the ordinary pages) it is added and the program is started again in the
// same process with the same arguments (argv as main got it). If that fails the program goes
// on with ordinary pages. Builds with a sanitizer, whose allocator is its own, never restart.
void prepareServerHeap(char** argv);

}  // namespace Engine
