#pragma once

#include <cstdarg>
#include <ctime>
#include <string>

namespace Engine {

// Prints "[date time][ LOG ][system] text" lines to standard output. Thread safe: each line
// is one write, so lines of different threads never mix within a line.
class ConsoleLogger {
public:
    explicit ConsoleLogger(const char* system);

    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::string& systemName() const { return mSystemName; }

    // The line as printed (without its newline), for a given local time.
    static std::string formatLine(bool isError, const char* system, const std::tm& when,
                                  const char* message);

    // Largest message in bytes; a longer one is cut.
    static constexpr int kMaxMessage = 1048576 - 1;

private:
    void print(bool isError, const char* format, va_list args);

    // Set at construction
    const std::string mSystemName;
};

}  // namespace Engine
