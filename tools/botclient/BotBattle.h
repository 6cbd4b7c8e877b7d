#pragma once

#include <string>

#include "Engine/Types.h"

// The battle messages a bot speaks with the world server: the battle server's address
// (149), the end of a battle (150), the answer to leaving (151), the revive offer (152) and
// the answer to asking for a revive (153).
namespace BotBattle {

// The length of a battle message at the head of rest bytes (rest when it announces more than
// is there), or 0 for other ids.
Engine::Int32 messageLength(const char* message, Engine::Int32 rest);

// Client messages, whole: leave the battle, ask to be revived.
std::string quitMessage();
std::string reviveMessage();

// Where the world sends the player to fight.
struct Start {
    Engine::Int32 mCampID = -1;
    std::string mHost;
    Engine::Int32 mPort = 0;
};
// The revive offer: the gold price, the seconds left and who killed the player.
struct ReviveOffer {
    Engine::Int32 mPrice = 0;
    Engine::Int32 mTimeLeft = 0;
    std::string mKillerName;
    std::string mKillerGuildName;
};
// The end of a battle for the player's camp.
struct Over {
    Engine::Int32 mCampID = -1;
    Engine::Int32 mResult = 0;
};

// Each is false when the message is not a whole message of its kind.
bool readStart(const std::string& message, Start& start);
bool readReviveOffer(const std::string& message, ReviveOffer& offer);
bool readOver(const std::string& message, Over& over);
// The result byte of the answers to leaving (151) and to asking for a revive (153).
bool readResult(const std::string& message, Engine::UInt8 id, Engine::Int8& result);

}  // namespace BotBattle
