/*
 * Lets code that knows only WorldOutbox reach the running server. The object holds nothing but a
 * reference to that server, so it has no state to keep in step with it.
 */
#pragma once

#include "Projects/Worldhost/WorldOutbox.h"

// A forward declaration is enough for a reference; the source file includes the full class to call
// its members.
class Worldhost;

// The world server as the domain classes' outbox: every call-back goes to the Worldhost
// member of the same name. Main thread only.
class WorldhostOutbox : public WorldOutbox {
public:
    // The server must outlive this object, which neither owns it nor can be pointed at another
    // one.
    explicit WorldhostOutbox(Worldhost& world) : mWorld(world) {}

    // With override, a signature that no longer matches the base stops the build instead of hiding
    // the method.
    void notifyModified(Player* player, ModifiedAttributeType modifiedType, int value,
                        int absValue) override;
    void notifyAddItem(Engine::Int32 clientID, Engine::Int32 type, Item* item,
                       Engine::Int32 index) override;
    void notifySharedAttr(Player* player) override;
    void notifyPlayerHasGift(Engine::Int32 clientID, bool hasGift) override;
    void sendRoleInfo(Engine::Int32 clientID, Player* player, Role* role) override;
    void sendChat(Engine::Int32 playerIndex, Engine::Int32 clientID, Engine::Int32 type,
                  Engine::Int32 channel, const char* name, const char* message) override;
    // Taken by value: a caller done with its mail can move it in.
    void addMail(MailSystem::Mail mail) override;
    void handlePlayerNewMailTip(Player* player) override;
    Engine::Int32 sendRequest(const std::string& uri, std::map<std::string, std::string> params,
                              bool isPost, Engine::UInt64 customData,
                              HttpQueueType queueType) override;
    Engine::Int32 getServerID() const override;
    void addAccount(const char* account, const char* name, Engine::Int32 oldServerID) override;
    void logToDB(const char* account, const char* name, Engine::Int32 level, Engine::Int32 vipLevel,
                 Engine::Int32 type, Engine::Int32 param0, Engine::Int32 param1,
                 Engine::Int32 param2, Engine::Int32 param3, const char* paramDescription,
                 const std::string& extraString) override;

private:
    // Set at construction
    Worldhost& mWorld;
};
