#pragma once

#include <map>
#include <string>

#include "Engine/Types.h"

// Text and directory helpers of the world server. Thread safe (no state).

// Makes every directory of path (mode 0755), parent first. "/" and "\" both separate; a path
// of kMaxDirsPath characters or more is refused and nothing is made.
void createDirs(const char* path);

// Reads "key,value;key,value;..." into map (which is not emptied first). Empty pieces are
// skipped. False at the first piece without exactly two fields; entries set before it stay.
bool str2map(const std::string& text, std::map<Engine::Int32, Engine::Int32>& map);
// The nested form: "a,b,c;..." sets map[a][b] = c; each piece needs exactly three fields.
bool str2map(const std::string& text,
             std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>>& map);

// "key,value;" for every entry in ascending key order; "" for an empty map.
std::string map2str(const std::map<Engine::Int32, Engine::Int32>& map);
// "outer,inner,value;" for every inner entry, outer keys ascending, inner keys ascending.
std::string map2str(const std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>>& map);

// Size of createDirs' working buffer: the path, a closing "/" and the terminating NUL.
constexpr unsigned kDirsBufferSize = 1024;
constexpr unsigned kMaxDirsPath = kDirsBufferSize - 1;
