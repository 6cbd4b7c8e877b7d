#include "Engine/ConsoleLogger.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Engine/ConsoleLogWriter.h"
#include "Engine/Timer.h"

namespace Engine {

namespace {

// The queue of formatted lines and the thread that writes them. Never destroyed, so that a
// logger used during static destruction still finds it (stopped, it writes directly).
class LineWriter {
public:
    static LineWriter& instance() {
        static LineWriter* const writer = new LineWriter;
        return *writer;
    }

    // False when no writer runs: the caller writes the line itself.
    // The line's bytes are copied into the queue's buffer, which the writer hands back once
    // written: its memory stays with the queue rather than passing between threads a line at
    // a time.
    bool queue(std::FILE* to, const std::string& line) {
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mRunning) return false;
        const bool wasEmpty = mLines.empty();
        mLines.push_back(Line{to, line.size()});
        mBytes.append(line);
        ++mQueued;
        lock.unlock();
        // A writer busy with a batch takes this line with its next one: no wake-up needed.
        if (wasEmpty) mWork.notify_one();
        return true;
    }

    void start() {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mRunning) return;
        if (mThread.joinable()) mThread.join();
        mRunning = true;
        mStopping = false;
        mThread = std::thread([this] { run(); });
        static std::once_flag atExit;
        std::call_once(atExit, [] { std::atexit([] { LineWriter::instance().stop(); }); });
    }

    void flush() {
        std::unique_lock<std::mutex> lock(mMutex);
        const unsigned long long target = mQueued;
        ++mFlushing;
        mWork.notify_one();
        mDone.wait(lock, [&] { return mWritten >= target || !mRunning; });
        --mFlushing;
    }

    void stop() {
        std::thread thread;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mRunning) return;
            mStopping = true;
            thread = std::move(mThread);
        }
        mWork.notify_one();
        if (thread.joinable()) thread.join();
    }

    bool running() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRunning;
    }

private:
    struct Line {
        std::FILE* mTo;
        size_t mLength;  // its bytes follow those of the lines before it
    };

    // The lines in order, each run of lines to one stream in one write, every stream written
    // to flushed once.
    static void write(const std::vector<Line>& batch, const std::string& bytes) {
        std::vector<std::FILE*> written;
        size_t offset = 0;
        for (size_t i = 0; i < batch.size();) {
            std::FILE* to = batch[i].mTo;
            size_t length = 0;
            for (; i < batch.size() && batch[i].mTo == to; ++i) length += batch[i].mLength;
            std::fwrite(bytes.data() + offset, 1, length, to);
            offset += length;
            if (std::find(written.begin(), written.end(), to) == written.end())
                written.push_back(to);
        }
        for (std::FILE* to : written) std::fflush(to);
    }

    void run() {
        std::vector<Line> batch;
        std::string bytes;
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mWork.wait(lock, [&] { return !mLines.empty() || mStopping; });
            if (mLines.empty()) break;
            // Lines come in bursts (a frame's logins, a shutdown): gather the burst, so that its
            // writers wake this thread once rather than once a line. A flush or a stop does
            // not wait.
            mWork.wait_for(lock, kGatherTime, [&] { return mStopping || mFlushing > 0; });
            batch.swap(mLines);
            bytes.swap(mBytes);
            lock.unlock();
            write(batch, bytes);
            const unsigned long long count = batch.size();
            batch.clear();
            bytes.clear();
            lock.lock();
            mWritten += count;
            mDone.notify_all();
        }
        // Everything queued is written; later lines are written by their callers.
        mRunning = false;
        mDone.notify_all();
    }

    // How long the writer lets lines gather once woken.
    static constexpr std::chrono::milliseconds kGatherTime{5};

    std::mutex mMutex;
    std::condition_variable mWork;
    std::condition_variable mDone;
    std::vector<Line> mLines;
    std::string mBytes;  // the queued lines' bytes, in their order
    unsigned long long mQueued = 0;
    unsigned long long mWritten = 0;
    int mFlushing = 0;  // callers of flush() waiting
    bool mRunning = false;
    bool mStopping = false;
    std::thread mThread;
};

// Line-buffered standard output, so that no log line is lost when the process dies.
void makeStdoutLineBuffered() {
    static std::once_flag once;
    std::call_once(once, [] { setvbuf(stdout, nullptr, _IOLBF, 0); });
}

// "[date time][ LOG ][system] message", the date and time as "YYYY-MM-DD hh:mm:ss".
void appendLine(std::string& line, std::string_view stamp, bool isError, const char* system,
                std::string_view message) {
    const size_t systemLength = std::strlen(system);
    line.reserve(line.size() + stamp.size() + 11 + systemLength + 2 + message.size() + 1);
    line += '[';
    line.append(stamp);
    line += ']';
    line.append(isError ? "[ERROR][" : "[ LOG ][", 8);
    line.append(system, systemLength);
    line.append("] ", 2);
    line.append(message);
}

}  // namespace

ConsoleLogger::ConsoleLogger(const char* system) : mSystemName(system ? system : "") {
    makeStdoutLineBuffered();
}

std::string ConsoleLogger::formatLine(bool isError, const char* system, const std::tm& when,
                                      const char* message) {
    char stamp[64];
    const int length =
        std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900,
                      when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    std::string line;
    appendLine(line, length > 0 ? stamp : "", isError, system, message);
    return line;
}

void ConsoleLogger::print(bool isError, const char* format, va_list args) {
    thread_local std::vector<char> buffer(kMaxMessage + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    // Kept by the thread: its room serves the next line.
    thread_local std::string line;
    line.clear();
    // The second's text is kept by the thread: many lines are logged within one.
    appendLine(line, localTimeText(std::time(nullptr)), isError, mSystemName.c_str(),
               buffer.data());
    line.push_back('\n');
    if (LineWriter::instance().queue(stdout, line)) return;
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void ConsoleLogWriter::start() {
    makeStdoutLineBuffered();
    LineWriter::instance().start();
}

void ConsoleLogWriter::flush() { LineWriter::instance().flush(); }

void ConsoleLogWriter::write(std::FILE* to, const std::string& line) {
    if (to == nullptr || LineWriter::instance().queue(to, line)) return;
    std::fwrite(line.data(), 1, line.size(), to);
    std::fflush(to);
}

void ConsoleLogWriter::stop() { LineWriter::instance().stop(); }

bool ConsoleLogWriter::running() { return LineWriter::instance().running(); }

void ConsoleLogger::log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print(false, format, args);
    va_end(args);
}

void ConsoleLogger::error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print(true, format, args);
    va_end(args);
}

}  // namespace Engine
