#include <json/writer.h>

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
    const std::string document = buildStatusDocument();
    BattleOutbox* outbox = BattleOutbox::getInstance();
    if (!document.empty() && outbox != nullptr) {
        outbox->sendDataForSync(mWorldhostID, mGameIndex, document.data(),
                                static_cast<Int32>(document.size()));
    }
    notifyGameData(clients);
}

std::string Game::buildStatusDocument() {
    Json::Value root(Json::objectValue);
    root["CurContestCampID"] = mCurContestCampID;
    root["CurContestProgress"] = mCurContestProgress;
    root["CurOccupationalCampID"] = mCurOccupationalCampID;
    root["MaxContestPoint"] = mMaxContestPoint;
    Json::Value players(Json::arrayValue);
    for (auto& entry : mPlayers) {
        Player& player = entry.second;
        Json::Value item(Json::objectValue);
        if (!player.isAllActorDead()) {
            Json::Value actors(Json::arrayValue);
            for (const auto& hero : player.getAllActors()) {
                Actor* actor = getActor(hero.second);
                if (actor == nullptr) continue;
                Json::Value pair(Json::arrayValue);
                pair.append(hero.first);
                pair.append(actor->isDeath() ? 0 : actor->getCurHP());
                actors.append(pair);
            }
            item["Actors"] = actors;
            item["Status"] = 0;
        } else if (isPlayerWaitingRevive(player.getUUID())) {
            item["Actors"] = Json::Value(Json::arrayValue);
            item["Status"] = 1;
        }
        item["UUID"] = player.getUUID();
        players.append(item);
    }
    root["Players"] = players;
    try {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        std::ostringstream out;
        std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
        writer->write(root, &out);
        out << '\n';
        return out.str();
    } catch (const std::exception& e) {
        mLogger.error("Status document of game %d not written: %s", mGameIndex, e.what());
        return std::string();
    }
}
