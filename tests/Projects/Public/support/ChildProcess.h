#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program started by a test without a shell, with pipes on its standard input and
// output. The destructor closes its input, then ends it by its own pid (SIGTERM, and
// SIGKILL when it has not exited within a bounded time).
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path.
    bool start(const std::vector<std::string>& argv);
    // One line of standard output without its newline; false on timeout or end of output.
    bool readLine(std::string& line, int timeoutMs);
    // Waits for the exit; false on timeout. exitCode is -1 unless it exited normally.
    bool wait(int timeoutMs, int& exitCode);

private:
    void end();

    pid_t mPid = -1;
    int mIn = -1;
    int mOut = -1;
    std::string mBuffered;
};
