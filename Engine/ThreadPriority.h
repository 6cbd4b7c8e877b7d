#pragma once

namespace Engine {

// Nice values are kept per thread on Linux; these change the calling thread's alone, and
// threads it starts afterwards begin with its new value. Both return false, with errno set,
// when the system does not permit the change (EACCES or EPERM: a value below the current one
// without CAP_SYS_NICE or room under RLIMIT_NICE); the thread then keeps the value it had.

// Sets the calling thread's nice value (clamped by the system to -20..19).
bool setCallingThreadNice(int nice);

// Asks the scheduler to favour the calling thread over threads of ordinary priority: its nice
// value is lowered by steps (to at most -20).
bool raiseCallingThreadPriority(int steps);

// The nice value of the calling thread.
int callingThreadNice();

}  // namespace Engine
