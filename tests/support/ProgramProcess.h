#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// One of the project's programs run as a process of its own, in a folder of the test's, with
// its standard output and error in "out.log" there. It ends with the test process (even one
// that aborts); the destructor ends it by its own pid. Every wait is bounded.
class ProgramProcess {
public:
    explicit ProgramProcess(std::string program) : mProgram(std::move(program)) {}
    ~ProgramProcess() { stop(); }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // GS_BINARY_DIR/bin/<program>, or bin/<program> in the build tree of this test binary.
    static std::string executable(const std::string& program) {
        if (const char* dir = getenv("GS_BINARY_DIR")) {
            if (*dir) return std::string(dir) + "/bin/" + program;
        }
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
        // The test binary sits in <build>/tests or one folder deeper.
        for (int up = 0; up < 4 && !path.empty(); ++up) {
            path = path.substr(0, path.rfind('/'));
            const std::string candidate = path + "/bin/" + program;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return std::string();
    }
    bool isBuilt() const {
        const std::string exe = executable(mProgram);
        return !exe.empty() && access(exe.c_str(), X_OK) == 0;
    }

    // Starts the program in `folder` with `args`; `environment` holds "NAME=value" settings
    // for the child. False when it cannot be started.
    bool start(const std::string& folder, const std::vector<std::string>& args = {},
               const std::vector<std::string>& environment = {}) {
        mFolder = folder;
        const std::string exe = executable(mProgram);
        if (exe.empty() || access(exe.c_str(), X_OK) != 0) return false;
        const pid_t parent = getpid();
        mPid = fork();
        if (mPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            if (chdir(folder.c_str()) != 0) _exit(127);
            const int fd = open("out.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, STDOUT_FILENO);
                dup2(fd, STDERR_FILENO);
                close(fd);
            }
            for (const std::string& setting : environment) {
                const size_t eq = setting.find('=');
                if (eq != std::string::npos) {
                    setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
                }
            }
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        return mPid > 0;
    }

    // The exit status once the program has ended within timeoutMs; -100 - the signal number
    // when a signal ended it; kStillRunning when it did not end in time.
    static constexpr int kStillRunning = -1000;
    int waitExit(int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (mPid > 0) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return kStillRunning;
    }

    void signal(int signo) {
        if (mPid > 0) kill(mPid, signo);
    }

    // The process id while the program runs, else -1.
    pid_t pid() const { return mPid; }

    // Ends the program: SIGTERM, then SIGKILL after 5 s.
    void stop() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        if (waitExit(5000) == kStillRunning && mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        mPid = -1;
    }

    // What the program has written so far.
    std::string output() const {
        std::ifstream in(mFolder + "/out.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // True once the output holds text (within timeoutMs).
    bool waitForOutput(const std::string& text, int timeoutMs) const {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return output().find(text) != std::string::npos;
    }

private:
    const std::string mProgram;
    pid_t mPid = -1;
    std::string mFolder;
};
