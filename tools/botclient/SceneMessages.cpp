/*
 * Turns scene requests into raw bytes and received scene messages into plain structs, with no
 * state kept between calls. Outgoing messages are protocol records copied byte for byte. Incoming
 * data is first cut with messageLength, then handed to the parser for its id, which accepts only
 * the exact size. A message cut short therefore still gets a length, but its parser refuses it.
 */
#include "tools/botclient/SceneMessages.h"

#include <cstring>

#include "Projects/Worldhost/ProtocolData.h"

namespace BotScene {

namespace {

// Copies the record's memory as it lies, so the struct's layout and the host's byte order are the
// wire format; T must be trivially copyable.
template <typename T>
std::string bytesOf(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// A 64-byte name field up to its first zero.
std::string nameOf(const char (&field)[64]) { return std::string(field, strnlen(field, 64)); }

// Shared by entry snapshots and single arrivals, so a field added here reaches both.
LinePlayer readInfo(const MapPlayerInfo& info) {
    LinePlayer player;
    player.mIndex = info.mIndex;
    player.mName = nameOf(info.mName);
    player.mGuildName = nameOf(info.mGuildName);
    player.mJob = info.mJob;
    player.mTitle = info.mTitle;
    player.mWeaponID = info.mWeaponID;
    player.mWrapID = info.mWrapID;
    player.mClothesID = info.mClothesID;
    player.mX = info.mMapX;
    player.mY = info.mMapY;
    return player;
}

template <typename T>
bool readExact(const std::string& message, Engine::UInt8 id, T& record) {
    // The size test comes first, so an empty message fails before its first byte is read.
    if (message.size() != sizeof(T) || static_cast<Engine::UInt8>(message[0]) != id) return false;
    std::memcpy(&record, message.data(), sizeof(T));
    return true;
}

}  // namespace

std::string enterScene(Engine::Int32 sceneID) {
    const C2SEnterScene request{C2S_EnterScene, sceneID};
    return bytesOf(request);
}

std::string leaveScene() {
    const C2SLeaveScene request{C2S_LeaveScene};
    return bytesOf(request);
}

std::string moveTo(Engine::Int32 x, Engine::Int32 y) {
    // The record takes two coordinate pairs, and both get the same point.
    const C2SMoveTo request{C2S_MoveTo, x, y, x, y};
    return bytesOf(request);
}

// Reads the first byte before looking at rest, so the caller must have at least one byte.
Engine::Int32 messageLength(const char* message, Engine::Int32 rest) {
    Engine::Int64 whole = 0;
    switch (static_cast<Engine::UInt8>(message[0])) {
        case S2C_MoveTo:
            whole = sizeof(S2CMoveTo);
            break;
        case S2C_PlayerMoveIn:
            whole = sizeof(S2CPlayerMoveIn);
            break;
        case S2C_PlayerMoveOut:
            whole = sizeof(S2CPlayerMoveOut);
            break;
        case S2C_PlayerMoveTo:
            whole = sizeof(S2CPlayerMoveTo);
            break;
        case S2C_NotifyScene:
            whole = sizeof(S2CNotifyScene);
            break;
        case S2C_LeaveScene:
            whole = sizeof(S2CLeaveScene);
            break;
        case S2C_EnterScene: {
            S2CEnterScene header;
            // The player count can't be read until the whole header is there.
            if (rest < static_cast<Engine::Int32>(sizeof(header))) return rest;
            std::memcpy(&header, message, sizeof(header));
            if (header.mPlayerNum < 0) return rest;
            // The length grows with the count: two players add 2 * 158 = 316 bytes to the header.
            whole = static_cast<Engine::Int64>(sizeof(header)) +
                    static_cast<Engine::Int64>(sizeof(MapPlayerInfo)) * header.mPlayerNum;
            break;
        }
        default:
            return 0;
    }
    return whole <= rest ? static_cast<Engine::Int32>(whole) : rest;
}

// A known id is enough: a message cut short has its own size as length, which is above 0.
bool isSceneMessage(const std::string& message) {
    return !message.empty() &&
           messageLength(message.data(), static_cast<Engine::Int32>(message.size())) > 0;
}

bool parseEnterScene(const std::string& message, EnterScene& out) {
    S2CEnterScene header;
    if (message.size() < sizeof(header) || static_cast<Engine::UInt8>(message[0]) != S2C_EnterScene)
        return false;
    std::memcpy(&header, message.data(), sizeof(header));
    // The negative test must precede the cast to size_t, which would turn -1 into a huge count.
    if (header.mPlayerNum < 0 ||
        message.size() !=
            sizeof(header) + sizeof(MapPlayerInfo) * static_cast<size_t>(header.mPlayerNum))
        return false;
    // Filled apart and moved at the end, so out is replaced whole, with no players left from an
    // earlier snapshot.
    EnterScene scene;
    scene.mResult = header.mResult;
    scene.mSceneID = header.mSceneID;
    scene.mSceneIndex = header.mSceneIndex;
    for (Engine::Int16 i = 0; i < header.mPlayerNum; ++i) {
        MapPlayerInfo info;
        // Copied out because a record inside the string may not be aligned; player 2 starts 316
        // bytes after the header.
        std::memcpy(&info, message.data() + sizeof(header) + sizeof(info) * static_cast<size_t>(i),
                    sizeof(info));
        scene.mPlayers.push_back(readInfo(info));
    }
    out = std::move(scene);
    return true;
}

bool parseMoveIn(const std::string& message, LinePlayer& out) {
    S2CPlayerMoveIn arrival;
    if (!readExact(message, S2C_PlayerMoveIn, arrival)) return false;
    out = readInfo(arrival.mInfo);
    return true;
}

bool parseMoveOut(const std::string& message, Engine::Int32& index) {
    S2CPlayerMoveOut departure;
    if (!readExact(message, S2C_PlayerMoveOut, departure)) return false;
    index = departure.mIndex;
    return true;
}

bool parseWalk(const std::string& message, Engine::Int32& index, Engine::Int32& x,
               Engine::Int32& y) {
    S2CPlayerMoveTo walk;
    if (!readExact(message, S2C_PlayerMoveTo, walk)) return false;
    index = walk.mIndex;
    x = walk.mMapX;
    y = walk.mMapY;
    return true;
}

bool parseMoveAnswer(const std::string& message, Engine::Int32& ok) {
    S2CMoveTo answer;
    if (!readExact(message, S2C_MoveTo, answer)) return false;
    // Passed on as received; the return value tells only that the message was read, not that the
    // move was accepted.
    ok = answer.mOk;
    return true;
}

}  // namespace BotScene
