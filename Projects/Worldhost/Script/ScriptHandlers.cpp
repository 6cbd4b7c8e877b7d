// The world's services for the scripts: the text protocol (message 8), script menus (49) and
// players loaded by name for the scripts. Main thread, inside the frame (script lock held).
#include <cstring>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Script/ClientScriptErrors.h"
#include "Projects/Worldhost/Script/OfflinePlayerLoads.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Script/ScriptClients.h"
#include "Projects/Worldhost/Script/TextProtocol.h"
#include "Projects/Worldhost/Worldhost.h"

namespace bp = boost::python;

// Both a null player and, with ScriptClients set, one who is off line give -1, the value openMenu
// refuses; an installed ScriptClients takes precedence over the player's own id.
Engine::Int32 Worldhost::getScriptClientID(Player* player) {
    if (player == nullptr) {
        return -1;
    }
    return mScriptClients != nullptr ? mScriptClients->getClientID(*player) : player->getClientID();
}

void Worldhost::releasePlayerForScript(Player* player) {
    if (player == nullptr) {
        return;
    }
    // The id is kept in a local because it is still needed to find the client after
    // handlePlayerOffline. Once it is reset to -1 below, a second release skips this whole block.
    const Engine::Int32 clientID = player->getClientID();
    if (clientID != -1) {
        handlePlayerOffline(player);
        // The frame holds the client lock while the scripts run.
        if (GameClient* client = mGameClientSet.getClientByClientID(clientID)) {
            client->setStatus(GameClient::S_Disconnected);
            client->setPlayerUUID("");
            client->setPlayerIndex(-1);
        }
        player->setClientID(-1);
    }
    // Runs for connected and unconnected players alike, so a player loaded for a script loses his
    // offline entry here too.
    mOfflinePlayers.erase(player->getUUID());
}

// The two routes report success differently: ScriptClients returns true, while the server returns
// 0, hence the comparison. Without a server the answer is false.
bool Worldhost::sendToClient(Engine::Int32 clientID, const std::string& message) {
    const Engine::Int32 length = static_cast<Engine::Int32>(message.size());
    if (mScriptClients != nullptr) {
        return mScriptClients->sendDataDirect(clientID, message.data(), length);
    }
    return mServer && mServer->sendDataDirect(clientID, message.data(), length) == 0;
}

bool Worldhost::sendTextProtocol(Engine::Int32 clientID, const char* protocolName,
                                 const bp::object& data) {
    std::string message;
    // An encoding that fails, with kMaxPackData passed as the size limit, ends here with false and
    // nothing is sent.
    if (!TextProtocol::encode(protocolName, data, Engine::Net::Server::kMaxPackData, message)) {
        return false;
    }
    return sendToClient(clientID, message);
}

bool Worldhost::handleTextProtocol(Engine::Int32 clientID, Engine::Int32 playerIndex,
                                   const char* data, Engine::Int32 length) {
    // The frame is checked before any Python object is built. A good frame for an unknown player
    // is dropped quietly, but a malformed one goes on to the error handling below even without a
    // player.
    TextProtocol::Decoded decoded = TextProtocol::checkFrame(data, length);
    Player* player = mPlayerSet.getPlayer(playerIndex);
    if (decoded == TextProtocol::TPD_Ok && player == nullptr) {
        return false;
    }
    std::string name;
    bp::list values;
    if (decoded == TextProtocol::TPD_Ok) {
        try {
            decoded = TextProtocol::decode(data, length, name, values);
        } catch (const bp::error_already_set&) {
            // Stored once so that the error kind and the report name the same source line;
            // __LINE__ written twice in this statement would give different numbers.
            const int line = __LINE__;
            reportClientScriptError(
                allowClientLog(clientScriptErrorKind(__FILE__, line).c_str(), clientID), __FILE__,
                line);
            return false;
        }
    }
    // These two results cost the client its connection. Any other failure falls through to the
    // later test, which drops the message and leaves the connection open.
    if (decoded == TextProtocol::TPD_InvalidType || decoded == TextProtocol::TPD_OutOfBounds) {
        // The condition covers the log entry alone; the connection is closed whether or not the
        // message is logged.
        if (allowClientLog("TextProtocol", clientID))
            mLogger.error("%s", decoded == TextProtocol::TPD_InvalidType
                                    ? "Decode text protocol failed because of invalid data type."
                                    : "Decode text protocol failed because a value lies outside "
                                      "the message.");
        if (mScriptClients != nullptr) {
            mScriptClients->shutdownClient(clientID);
        } else if (mServer) {
            mServer->shutdownClient(clientID);
        }
        return false;
    }
    if (decoded != TextProtocol::TPD_Ok) {
        return false;
    }
    // The player cannot be null here, because a good frame without one returned earlier. The true
    // that follows says the message was handed to the scripts, not that the script method
    // succeeded.
    PythonEngine::invokeTextProtocol(player->getPyObject(), name.c_str(), values);
    return true;
}

