#pragma once

#include <string>

#include "Engine/StringUtils.h"
#include "Engine/Types.h"

// A whole piece of a pet table cell or of a stored talent text as a base-10 Int32; false
// with the reason in error when it is anything else (the reason quotes the piece, escaped
// for a log line). Thread safe (no state).
inline bool parsePetNumber(const std::string& piece, Engine::Int32& out, std::string& error) {
    if (Engine::parseInt32(piece, out)) return true;
    error = "'" + Engine::StringUtils::logText(piece) + "' is not a base-10 integer";
    return false;
}
