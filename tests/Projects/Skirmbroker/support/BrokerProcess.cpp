#include "BrokerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Engine/Timer.h"
#include "Peer.h"

namespace {

std::string programPath() {
    const char* dir = std::getenv("GS_BINARY_DIR");
    if (dir) return std::string(dir) + "/bin/Skirmbroker";
    // Run by hand: the program sits in bin/ beside the tests/ folder of this binary.
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
    return path.substr(0, path.rfind('/')) + "/../bin/Skirmbroker";
}

}  // namespace

BrokerProcess::BrokerProcess() {
    char pattern[] = "/tmp/skirmbroker-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    mDir = dir ? dir : "/tmp";
}

BrokerProcess::~BrokerProcess() {
    stop();
    std::string cmd = "rm -rf '" + mDir + "'";
    if (mDir.rfind("/tmp/skirmbroker-test-", 0) == 0 && std::system(cmd.c_str()) != 0) {
        // Leftover scratch folders are harmless.
    }
}

pid_t BrokerProcess::spawn() {
    std::string program = programPath();
    std::string logPath = mDir + "/stdout.log";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(mDir.c_str()) != 0) _exit(126);
        int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

bool BrokerProcess::start(const std::string& extraConfig) {
    mWorldPort = freePort();
    mBattlePort = freePort();
    std::ofstream config(mDir + "/sb.config");
    config << "[Main]\nWHHostport = " << mWorldPort
           << "\nWHMaxClients = 20\nSHHostport = " << mBattlePort << "\nSHMaxClients = 20\n"
           << extraConfig;
    config.close();
    mPid = spawn();
    return mPid > 0 && waitForLog("Start service OK... ", 10000);
}

int BrokerProcess::runWithoutConfig(int timeoutMs) {
    pid_t pid = spawn();
    if (pid <= 0) return -1;
    Engine::Timer timer;
    Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
    int status = 0;
    while (timer.now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        timer.sleep(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

void BrokerProcess::stop() {
    if (mPid <= 0) return;
    kill(mPid, SIGTERM);
    Engine::Timer timer;
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = waitpid(mPid, &status, WNOHANG) == mPid;
        if (!ended) timer.sleep(10);
    }
    if (!ended) {
        kill(mPid, SIGKILL);
        waitpid(mPid, &status, 0);
    }
    mPid = -1;
}

std::string BrokerProcess::log() const {
    std::ifstream in(mDir + "/stdout.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool BrokerProcess::waitForLog(const std::string& text, int timeoutMs) const {
    Engine::Timer timer;
    Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
    do {
        if (log().find(text) != std::string::npos) return true;
        timer.sleep(10);
    } while (timer.now() < end);
    return false;
}