bool Worldhost::processProtocol_TextProtocol(GameClient* client, const char* data, int length) {
    return handleTextProtocol(client->getClientID(), client->getPlayerIndex(), data, length);
}

bool Worldhost::openMenu(Engine::Int32 clientID, Engine::Int32 npcID, const char* message,
                         const bp::object& menuItems) {
    if (clientID == -1 || npcID == -1 || message == nullptr) {
        return false;
    }
    std::string encoded;
    if (!TextProtocol::encodeMenu(npcID, message, menuItems, Engine::Net::Server::kMaxPackData,
                                  encoded)) {
        return false;
    }
    return sendToClient(clientID, encoded);
}

// Queues the request and returns; the callback runs from processLoadPlayerForPython or later, not
// inside this call. A null name is stored as an empty string.
void Worldhost::loadPlayerForPython(const char* name, const bp::object& callback,
                                    const bp::object& extraParam) {
    LoadPlayerForPythonInfo request;
    request.mName = name != nullptr ? name : "";
    request.mCallback = callback;
    request.mExtraParam = extraParam;
    mLoadPlayerForPythonRequest.push_back(request);
}

void Worldhost::answerPlayerForPython(const LoadPlayerForPythonInfo& request,
                                      const bp::object& twin) {
    // Catching here keeps one failing callback from ending the loop in processLoadPlayerForPython
    // and losing the requests behind it.
    try {
        request.mCallback(twin, request.mExtraParam);
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
    }
}

void Worldhost::processLoadPlayerForPython() {
    // Requests that callbacks make now wait for the next frame.
    std::vector<LoadPlayerForPythonInfo> requests;
    // The swap also protects the loop: a callback that calls loadPlayerForPython appends to the
    // member vector, not to the one being iterated.
    requests.swap(mLoadPlayerForPythonRequest);
    for (const LoadPlayerForPythonInfo& request : requests) {
        Player* player = mPlayerSet.getPlayerByName(request.mName.c_str());
        if (player != nullptr) {
            answerPlayerForPython(request, player->getPyObject());
            continue;
        }
        // The request is stored under a new id before the load is queued, and the id travels as
        // the first parameter. With the counter at 4 the request is kept under 5, and the result
        // comes back with 5 in mParams[0], which is how applyPlayerLoadForPython finds it.
        const Engine::Int32 id = ++mLoadPlayerForPythonCounter;
        mLoadPlayerForPython[id] = request;
        if (!queueOfflinePlayerLoad(request.mName.c_str(), OPLO_ForPython, id, 0, 0, 0)) {
            // Nothing will answer it later.
            mLoadPlayerForPython.erase(id);
            answerPlayerForPython(request, bp::object());
        }
    }
}

void Worldhost::applyPlayerLoadForPython(const GameDB::OfflinePlayerInfo& info) {
    auto waiting = mLoadPlayerForPython.find(info.mParams[0]);
    if (waiting == mLoadPlayerForPython.end()) {
        return;
    }
    // Copied before the erase, which destroys the map entry, and removed before the callback runs,
    // so each request is answered once.
    const LoadPlayerForPythonInfo request = waiting->second;
    mLoadPlayerForPython.erase(waiting);
    // A failed load and a player no longer in the set are treated alike: the callback receives
    // None, so the script always gets an answer for a waiting request.
    Player* player = info.mIsOk ? mPlayerSet.getPlayer(info.mPlayerIndex) : nullptr;
    if (player == nullptr) {
        answerPlayerForPython(request, bp::object());
        return;
    }
    handlePlayerLoaded(player);
    // Registered first, so that the offline clear releases him whatever the callback does.
    mOfflinePlayers[player->getUUID()] = player->getIndex();
    answerPlayerForPython(request, player->getPyObject());
}

// Must pick its source by the same test as nextOfflinePlayerResult; if the two differed, loads
// would be queued in one place and their results looked for in the other.
bool Worldhost::queueOfflinePlayerLoad(const char* name, OfflinePlayerLoadOp opType,
                                       Engine::Int32 param0, Engine::Int32 param1,
                                       Engine::Int32 param2, Engine::Int32 param3) {
    if (mOfflinePlayerLoads != nullptr) {
        return mOfflinePlayerLoads->loadOfflinePlayer(name, opType, param0, param1, param2, param3);
    }
    return mGameDB.loadOfflinePlayer(name, opType, param0, param1, param2, param3);
}

bool Worldhost::nextOfflinePlayerResult(GameDB::OfflinePlayerInfo& info) {
    if (mOfflinePlayerLoads != nullptr) {
        return mOfflinePlayerLoads->hasLoadOfflinePlayerResult(info);
    }
    return mGameDB.hasLoadOfflinePlayerResult(info);
}
