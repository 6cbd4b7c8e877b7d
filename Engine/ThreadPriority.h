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

// For a thread that paces itself with sleeps: with exact set, the calling thread's sleeps end
// within a microsecond of their time instead of after up to the system's 50 us of timer slack;
// without it the system's slack applies again. Threads it starts afterwards begin with the
// same slack. False, with errno set, when the system refuses.
bool askExactSleeps(bool exact);

// For a thread whose wake-ups must not wait: with shortSlice set, the scheduler gives the
// calling thread a short time slice (kShortSliceNs), so that on waking it takes its core from
// a busy thread of the same policy at once instead of after that thread's slice (some
// milliseconds); while others wait for that core, it may lose it after that slice too.
// Without shortSlice the system's slice applies again. The nice value is kept. Threads it
// starts afterwards begin with the same slice. False, with errno set, when the system refuses;
// kernels before 6.12 accept it and keep one slice length for every thread of the ordinary
// policies.
bool askShortSlice(bool shortSlice);

constexpr unsigned long long kShortSliceNs = 100000;

}  // namespace Engine
