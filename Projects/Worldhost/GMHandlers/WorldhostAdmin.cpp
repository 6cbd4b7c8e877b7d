/*
 * Carries out operator commands on the running world. Kicks and bans look the player up by name
 * and act on the live object; a ban on somebody who is not found there is queued as an offline
 * load that carries the ban time. Notices and LED messages pass through to PythonEngine. The
 * switched-off features sit in a map that is flattened into a cached string, and
 * notifyPlayerUIClosed sends that string, so a change to the map reaches a client only after the
 * string is rebuilt.
 */
#include <cstring>
#include <ctime>

#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

// Admin services: kicks, bans, board notices and LED messages, and the switched-off client
// features. The GM thread calls them under the world lock, the main thread inside its frame.

namespace bp = boost::python;

namespace {

// Positions of the values of one board notice as the scripts hand it over.
constexpr int kNoticeUUID = 0;
constexpr int kNoticeIndex = 1;
constexpr int kNoticeValid = 2;
constexpr int kNoticeStartTime = 3;
constexpr int kNoticeHead = 4;
constexpr int kNoticeBody = 5;
constexpr int kNoticeStopTime = 6;
// The shortest entry getAllNotice accepts; values beyond the seventh are ignored.
constexpr int kNoticeValueCount = 7;

}  // namespace

void Worldhost::kickPlayer(const char* name) {
    Player* player = mPlayerSet.getPlayerByName(name != nullptr ? name : "");
    if (player == nullptr) return;
    player->saveAllToDB();
    // The save above does not depend on a connection: a player with client ID -1 has been saved
    // too, there is just nothing to shut down.
    if (player->getClientID() != -1 && mServer)
        (void)mServer->shutdownClient(player->getClientID());
}

void Worldhost::kickAllPlayers() {
    if (!mServer) return;
    // The map's values are player indexes, so each is resolved again through getPlayer and skipped
    // when it yields null.
    for (const auto& entry : mPlayerSet.getAllPlayersByName()) {
        Player* player = mPlayerSet.getPlayer(entry.second);
        if (player != nullptr && player->getClientID() != -1) {
            (void)mServer->shutdownClient(player->getClientID());
        }
    }
}

void Worldhost::forbidLogin(const char* name, int forbiddenTime) {
    if (name == nullptr) return;
    if (Player* player = mPlayerSet.getPlayerByName(name)) {
        player->setForbiddenLogin(forbiddenTime);
        player->saveToDB();
        return;
    }
    // The ban time travels as the first parameter of the load and the operation type tells what it
    // is for; the other three parameters are zero.
    if (!queueOfflinePlayerLoad(name, OPLO_ForForbiddenLogin, forbiddenTime, 0, 0, 0)) {
        mLogger.error("Load player %s for a login ban failed.", Engine::StringUtils::logText(name).c_str());
    }
}

// Takes the same two paths as forbidLogin, differing in the field set on a live player and in the
// operation type of the offline load.
void Worldhost::forbidChat(const char* name, int forbiddenTime) {
    if (name == nullptr) return;
    if (Player* player = mPlayerSet.getPlayerByName(name)) {
        player->setForbiddenChat(forbiddenTime);
        player->saveToDB();
        return;
    }
    if (!queueOfflinePlayerLoad(name, OPLO_ForForbiddenChat, forbiddenTime, 0, 0, 0)) {
        mLogger.error("Load player %s for a chat ban failed.", Engine::StringUtils::logText(name).c_str());
    }
}

void Worldhost::modifyNotice(std::string uuid, int index, Engine::Int8 valid, int startTime,
                             int stopTime, std::string head, std::string body) {
    PythonEngine::addBoard(uuid, index, valid, startTime, stopTime, head, body);
}

// Appends to notices without clearing it first. An entry that cannot be read ends the loop: if the
// third of five is malformed, the first two stay in the vector and the last two are not read.
void Worldhost::getAllNotice(std::vector<Notice>& notices) {
    const bp::list board = PythonEngine::getBoard();
    try {
        const bp::ssize_t count = bp::len(board);
        for (bp::ssize_t i = 0; i < count; ++i) {
            const bp::object element = board[i];
            if (bp::len(element) < kNoticeValueCount) {
                // Raised as a Python error so that this check, the text checks and a failed
                // extract all end in the one catch below.
                PyErr_SetString(PyExc_ValueError, "a board notice has seven values");
                bp::throw_error_already_set();
            }
            Notice notice;
            if (!fromPyText(element[kNoticeUUID], notice.mUUID) ||
                !fromPyText(element[kNoticeHead], notice.mHead) ||
                !fromPyText(element[kNoticeBody], notice.mBody)) {
                PyErr_SetString(PyExc_TypeError, "a board notice text is not a str");
                bp::throw_error_already_set();
            }
            notice.mIndex = bp::extract<Engine::Int32>(element[kNoticeIndex]);
            // Read as a 32-bit integer and then narrowed, so the low eight bits are what is kept:
            // 1 stays 1, 256 becomes 0.
            notice.mValid = static_cast<Engine::Int8>(
                static_cast<Engine::Int32>(bp::extract<Engine::Int32>(element[kNoticeValid])));
            notice.mStartTime = bp::extract<Engine::Int32>(element[kNoticeStartTime]);
            notice.mStopTime = bp::extract<Engine::Int32>(element[kNoticeStopTime]);
            notices.push_back(notice);
        }
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
    }
}

void Worldhost::addLed(const char* uuid, int loopTime, int bTime, int eTime, const char* msg) {
    PythonEngine::addLed(uuid != nullptr ? uuid : "", loopTime, bTime, eTime,
                         msg != nullptr ? msg : "");
}

bp::list Worldhost::getLed() { return PythonEngine::getLed(); }

bool Worldhost::loadUIClosed(const char* path) {
    Engine::TabFile table;
    if (!table.load(path)) return false;
    // Cleared after the table has loaded, so a failed load leaves both the map and the cached
    // string as they were.
    mUIClosed.clear();
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        // The name is the key and the 1 merely marks it as present, so a name repeated in the
        // table collapses into one entry.
        mUIClosed[table.getString(row, 0, "")] = 1;
    }
    updateUIClosedCachedString();
    return true;
}

// Changes the map alone, as removeUIClosed does; call updateUIClosedCachedString afterwards, once
// for any number of changes.
void Worldhost::addUIClosed(const char* uiName) { mUIClosed[uiName != nullptr ? uiName : ""] = 1; }

void Worldhost::removeUIClosed(const char* uiName) {
    mUIClosed.erase(uiName != nullptr ? uiName : "");
}

// Puts a comma after each name, the last one included: a map with A and B gives "A,B," and an
// empty map gives an empty string.
void Worldhost::updateUIClosedCachedString() {
    mUIClosedCacheString.clear();
    for (const auto& entry : mUIClosed) {
        mUIClosedCacheString += entry.first;
        mUIClosedCacheString += ',';
    }
}

void Worldhost::notifyPlayerUIClosed(GameClient* client) {
    if (client == nullptr || client->getClientID() == -1) return;
    // Counts the text alone, not the id byte or this field. For "Bag," it is 4, and the whole
    // message is 1 + 4 + 4 = 9 bytes.
    const Engine::Int32 length = static_cast<Engine::Int32>(mUIClosedCacheString.size());
    std::string message(1, static_cast<char>(kUIClosedId));
    // The length goes out as its raw bytes in the host's byte order.
    message.append(reinterpret_cast<const char*>(&length), sizeof(length));
    message += mUIClosedCacheString;
    (void)sendToClient(client->getClientID(), message);
}
