#pragma once

#include <map>
#include <string>

#include "Engine/Types.h"
#include "Projects/Worldhost/Character/ModifiedAttributeType.h"
#include "Projects/Worldhost/Links/HttpQueueType.h"
#include "Projects/Worldhost/Social/MailSystem.h"

class Item;
class Player;
class Role;

// Where the world's domain classes (players, guilds, chat, mail, databases, logs) reach the
// world server: notices to connections, mail delivery, web-centre requests and log rows.
// The world server registers itself here; tests put a recorder in its place.
// Main thread only.
class WorldOutbox {
public:
    virtual ~WorldOutbox() = default;

    // The registered outbox, or null (then every call-back does nothing).
    static WorldOutbox* getInstance() { return mInstance; }
    static void setInstance(WorldOutbox* outbox) { mInstance = outbox; }

    // A player value changed: its hook, then the notice to his connection when on line.
    virtual void notifyModified(Player* player, ModifiedAttributeType modifiedType, int value,
                                int absValue) = 0;
    // An item entered a player's container: the notice to the connection.
    virtual void notifyAddItem(Engine::Int32 clientID, Engine::Int32 type, Item* item,
                               Engine::Int32 index) = 0;
    // The shared-attribute notice to an on-line player.
    virtual void notifySharedAttr(Player* player) = 0;
    // Whether the player of a connection has a gift waiting.
    virtual void notifyPlayerHasGift(Engine::Int32 clientID, bool hasGift) = 0;
    // One role's information to a connection.
    virtual void sendRoleInfo(Engine::Int32 clientID, Player* player, Role* role) = 0;
    // One chat line to a connection.
    virtual void sendChat(Engine::Int32 playerIndex, Engine::Int32 clientID, Engine::Int32 type,
                          Engine::Int32 channel, const char* name, const char* message) = 0;
    // Stores a mail and tells its receiver.
    virtual void addMail(MailSystem::Mail mail) = 0;
    // The new-mail tip to an on-line player.
    virtual void handlePlayerNewMailTip(Player* player) = 0;
    // A request to the web centre; returns the request id.
    virtual Engine::Int32 sendRequest(const std::string& uri,
                                      std::map<std::string, std::string> params, bool isPost,
                                      Engine::UInt64 customData, HttpQueueType queueType) = 0;
    // This world's server id.
    virtual Engine::Int32 getServerID() const = 0;
    // One account and character name of the accounts table.
    virtual void addAccount(const char* account, const char* name, Engine::Int32 oldServerID) = 0;
    // One operation log row.
    virtual void logToDB(const char* account, const char* name, Engine::Int32 level,
                         Engine::Int32 vipLevel, Engine::Int32 type, Engine::Int32 param0,
                         Engine::Int32 param1, Engine::Int32 param2, Engine::Int32 param3,
                         const char* paramDescription, const std::string& extraString) = 0;

private:
    static inline WorldOutbox* mInstance = nullptr;
};
