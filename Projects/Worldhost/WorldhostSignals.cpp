#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "Projects/Worldhost/Worldhost.h"

namespace {

// False once the first fatal signal has taken its core dump. Process-wide.
std::atomic<bool> isFirstCrash{true};

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGFPE};
// What operators and service managers send to stop a program (kill, Ctrl-C): they ask for the
// same orderly stop as kStopSignal, so that what players did since their last save is kept.
constexpr int kOperatorStopSignals[] = {SIGTERM, SIGINT};
constexpr size_t kSignalTextSize = 256;
// Exit status of the core-dump child when the tool cannot be started.
constexpr int kExecFailedStatus = 127;

// True for a signal that asks for the orderly stop.
bool isStopRequest(int signo) {
    if (signo == Worldhost::kStopSignal) return true;
    for (int stop : kOperatorStopSignals) {
        if (signo == stop) return true;
    }
    return false;
}

// The logger's error line, formatted on the stack and written with one write(2): the
// handler may interrupt the allocator or a logging thread, so it takes neither.
void writeSignalLine(const char* system, const char* text) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char line[kSignalTextSize * 2];
    const int length = std::snprintf(
        line, sizeof(line), "[%04d-%02d-%02d %02d:%02d:%02d][ERROR][%s] %s\n", local.tm_year + 1900,
        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, system, text);
    if (length <= 0) return;
    const size_t size =
        static_cast<size_t>(length) < sizeof(line) ? static_cast<size_t>(length) : sizeof(line) - 1;
    ssize_t written = write(STDOUT_FILENO, line, size);
    (void)written;
}

}  // namespace

void Worldhost::installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = [](int signo) { onCrashDump(signo); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signo : kFatalSignals) sigaction(signo, &action, nullptr);
    // A broken pipe is never worth stopping the world for: sends report it as an error.
    signal(SIGPIPE, SIG_IGN);
    sigaction(kStopSignal, &action, nullptr);
    for (int signo : kOperatorStopSignals) sigaction(signo, &action, nullptr);
}

void Worldhost::onCrashDump(Engine::Int32 signo) {
    Worldhost* app = mInstance;
    if (app != nullptr) {
        char text[kSignalTextSize];
        std::snprintf(text, sizeof(text), "On exception signal %d", signo);
        writeSignalLine(app->mLogger.systemName().c_str(), text);
    }
    if (isStopRequest(signo)) {
        if (app != nullptr) {
            app->mIsNormalExit = true;
            app->shutdown();
        } else if (signo != kStopSignal) {
            // No world to stop any more: the operator's signal ends the process as it
            // would without the handler.
            signal(signo, SIG_DFL);
            raise(signo);
        }
        return;
    }
    if (app != nullptr) {
        app->mIsNormalExit = false;
        app->shutdown();
    }
    if (!isFirstCrash.exchange(false)) _exit(kSecondCrashExitCode);
    takeCoreDump();
}

// Runs "gcore -o CoreDump_<local date and time> <pid>" and waits for it. Only fork, exec
// and waitpid are used, so that the handler never re-enters the shell or the allocator.
void Worldhost::takeCoreDump() {
    const pid_t self = getpid();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char prefix[kSignalTextSize];
    std::snprintf(prefix, sizeof(prefix), "CoreDump_%d-%d-%d_%d-%d-%d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    char pidText[32];
    std::snprintf(pidText, sizeof(pidText), "%d", static_cast<int>(self));

    const pid_t child = fork();
    if (child == 0) {
        char tool[] = "gcore";
        char option[] = "-o";
        char* const args[] = {tool, option, prefix, pidText, nullptr};
        execvp(tool, args);
        _exit(kExecFailedStatus);
    }
    if (child < 0) return;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}
