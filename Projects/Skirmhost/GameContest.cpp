#include <json/writer.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>

#include "Projects/Skirmhost/BattleOutbox.h"
#include "Projects/Skirmhost/Game.h"
#include "Projects/Skirmhost/JsonData.h"

// The capture-point contest of a battle, its spawn points and its status document.

using Engine::Int32;

namespace {

constexpr const char* kMapSettingsPattern = "settings/Battle/BattleMap/map_%d.json";
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7e;

// An integer member, whatever it holds: a number is truncated into the Int32 range, anything
// else (text, array, missing) reads as 0.
Int32 readInteger(const Json::Value& value) {
    if (!value.isNumeric()) return 0;
    const double d = value.asDouble();
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(std::numeric_limits<Int32>::max())) {
        return std::numeric_limits<Int32>::max();
    }
    if (d <= static_cast<double>(std::numeric_limits<Int32>::min())) {
        return std::numeric_limits<Int32>::min();
    }
    return static_cast<Int32>(d);
}

bool readPoint(const Json::Value& value, Vector2& point) {
    if (!value.isArray() || value.size() < 2 || !value[0].isNumeric() || !value[1].isNumeric()) {
        return false;
    }
    point =
        Vector2(static_cast<float>(value[0].asDouble()), static_cast<float>(value[1].asDouble()));
    return true;
}

// The status text of the battle being synchronised, kept so that its storage is allocated once.
// Main thread only.
std::string& statusText() {
    static std::string text;
    return text;
}

void appendInteger(std::string& out, Int32 value) {
    char digits[16];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof(digits), value);
    out.append(digits, r.ptr);
}

// A text as the compact writer quotes it. Printable ASCII other than the quote and the
// backslash stands as it is; any other text (escapes, control or non-ASCII bytes) is quoted by
// the JSON library itself, so the bytes stay those of its writer.
void appendQuoted(std::string& out, const std::string& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return c >= kFirstPrintable && c <= kLastPrintable && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    try {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        std::ostringstream quoted;
        std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
        writer->write(Json::Value(text), &quoted);
        out += quoted.str();
    } catch (const std::exception&) {
        out += "\"\"";
    }
}

}  // namespace

void Game::applyMapSettings() {
    char path[128];
    std::snprintf(path, sizeof(path), kMapSettingsPattern, mGameDesc.mMapID);
    const Json::Value root = loadJsonData(path);
    if (!root.isObject()) return;
    const Json::Value& points = root["RefreshPoints"];
    if (points.isArray()) {
        for (const Json::Value& entry : points) {
            Vector2 point;
            if (readPoint(entry, point)) mRefreshPoints.push_back(point);
        }
    }
    Vector2 contest;
    if (readPoint(root["ContestPoint"], contest)) mContestPoint = contest;
    if (root["ContestAreaSize"].isNumeric()) {
        mContestArenaSize = static_cast<float>(root["ContestAreaSize"].asDouble());
    }
    if (root["ProtectedTime"].isNumeric()) mProtectedTime = readInteger(root["ProtectedTime"]);
    mMaxContestPoint = readInteger(root["MaxContestPoint"]);
    mContestPointPerInterval = readInteger(root["ContestPointPerInterval"]);
}

Vector2 Game::getCampRefreshPoint(Int32 campID) {
    auto it = mRefreshPointsByCamp.find(campID);
    if (it != mRefreshPointsByCamp.end()) return it->second;
    if (mRefreshPoints.empty()) return Vector2(0.0f, 0.0f);
    mCurRefreshPointIndex %= static_cast<Int32>(mRefreshPoints.size());
    const Vector2 point = mRefreshPoints[static_cast<size_t>(mCurRefreshPointIndex)];
    mRefreshPointsByCamp[campID] = point;
    ++mCurRefreshPointIndex;
    return point;
}

Vector2 Game::randomRefreshPoint() const {
    if (mRefreshPoints.empty()) return Vector2(0.0f, 0.0f);
    return mRefreshPoints[static_cast<size_t>(std::rand()) % mRefreshPoints.size()];
}

void Game::processContest() {
    std::map<Int32, Int32> counts;  // camp -> living participants inside the area
    std::vector<Int32> clients;
    for (auto& entry : mPlayers) {
        Player& player = entry.second;
        if (!player.isAllActorDead() &&
            Vector2::distance(player.getPosition(), mContestPoint) <= mContestArenaSize) {
            ++counts[player.getCampID()];
        }
        if (player.getClientID() != -1) clients.push_back(player.getClientID());
    }
    Int32 best = 0;
    Int32 leader = -1;
    bool tied = false;
    for (const auto& count : counts) {
        if (count.second > best) {
            best = count.second;
            leader = count.first;
            tied = false;
        } else if (count.second == best) {
            tied = true;
        }
    }
    if (best > 0 && !tied) {
        if (mCurContestCampID != leader) {
            mCurContestCampID = leader;
            mCurContestProgress = 0;
        }
        const Engine::Int64 sum =
            static_cast<Engine::Int64>(mCurContestProgress) + mContestPointPerInterval;
        if (sum >= mMaxContestPoint) {
            mCurOccupationalCampID = leader;
            mCurContestProgress = 0;
        } else {
            mCurContestProgress = static_cast<Int32>(sum);
        }
    }
    BattleOutbox* outbox = BattleOutbox::getInstance();
    if (outbox != nullptr) {
        std::string& document = statusText();
        document.clear();
        appendStatusDocument(document);
        outbox->sendDataForSync(mWorldhostID, mGameIndex, document.data(),
                                static_cast<Int32>(document.size()));
    }
    notifyGameData(clients);
}

std::string Game::buildStatusDocument() {
    std::string out;
    appendStatusDocument(out);
    return out;
}

// Written by hand in the compact writer's exact form (members in byte order of their names,
// no spaces, a closing line feed): a generic JSON tree for every battle each second costs
// more than the rest of the once-a-second step together.
void Game::appendStatusDocument(std::string& out) {
    out += "{\"CurContestCampID\":";
    appendInteger(out, mCurContestCampID);
    out += ",\"CurContestProgress\":";
    appendInteger(out, mCurContestProgress);
    out += ",\"CurOccupationalCampID\":";
    appendInteger(out, mCurOccupationalCampID);
    out += ",\"MaxContestPoint\":";
    appendInteger(out, mMaxContestPoint);
    out += ",\"Players\":[";
    bool firstPlayer = true;
    for (auto& entry : mPlayers) {
        Player& player = entry.second;
        if (!firstPlayer) out += ',';
        firstPlayer = false;
        out += '{';
        if (!player.isAllActorDead()) {
            out += "\"Actors\":[";
            bool firstActor = true;
            for (const auto& hero : player.getAllActors()) {
                Actor* actor = getActor(hero.second);
                if (actor == nullptr) continue;
                if (!firstActor) out += ',';
                firstActor = false;
                out += '[';
                appendInteger(out, hero.first);
                out += ',';
                appendInteger(out, actor->isDeath() ? 0 : actor->getCurHP());
                out += ']';
            }
            out += "],\"Status\":0,";
        } else if (isPlayerWaitingRevive(player.getUUID())) {
            out += "\"Actors\":[],\"Status\":1,";
        }
        out += "\"UUID\":";
        appendQuoted(out, player.getUUID());
        out += '}';
    }
    out += "]}\n";
}
