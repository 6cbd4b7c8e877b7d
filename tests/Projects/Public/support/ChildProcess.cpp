/*
 * Runs a child program through posix_spawn and talks to it over two pipes, one feeding its
 * standard input and one carrying its standard output. A successful start() leaves the pid and the
 * parent's pipe ends in the object, readLine() cuts the output into lines through a buffer kept
 * between calls, and wait() polls for the exit. Reaping the child sets mPid back to -1, so end()
 * then has nothing to signal.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

constexpr int kEndWaitMs = 3000;
constexpr int kWaitStepMs = 10;

}  // namespace

ChildProcess::~ChildProcess() { end(); }

bool ChildProcess::start(const std::vector<std::string>& argv) {
    int in[2], out[2];
    // Close-on-exec keeps the parent's pipe ends out of the child, which gets only the dup2 copies
    // as descriptors 0 and 1. A child holding in[1] itself would never see end of input.
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int rc = posix_spawn(&mPid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    mIn = in[1];
    mOut = out[0];
    // posix_spawn returns its error number. The pid is unspecified after a failure, so it is reset
    // before end() could signal it.
    if (rc != 0) {
        mPid = -1;
        return false;
    }
    return true;
}

bool ChildProcess::readLine(std::string& line, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // One read may bring several lines: with "a\nb\n" buffered, this call yields "a" and the
        // next yields "b" without polling.
        std::size_t newline = mBuffered.find('\n');
        if (newline != std::string::npos) {
            line = mBuffered.substr(0, newline);
            mBuffered.erase(0, newline + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0 || mOut < 0) return false;
        pollfd p{mOut, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char chunk[256];
        ssize_t n = ::read(mOut, chunk, sizeof(chunk));
        if (n <= 0) return false;
        mBuffered.append(chunk, static_cast<std::size_t>(n));
    }
}

bool ChildProcess::wait(int timeoutMs, int& exitCode) {
    exitCode = -1;
    if (mPid <= 0) return false;
    // The check comes before the sleep, so a timeout of 0 still polls once.
    for (int waited = 0; waited <= timeoutMs; waited += kWaitStepMs) {
        int status = 0;
        pid_t done = ::waitpid(mPid, &status, WNOHANG);
        if (done == mPid) {
            mPid = -1;
            if (WIFEXITED(status)) exitCode = WEXITSTATUS(status);
            return true;
        }
        if (done < 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
    }
    return false;
}

void ChildProcess::end() {
    if (mIn >= 0) ::close(mIn);
    mIn = -1;
    if (mPid > 0) {
        int exitCode = 0;
        ::kill(mPid, SIGTERM);
        if (!wait(kEndWaitMs, exitCode) && mPid > 0) {
            ::kill(mPid, SIGKILL);
            wait(kEndWaitMs, exitCode);
        }
    }
    if (mOut >= 0) ::close(mOut);
    mOut = -1;
}
