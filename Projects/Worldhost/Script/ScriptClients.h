#pragma once

#include "Engine/Types.h"

class Player;

// The game-client connections as the script bridge needs them: a player's connection, one
// message sent at once, a connection closed. Without one handed to
// Worldhost::setScriptClients the world uses the player's own connection id and the game
// listener. Main thread only.
class ScriptClients {
public:
    virtual ~ScriptClients() = default;

    // The connection id of the player when he is on line, -1 otherwise.
    virtual Engine::Int32 getClientID(Player& player) = 0;
    // Sends length bytes as one message (one frame) at once; false when nothing was sent.
    virtual bool sendDataDirect(Engine::Int32 clientID, const void* data, Engine::Int32 length) = 0;
    // Closes the connection.
    virtual void shutdownClient(Engine::Int32 clientID) = 0;
};
