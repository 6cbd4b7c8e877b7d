/*
 * Turns parameter texts into a key/value map and reads typed numbers back out of it. Both parsers
 * cut the text at commas and then each piece at "=", differing only in how they treat surplus "="
 * signs; numbers are converted at lookup, not while parsing.
 */
#include "Projects/Skirmhost/Combat/BattleParams.h"

#include <cstdlib>
#include <vector>

namespace BattleParams {

namespace {

// Empty parts are kept, so "a,,b" gives three parts and an empty text gives one empty part. The
// result therefore has at least one element.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace

void parseSkillParams(const std::string& text, Map& out) {
    // The map is not cleared first: earlier entries stay unless a key repeats.
    for (const std::string& piece : split(text, ',')) {
        const std::vector<std::string> kv = split(piece, '=');
        if (kv.size() == 2) out[kv[0]] = kv[1];
    }
}

void parseEffectParams(const std::string& text, Map& out) {
    for (const std::string& piece : split(text, ',')) {
        const std::vector<std::string> kv = split(piece, '=');
        // "a=b=c" stores a as "b" here, while parseSkillParams drops that piece.
        if (kv.size() >= 2) out[kv[0]] = kv[1];
    }
}

Engine::Int32 toInt(const std::string& value) {
    // strtol saturates where atoi would overflow.
    const long v = std::strtol(value.c_str(), nullptr, 10);
    // Matters where long is 64 bits wide: "3000000000" becomes 2147483647.
    if (v > 2147483647L) return 2147483647;
    if (v < -2147483647L - 1) return -2147483647 - 1;
    return static_cast<Engine::Int32>(v);
}

float toFloat(const std::string& value) { return std::strtof(value.c_str(), nullptr); }

bool has(const Map& params, const std::string& key) { return params.count(key) != 0; }

Engine::Int32 getInt(const Map& params, const std::string& key, Engine::Int32 def) {
    auto it = params.find(key);
    // The default covers an absent key only; a present but non-numeric value reads as 0.
    return it == params.end() ? def : toInt(it->second);
}

float getFloat(const Map& params, const std::string& key, float def) {
    auto it = params.find(key);
    return it == params.end() ? def : toFloat(it->second);
}

}  // namespace BattleParams
