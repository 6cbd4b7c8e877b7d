/*
 * Turns a player's scores into ranking requests and hands them to WorldOutbox. Each log method
 * first drops values not worth reporting, then goes through send, which builds the form and gives
 * up quietly when there is no WorldOutbox. Walking steps alone are also throttled, by the time
 * remembered for each player's last report.
 */
#include "Projects/Worldhost/Scenes/RankSystem.h"

#include <json/json.h>

#include <memory>
#include <sstream>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/WorldOutbox.h"

namespace {

const char kUpdateRanksPath[] = "private/update_ranks";

// The level fraction of a level whose experience is exactly reached.
constexpr float kFullLevelFraction = 0.99f;

// Compact JSON, members in key order, then a line feed.
std::string compactJson(const Json::Value& value) {
    // Made once per thread: building the writer costs more than writing a report.
    static thread_local const std::unique_ptr<Json::StreamWriter> writer = [] {
        // With an empty indentation jsoncpp writes one line without spaces, which the text built
        // by hand in describe has to match.
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    std::ostringstream out;
    writer->write(value, &out);
    out << '\n';
    return out.str();
}

// True when the JSON writer puts the text between its quotes as it stands: printable ASCII
// other than the quote and the backslash.
bool writtenAsItStands(const char* text) {
    // The bytes are read as unsigned so that those from 0x80 up, as in UTF-8 names, compare above
    // 0x7e and are refused instead of turning negative.
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0; ++at) {
        if (*at < 0x20 || *at > 0x7e || *at == '"' || *at == '\\') return false;
    }
    return true;
}

// The player's description ("d"): what compactJson writes for it. Names of plain ASCII, the
// common case, are written directly, without building the JSON value first.
std::string describe(Player* player, Engine::Int32 value) {
    if (writtenAsItStands(player->getAccount()) && writtenAsItStands(player->getName()) &&
        writtenAsItStands(player->getUUID())) {
        // Members stand in sorted key order (a, l, n, u, v, vl), as jsoncpp would write them, so
        // both paths give the same bytes. A new member has to be added to both paths, and here in
        // its sorted place.
        std::string text = "{\"a\":\"";
        text += player->getAccount();
        text += "\",\"l\":";
        text += std::to_string(player->getLevel());
        text += ",\"n\":\"";
        text += player->getName();
        text += "\",\"u\":\"";
        text += player->getUUID();
        text += "\",\"v\":";
        text += std::to_string(value);
        text += ",\"vl\":";
        text += std::to_string(player->getVipLevel());
        text += "}\n";
        return text;
    }
    // The order of these assignments does not matter, since a Json::Value object keeps its members
    // sorted by key.
    Json::Value described(Json::objectValue);
    described["l"] = player->getLevel();
    described["vl"] = player->getVipLevel();
    described["n"] = player->getName();
    described["a"] = player->getAccount();
    described["u"] = player->getUUID();
    described["v"] = value;
    return compactJson(described);
}

}  // namespace

RankSystem* RankSystem::mInstance = nullptr;

RankSystem::RankSystem() { mInstance = this; }

RankSystem::~RankSystem() {
    if (mInstance == this) mInstance = nullptr;
}

RankSystem* RankSystem::getInstance() { return mInstance; }

Engine::Int32 RankSystem::levelScore(Engine::Int32 level, Engine::Int32 experience,
                                     Engine::Int32 levelUpExperience) {
    float fraction = 0.0f;
    // Level 5 with 50 of 200 experience gives 5.25 and a score of 525. A level-up experience of 0
    // or less skips the division and leaves the fraction at 0.
    if (levelUpExperience > 0)
        fraction = static_cast<float>(experience) / static_cast<float>(levelUpExperience);
    // A full bar would otherwise add 1 and score as the next level: level 5 with 200 of 200 gives
    // 599, not 600. This also covers the case where both values are 0.
    if (levelUpExperience == experience) fraction = kFullLevelFraction;
    const float sum = static_cast<float>(level) + fraction;
    const float score = sum * 100.0f;
    return static_cast<Engine::Int32>(score);
}

std::map<std::string, std::string> RankSystem::buildParams(Engine::Int32 serverID, RankType type,
                                                           Player* player, Engine::Int32 value) {
    std::map<std::string, std::string> params;
    params["svrid"] = std::to_string(serverID);
    params["t"] = std::to_string(static_cast<int>(type));
    params["k"] = player->getUUID();
    params["v"] = std::to_string(value);
    params["d"] = describe(player, value);
    return params;
}

void RankSystem::send(RankType type, Player* player, Engine::Int32 value) {
    WorldOutbox* world = WorldOutbox::getInstance();
    if (world == nullptr || player == nullptr) return;
    world->sendRequest(kUpdateRanksPath, buildParams(world->getServerID(), type, player, value),
                       false, 0, HQT_None);
}

void RankSystem::logLevel(Player* player) {
    if (player == nullptr || player->getLevel() <= 1) return;
    send(RT_Level, player,
         levelScore(player->getLevel(), player->getExperience(),
                    Player::getLevelUpExperience(player->getLevel())));
}

void RankSystem::logVipLevel(Player* player) {
    if (player == nullptr || player->getVipLevel() <= 0) return;
    send(RT_VipLevel, player, player->getVipLevel());
}

void RankSystem::logBattlePoint(Player* player) {
    if (player == nullptr) return;
    // Read once, so that the value tested is the value sent.
    const Engine::Int32 battlePoint = player->getBattlePoint(false);
    if (battlePoint <= 0) return;
    send(RT_BattlePoint, player, battlePoint);
}

void RankSystem::logEndless(Player* player, int value) {
    if (player == nullptr || value <= 0) return;
    send(RT_Endless, player, value);
}

void RankSystem::logWalkingSteps(Player* player, int steps) {
    if (player == nullptr || steps <= 0) return;
    const std::time_t now = mClock ? mClock() : std::time(nullptr);
    auto last = mLastWalkingSteps.find(player->getUUID());
    // After a report at second 100, one at 105 is dropped and one at 110 is sent. If the clock has
    // been set back, to 95 say, the report also goes out and the stored time follows the clock,
    // instead of blocking the player until it catches up.
    if (last != mLastWalkingSteps.end() && now >= last->second &&
        now - last->second < kWalkingStepsInterval)
        return;
    // The time is noted before sending, so the interval starts even if send finds no WorldOutbox.
    mLastWalkingSteps[player->getUUID()] = now;
    send(RT_WalkingSteps, player, steps);
}
