#pragma once

namespace Engine {

// Sets the heap up for a server whose memory grows by hundreds of MiB in a burst (a crowd
// logging in): it grows 64 MiB at a time and keeps up to 256 MiB freed at its top. Call it
// first in main, before any thread starts: a thread's first piece of heap takes its size from
// the growth step, so every thread's part of the heap is then set up alike.
void prepareServerHeap();

}  // namespace Engine
