#pragma once

#include <json/value.h>

#include <string>

// Reads and parses one JSON file. A missing file gives the null value silently; a parse
// error is logged (logger "Json") and the value is what the parser had read by then.
Json::Value loadJsonData(const std::string& path);
