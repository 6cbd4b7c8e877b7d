/*
 * Installs a MariaDB data folder and runs a server on it as a child process. create() installs,
 * picks the port and calls start(); after that stop() and start() can alternate on the same folder
 * and port, so the data outlives each server process. They share mPid, which is positive while
 * there is a child to signal and reap.
 */
#include "support/PrivateMariaDB.h"

#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/FreePort.h"

namespace {

const char* const kInstaller = "/usr/bin/mariadb-install-db";
const char* const kServer = "/usr/sbin/mariadbd";

// Runs a program with its output in `log` and waits for it (bounded); its exit code, or -1.
int runAndWait(const std::vector<std::string>& args, const std::string& log, int seconds) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Has the kernel kill this child if the thread that forked it ends; the setting survives
        // execv.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Standard error joins the log as well. Exit code 126 means that the log could not be set
        // up, 127 below that the program could not be run.
        if (freopen(log.c_str(), "a", stdout) == nullptr || dup2(fileno(stdout), 2) < 0) _exit(126);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, which allows the time limit.
    // After a kill, the blocking waitpid reaps the child so that no zombie remains.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The server runs as the test's own user (a server started as root needs it named).
std::string userOption() {
    const passwd* entry = getpwuid(geteuid());
    return std::string("--user=") + (entry != nullptr ? entry->pw_name : "root");
}

}  // namespace

PrivateMariaDB::~PrivateMariaDB() { stop(); }

bool PrivateMariaDB::create(const std::string& folder) {
    if (access(kInstaller, X_OK) != 0 || access(kServer, X_OK) != 0) {
        mError = "MariaDB server programs not installed";
        return false;
    }
    mFolder = folder;
    if (runAndWait({kInstaller, "--no-defaults", "--datadir=" + mFolder + "/data", userOption(),
                    "--auth-root-authentication-method=socket", "--skip-test-db"},
                   mFolder + "/install.log", 120) != 0) {
        mError = "mariadb-install-db failed; see " + mFolder + "/install.log";
        return false;
    }
    // The server runs with --skip-grant-tables, so this user and password need not match any
    // account.
    mServer.host = "127.0.0.1";
    mServer.user = "tester";
    mServer.password = "any";
    mServer.port = pickFreePort();
    mAvailable = start();
    return mAvailable;
}

bool PrivateMariaDB::start() {
    // A running server is kept, so a repeated call does not fork a second one on the same data
    // folder.
    if (mPid > 0) return true;
    const std::vector<std::string> args = {
        kServer,
        "--no-defaults",
        "--datadir=" + mFolder + "/data",
        userOption(),
        "--socket=" + mFolder + "/mysqld.sock",
        "--port=" + std::to_string(mServer.port),
        "--bind-address=127.0.0.1",
        "--pid-file=" + mFolder + "/mysqld.pid",
        "--log-error=" + mFolder + "/error.log",
        "--skip-grant-tables",
        "--skip-name-resolve",
        "--innodb-buffer-pool-size=32M",
        "--character-set-server=utf8mb4",
    };
    mPid = fork();
    if (mPid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (mPid < 0) {
        mError = "fork failed";
        return false;
    }
    if (!waitForAnswer()) {
        mError = "the server did not answer; see " + mFolder + "/error.log";
        return false;
    }
    return true;
}

// Probes with a new connection every 100 ms for up to a minute. If the server exits early, waitpid
// reaps it and the wait ends at once; mPid becomes -1 so that stop() never signals a process ID
// that is no longer ours.
bool PrivateMariaDB::waitForAnswer() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        Engine::DB::DBTest::AdminConnection probe(mServer);
        if (probe.ok()) return true;
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool PrivateMariaDB::stop() {
    if (mPid <= 0) return true;
    // SIGTERM lets the server shut down in order. Only after 60 seconds is it killed, and it is
    // reaped in either case before mPid is cleared.
    kill(mPid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(mPid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(mPid, SIGKILL);
            waitpid(mPid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    mPid = -1;
    return true;
}
