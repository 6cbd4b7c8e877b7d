#pragma once

namespace Engine {

// Asks the scheduler to favour the calling thread over threads of ordinary priority: its nice
// value, which Linux keeps per thread, is lowered by steps (to at most -20). Only the calling
// thread changes; threads it starts afterwards begin with its new value. False, with errno
// set, when the system does not permit it (EACCES or EPERM without CAP_SYS_NICE or room under
// RLIMIT_NICE): the thread then keeps the priority it had.
bool raiseCallingThreadPriority(int steps);

// The nice value of the calling thread.
int callingThreadNice();

}  // namespace Engine
