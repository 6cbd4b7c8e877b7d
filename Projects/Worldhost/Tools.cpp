/*
 * Makes directory paths one level at a time and converts integer maps to and from text. Both
 * parsers share one splitter: it cuts the text into records and fields, and each parser's lambda
 * checks the field count and stores the numbers. The writers walk the maps in ascending key order,
 * appending one record per value.
 */
#include "Projects/Worldhost/Tools.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <vector>

#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"

namespace {

constexpr mode_t kDirMode = 0755;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Splits text at ";" and hands each non-empty piece, split at ",", to take. False as soon as
// take refuses a piece.
template <typename Take>
bool forEachPiece(const std::string& text, Take take) {
    std::vector<std::string> pieces;
    Engine::StringUtils::splitString(text, ";", pieces);
    for (const std::string& piece : pieces) {
        // Skipping empty pieces lets doubled or trailing semicolons pass instead of failing the
        // field count.
        if (piece.empty()) continue;
        std::vector<std::string> fields;
        Engine::StringUtils::splitString(piece, ",", fields);
        if (!take(fields)) return false;
    }
    return true;
}

Engine::Int32 toInt(const std::string& field) {
    return Engine::StringUtils::toInteger(field.c_str());
}

}  // namespace

void createDirs(const char* path) {
    if (path == nullptr || path[0] == '\0') return;
    const size_t length = strnlen(path, kDirsBufferSize);
    // The path, a "/" that may be added and the NUL must fit; a longer path is refused
    // rather than cut, so that a cut path never makes some other directory.
    if (length >= kMaxDirsPath) return;

    char buffer[kDirsBufferSize];
    std::memcpy(buffer, path, length + 1);
    size_t end = length;
    // The loop below makes a directory only on reaching a separator, so without this one the last
    // level would be missed.
    if (!isSeparator(buffer[end - 1])) {
        buffer[end++] = '/';
        buffer[end] = '\0';
    }
    for (size_t i = 0; i < end; ++i) {
        if (!isSeparator(buffer[i])) continue;
        // Ends the string here for a moment, so "/a/b/" yields "/a", then "/a/b". Putting back "/"
        // also turns a backslash into a slash before deeper levels are made.
        buffer[i] = '\0';
        if (i > 0 && !Engine::FileUtils::canAccessPath(buffer)) mkdir(buffer, kDirMode);
        buffer[i] = '/';
    }
}

// Adds to the map without clearing it; a repeated key takes the later value. Records before a
// refused one stay: "1,2;3" stores 1 = 2, then returns false.
bool str2map(const std::string& text, std::map<Engine::Int32, Engine::Int32>& map) {
    return forEachPiece(text, [&map](const std::vector<std::string>& fields) {
        if (fields.size() != 2) return false;
        map[toInt(fields[0])] = toInt(fields[1]);
        return true;
    });
}

bool str2map(const std::string& text,
             std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>>& map) {
    return forEachPiece(text, [&map](const std::vector<std::string>& fields) {
        if (fields.size() != 3) return false;
        map[toInt(fields[0])][toInt(fields[1])] = toInt(fields[2]);
        return true;
    });
}

std::string map2str(const std::map<Engine::Int32, Engine::Int32>& map) {
    std::string text;
    for (const auto& entry : map)
        Engine::StringUtils::appendIntRecord(text, {entry.first, entry.second});
    return text;
}

std::string map2str(const std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>>& map) {
    std::string text;
    for (const auto& outer : map) {
        // An outer key whose inner map is empty writes nothing, so it does not survive a round
        // trip.
        for (const auto& inner : outer.second)
            Engine::StringUtils::appendIntRecord(text, {outer.first, inner.first, inner.second});
    }
    return text;
}
