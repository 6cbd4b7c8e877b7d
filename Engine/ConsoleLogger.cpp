#include "Engine/ConsoleLogger.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace Engine {

namespace {

// Line-buffered standard output, so that no log line is lost when the process dies.
void makeStdoutLineBuffered() {
    static std::once_flag once;
    std::call_once(once, [] { setvbuf(stdout, nullptr, _IOLBF, 0); });
}

}  // namespace

ConsoleLogger::ConsoleLogger(const char* system) : mSystemName(system ? system : "") {
    makeStdoutLineBuffered();
}

std::string ConsoleLogger::formatLine(bool isError, const char* system, const std::tm& when,
                                      const char* message) {
    const char* level = isError ? "ERROR" : " LOG ";
    int len = std::snprintf(nullptr, 0, "[%04d-%02d-%02d %02d:%02d:%02d][%s][%s] %s",
                            when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour,
                            when.tm_min, when.tm_sec, level, system, message);
    std::string line(static_cast<size_t>(len), '\0');
    std::snprintf(&line[0], line.size() + 1, "[%04d-%02d-%02d %02d:%02d:%02d][%s][%s] %s",
                  when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min,
                  when.tm_sec, level, system, message);
    return line;
}

void ConsoleLogger::print(bool isError, const char* format, va_list args) {
    thread_local std::vector<char> buffer(kMaxMessage + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string line = formatLine(isError, mSystemName.c_str(), local, buffer.data());
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
}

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
