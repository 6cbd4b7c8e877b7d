#pragma once

#include <string>
#include <vector>

#include "Engine/Types.h"

// Cost and reward cells of the settings tables: entries separated by ";", numbers within an
// entry by ","; empty entries are skipped. Thread safe (no state).
class CostText {
public:
    CostText() = delete;

    // The entries of a cell, each as its text pieces.
    static std::vector<std::vector<std::string>> split(const char* text);
    // The entries of a cell, each piece read as the decimal integer at its start (0 when it
    // starts with no digit).
    static std::vector<std::vector<Engine::Int32>> parse(const char* text);
    // One entry as written in the cell ("a,b,c"), for error lines.
    static std::string join(const std::vector<std::string>& pieces);
};
