#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Public/BattleGameDefine.h"

// What a battle server tells one player, one typed event per message of the player protocol.
// Player indices are the participants' indices within their battle.
namespace bot {

struct Point {
    float x = 0;
    float y = 0;
};

struct Login {
    bool ok = false;
    Engine::Int32 playerIndex = -1;
    Engine::Int32 campID = -1;
};
struct GameInit {
    Engine::Int32 mapID = 0;
    std::map<Engine::Int32, std::vector<Engine::Int32>> models;  // actor class -> model ids
    std::vector<Engine::Int32> weapons;
};
struct GameStart {};
struct GameOver {};
struct MoveTo {
    Engine::Int32 playerIndex = -1;
    float speed = 0;
    Point from;
    Point to;
};
struct StopMove {
    Engine::Int32 playerIndex = -1;
    Point at;
};
struct SwitchActor {
    Engine::Int32 playerIndex = -1;
    Engine::Int32 actorClass = 0;
};
struct CastSkill {
    Engine::Int32 playerIndex = -1;
    Engine::Int32 skillID = 0;
    Point at;
    Point direction;
};
// The server refused one of this player's casts; result is the refusal reason (1 means done).
struct CastSkillResult {
    Engine::Int32 result = 0;
};
struct CreatePlayer {
    Engine::Int32 playerIndex = -1;
    Point at;
    Point direction;
    BattleGame::PlayerDesc desc;
};
struct RemovePlayer {
    Engine::Int32 playerIndex = -1;
};
struct PlayerQuit {
    Engine::Int32 playerIndex = -1;
};
struct PlayerRevive {
    Engine::Int32 playerIndex = -1;
};
struct Damage {
    Engine::Int32 casterIndex = -1;
    Engine::Int32 targetIndex = -1;
    Engine::Int32 skillID = 0;
    Engine::Int32 damage = 0;
    Engine::Int32 curHP = 0;
    bool critical = false;
};
struct Heal {
    Engine::Int32 casterIndex = -1;
    Engine::Int32 targetIndex = -1;
    Engine::Int32 skillID = 0;
    Engine::Int32 heal = 0;
    Engine::Int32 curHP = 0;
    bool critical = false;
};
struct DefenseState {
    Engine::Int32 casterIndex = -1;
    Engine::Int32 targetIndex = -1;
    Engine::Int32 state = 0;
};
struct GameData {
    Engine::Int32 contestCampID = 0;
    Engine::Int32 contestProgress = 0;
    Engine::Int32 contestProgressMax = 0;
    Engine::Int32 occupationalCampID = 0;
};
struct ActorDead {
    Engine::Int32 playerIndex = -1;
    Engine::Int32 actorClass = 0;
    Engine::Int32 killByIndex = -1;
};
struct Cooldown {
    Engine::Int32 playerIndex = -1;
    Engine::Int32 actorClass = 0;
    Engine::Int32 skillID = 0;
    Engine::Int32 cooldown = 0;
};
// A message the bot could not read: an unknown id, or a length that breaks its record.
struct Malformed {
    std::string bytes;
};

using Event =
    std::variant<Login, GameInit, GameStart, GameOver, MoveTo, StopMove, SwitchActor, CastSkill,
                 CastSkillResult, CreatePlayer, RemovePlayer, PlayerQuit, PlayerRevive, Damage,
                 Heal, DefenseState, GameData, ActorDead, Cooldown, Malformed>;

// Decodes one server message; a message that breaks its record gives Malformed.
Event decode(const std::string& message);

}  // namespace bot
