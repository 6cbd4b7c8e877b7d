#pragma once

#include <string>

namespace Json {
class Value;
}

// Writes JSON request bodies in the compact form the channels expect: no white space,
// object members in byte order of their names, one line feed at the end. Thread safe.
class JsonBody {
public:
    JsonBody() = delete;
    static std::string write(const Json::Value& value);
};
