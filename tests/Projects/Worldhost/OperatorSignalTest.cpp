#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include "Projects/Worldhost/Worldhost.h"

namespace {

// With the handlers installed but no world (a process that ran one and destroyed it),
// SIGTERM and SIGINT still end the process: there is no stop to request, and a signal
// swallowed here would leave the process running.
TEST(OperatorSignalTest, WithoutAWorldTheOperatorsSignalsEndTheProcess) {
    for (int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo);
        EXPECT_EXIT(
            {
                Worldhost::installSignalHandlers();
                raise(signo);
                exit(0);
            },
            ::testing::KilledBySignal(signo), "");
    }
}

}  // namespace
