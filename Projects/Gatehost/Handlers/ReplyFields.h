#pragma once

#include <string>

namespace Json {
class Value;
}

// Strict readers of the members of a channel's JSON reply. A login counts as confirmed only
// on members of the expected kind: each reader reports an absent member, a null or a value
// of another kind as missing instead of reading it as "" or 0. Never throws. Thread safe.
class ReplyFields {
public:
    ReplyFields() = delete;

    // obj[member] when obj is an object holding an object under member, else null.
    static const Json::Value* object(const Json::Value& obj, const char* member);
    // A JSON string member.
    [[nodiscard]] static bool readText(const Json::Value& obj, const char* member,
                                       std::string& out);
    // A whole number within the signed 32-bit range.
    [[nodiscard]] static bool readInt(const Json::Value& obj, const char* member, int& out);
    // A user id: a non-empty JSON string, or a whole number as decimal text.
    [[nodiscard]] static bool readId(const Json::Value& obj, const char* member, std::string& out);
    // The text of a string member made safe for a log line (Engine::StringUtils::logText);
    // "" for anything else.
    static std::string textForLog(const Json::Value& obj, const char* member);
    // True when obj names no value under member (absent or null), or names expected as a
    // string or a whole number; false when it names anything else.
    static bool agreesIfPresent(const Json::Value& obj, const char* member,
                                const std::string& expected);
};
