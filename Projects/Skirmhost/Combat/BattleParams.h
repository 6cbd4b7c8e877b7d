#pragma once

#include <map>
#include <string>

#include "Engine/Types.h"

// Parameter texts of the battle tables: comma-separated key=value pairs, taken exactly as
// written (no trimming); a later repeat of a key wins. Any thread.
namespace BattleParams {

using Map = std::map<std::string, std::string>;

// Skill rows: a piece counts only when "=" splits it into exactly two parts.
void parseSkillParams(const std::string& text, Map& out);
// Effect rows: a piece counts when "=" splits it into at least two parts; the first two are
// key and value.
void parseEffectParams(const std::string& text, Map& out);

// The leading decimal number of a value (0 when there is none), as atoi and atof read it.
Engine::Int32 toInt(const std::string& value);
float toFloat(const std::string& value);

// Lookups: `def` when the key is absent.
bool has(const Map& params, const std::string& key);
Engine::Int32 getInt(const Map& params, const std::string& key, Engine::Int32 def);
float getFloat(const Map& params, const std::string& key, float def);

}  // namespace BattleParams
