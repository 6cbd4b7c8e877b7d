/*
 * Passes outbox calls on to the world server, adding no checks, locks or queues of its own. A call
 * therefore runs to its end inside the server before it returns, and results come back unchanged.
 */
#include "Projects/Worldhost/WorldhostOutbox.h"

#include <utility>

#include "Projects/Worldhost/Worldhost.h"

// Can re-enter: a level change may grant a role, whose own notices are raised before this call
// returns.
void WorldhostOutbox::notifyModified(Player* player, ModifiedAttributeType modifiedType, int value,
                                     int absValue) {
    mWorld.notifyModified(player, modifiedType, value, absValue);
}

// The item pointer goes on as it came, without a null test here.
void WorldhostOutbox::notifyAddItem(Engine::Int32 clientID, Engine::Int32 type, Item* item,
                                    Engine::Int32 index) {
    mWorld.notifyAddItem(clientID, type, item, index);
}

// Has no effect for a null player or one without a connection, as the server's method returns
// early.
void WorldhostOutbox::notifySharedAttr(Player* player) { mWorld.notifySharedAttr(player); }

void WorldhostOutbox::notifyPlayerHasGift(Engine::Int32 clientID, bool hasGift) {
    mWorld.notifyPlayerHasGift(clientID, hasGift);
}

void WorldhostOutbox::sendRoleInfo(Engine::Int32 clientID, Player* player, Role* role) {
    mWorld.sendRoleInfo(clientID, player, role);
}

void WorldhostOutbox::sendChat(Engine::Int32 playerIndex, Engine::Int32 clientID,
                               Engine::Int32 type, Engine::Int32 channel, const char* name,
                               const char* message) {
    mWorld.sendChat(playerIndex, clientID, type, channel, name, message);
}

// The mail arrives by value and is moved on, which spares a second copy of its contents.
void WorldhostOutbox::addMail(MailSystem::Mail mail) { mWorld.addMail(std::move(mail)); }

void WorldhostOutbox::handlePlayerNewMailTip(Player* player) {
    mWorld.handlePlayerNewMailTip(player);
}

// The parameters are this call's own copy, so they can be moved into the server; the address is
// only referenced.
Engine::Int32 WorldhostOutbox::sendRequest(const std::string& uri,
                                           std::map<std::string, std::string> params, bool isPost,
                                           Engine::UInt64 customData, HttpQueueType queueType) {
    return mWorld.sendRequest(uri, std::move(params), isPost, customData, queueType);
}

Engine::Int32 WorldhostOutbox::getServerID() const { return mWorld.getServerID(); }

void WorldhostOutbox::addAccount(const char* account, const char* name, Engine::Int32 oldServerID) {
    mWorld.addAccount(account, name, oldServerID);
}

// The texts are handed over as pointers and references, so they must stay valid for the whole
// call.
void WorldhostOutbox::logToDB(const char* account, const char* name, Engine::Int32 level,
                              Engine::Int32 vipLevel, Engine::Int32 type, Engine::Int32 param0,
                              Engine::Int32 param1, Engine::Int32 param2, Engine::Int32 param3,
                              const char* paramDescription, const std::string& extraString) {
    mWorld.logToDB(account, name, level, vipLevel, type, param0, param1, param2, param3,
                   paramDescription, extraString);
}
