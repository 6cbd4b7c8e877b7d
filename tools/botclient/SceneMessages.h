#pragma once

#include <string>
#include <vector>

#include "Engine/Types.h"

// The scene messages as a game client writes and reads them: entering and leaving a scene,
// walking, and the arrivals, departures and walks of the others on the line. Thread safe (no
// state).
namespace BotScene {

// One player of a map line as the server describes him (MapPlayerInfo, 158 bytes).
struct LinePlayer {
    Engine::Int32 mIndex = -1;
    std::string mName;
    std::string mGuildName;
    Engine::Int32 mJob = 0;
    Engine::Int32 mTitle = 0;
    Engine::Int32 mWeaponID = 0;
    Engine::Int32 mWrapID = 0;
    Engine::Int32 mClothesID = 0;
    Engine::Int32 mX = 0;
    Engine::Int32 mY = 0;
};

// An entry answer or map snapshot (S2CEnterScene and its players).
struct EnterScene {
    Engine::Int32 mResult = 0;
    Engine::Int32 mSceneID = 0;
    Engine::Int32 mSceneIndex = -1;
    std::vector<LinePlayer> mPlayers;
};

// Client messages.
std::string enterScene(Engine::Int32 sceneID);
std::string leaveScene();
std::string moveTo(Engine::Int32 x, Engine::Int32 y);

// The length of the scene message at the head of rest bytes (ids 14 to 17 and 43 to 45);
// 0 for other ids; rest when the message announces more than is there.
Engine::Int32 messageLength(const char* message, Engine::Int32 rest);
// True for the ids messageLength knows.
bool isSceneMessage(const std::string& message);

// Readers of whole messages; false, out unchanged, for a message of another id or length.
bool parseEnterScene(const std::string& message, EnterScene& out);
// S2CPlayerMoveIn.
bool parseMoveIn(const std::string& message, LinePlayer& out);
// S2CPlayerMoveOut: the index of the player who left.
bool parseMoveOut(const std::string& message, Engine::Int32& index);
// S2CPlayerMoveTo: who walks where.
bool parseWalk(const std::string& message, Engine::Int32& index, Engine::Int32& x,
               Engine::Int32& y);
// S2CMoveTo: 1 accepted, 0 refused.
bool parseMoveAnswer(const std::string& message, Engine::Int32& ok);

}  // namespace BotScene
