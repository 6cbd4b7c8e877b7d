#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// A free TCP port on 127.0.0.1, found by binding port 0. Another process could take it before
// the caller binds it; the tests accept that small chance.
inline int pickFreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (s >= 0) close(s);
    return port;
}

// The real Gatehost executable, run in a folder of its own with its output in "out.log".
// Every wait is bounded.
class GatehostProcess {
public:
    GatehostProcess() = default;
    ~GatehostProcess() { stop(); }
    GatehostProcess(const GatehostProcess&) = delete;
    GatehostProcess& operator=(const GatehostProcess&) = delete;

    // GS_BINARY_DIR/bin/Gatehost, or bin/Gatehost beside this test binary's folder.
    static std::string executable() {
        const char* bin = std::getenv("GS_BINARY_DIR");
        if (bin && *bin) return std::string(bin) + "/bin/Gatehost";
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
        dir = dir.substr(0, dir.rfind('/'));  // .../tests
        dir = dir.substr(0, dir.rfind('/'));  // the build folder
        return dir + "/bin/Gatehost";
    }

    // Starts the program in folder; false when it cannot be started.
    bool start(const std::string& folder) {
        mFolder = folder;
        const std::string exe = executable();
        if (access(exe.c_str(), X_OK) != 0) {
            ADD_FAILURE() << "Gatehost is not built: " << exe;
            return false;
        }
        const pid_t parent = getpid();
        mPid = fork();
        if (mPid == 0) {
            // Ends with the test process, even one that aborts.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            if (chdir(folder.c_str()) != 0) _exit(127);
            int fd = open("out.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, STDOUT_FILENO);
                dup2(fd, STDERR_FILENO);
                close(fd);
            }
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return mPid > 0;
    }

    // The exit status once the program has ended by itself within timeoutMs; -1 otherwise.
    int waitExit(int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (mPid > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // Ends the program: SIGTERM, then SIGKILL after 5 s.
    void stop() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        if (waitExit(5000) == -1 && mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        mPid = -1;
    }

    std::string output() const {
        std::ifstream in(mFolder + "/out.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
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
    pid_t mPid = -1;
    std::string mFolder;
};
