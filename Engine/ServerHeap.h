#pragma once

#include <cstddef>

namespace Engine {

// Sets the heap up for a server whose memory grows by hundreds of MiB in a burst (a crowd
// logging in): it grows 64 MiB at a time and keeps up to 256 MiB freed at its top, on huge
// pages where the system gives them on request, and each thread keeps up to 1,024 freed blocks
// of each small size for its next requests. Call it first in main, before any thread starts: a
// thread's first piece of heap takes its size from the growth step, so every thread's part of
// the heap is then set up alike.
//
// The allocator reads its huge-page switch and its thread cache size (the
// "glibc.malloc.hugetlb" and "glibc.malloc.tcache_count" tunables of GLIBC_TUNABLES) only when
// a program starts, so those of them the environment does not already name (hugetlb=0 keeps
// the ordinary pages) are added and the program is started again in the same process with the
// same arguments (argv as main got it). If that fails the program goes on as it is. Builds
// with a sanitizer, whose allocator is its own, never restart.
void prepareServerHeap(char** argv);

// Faults `bytes` of the calling thread's heap in once and hands them back to the allocator,
// which keeps them for the thread's next requests (up to what prepareServerHeap lets it keep
// free; more is not reserved). A burst of work later on the thread then finds that much
// memory already there instead of faulting it in on the spot: on a virtual machine whose host
// backs memory only when it is first touched, a fresh 2 MiB page stops the thread for
// milliseconds. Meant for a frame thread at start-up, with a size from the number of players
// it is set up for. A thread other than the first has its heap in pieces of 64 MiB, of which
// the allocator keeps only the first when they fall free. Does nothing in builds with a
// sanitizer, whose allocator is its own.
void reserveThreadHeap(std::size_t bytes);

// Faults the pages that hold [from, from + bytes) in without writing them, for memory another
// thread is about to write to: the bytes stay as they are, so other threads may use them
// meanwhile. False, with errno set, when the system cannot (EINVAL: a kernel older than the
// advice; ENOMEM: a range that is not mapped).
bool faultPagesIn(const void* from, std::size_t bytes);

}  // namespace Engine
