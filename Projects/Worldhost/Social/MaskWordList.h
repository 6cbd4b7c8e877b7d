#pragma once

#include <boost/regex.hpp>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"

// An ordered list of expressions that a whole text either matches or not; both text filters
// keep one. Expressions are compiled once, when they enter the list. Main thread only.
class MaskWordList {
public:
    // Replaces the list with the file's lines, each wrapped as "^.*<line>.*$" (trailing CR and
    // LF bytes removed). False, the list unchanged, when the file cannot be opened or one of
    // its lines is not a valid expression (logged with its line number).
    bool load(const char* filename, Engine::ConsoleLogger& logger);
    // Appends an expression that must match a text whole; false, nothing added, when it is not
    // a valid expression.
    bool add(const std::string& expression, Engine::ConsoleLogger& logger);
    void clear();
    // True when one of the expressions matches the whole text.
    bool matches(const char* text) const;

    const std::vector<std::string>& words() const { return mWords; }

private:
    std::vector<std::string> mWords;
    std::vector<boost::regex> mExpressions;
};
