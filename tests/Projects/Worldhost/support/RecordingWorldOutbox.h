/*
 * Test double that stands in for the world's outbox and turns each outgoing call into data a test
 * can read afterwards. Every override except getServerID first appends its own name to one shared
 * list, then a record to the list of its kind, so order across kinds and details within a kind can
 * both be checked. Nothing is sent or saved, and no list is emptied here. There is no lock, so
 * calls and reads must not overlap between threads.
 */
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Projects/Worldhost/WorldOutbox.h"

// Records every call-back the domain classes make instead of reaching a world server;
// registers itself as the process's outbox while it lives. Calls holds the names in order,
// the other lists what each kind carried.
class RecordingWorldOutbox : public WorldOutbox {
public:
    // The pointer is kept as passed, not the player's state, so a test that follows it later sees
    // the player as it is then, and must do so while the player still exists.
    struct Modified {
        Player* mPlayer;
        ModifiedAttributeType mType;
        int mValue;
        int mAbsValue;
    };
    struct RoleInfo {
        Engine::Int32 mClientID;
        Player* mPlayer;
        Role* mRole;
    };
    // The texts are copied into strings, so a record stays readable after the caller's buffers are
    // gone.
    struct Chat {
        Engine::Int32 mPlayerIndex;
        Engine::Int32 mClientID;
        Engine::Int32 mType;
        Engine::Int32 mChannel;
        std::string mName;
        std::string mMessage;
    };
    struct Request {
        std::string mUri;
        std::map<std::string, std::string> mParams;
        bool mIsPost;
        Engine::UInt64 mCustomData;
        HttpQueueType mQueueType;
    };
    struct Account {
        std::string mAccount;
        std::string mName;
        Engine::Int32 mOldServerID;
    };
    struct LogRow {
        std::string mAccount;
        std::string mName;
        Engine::Int32 mType;
        Engine::Int32 mParams[4];
        std::string mDescription;
        std::string mExtra;
    };

    explicit RecordingWorldOutbox(Engine::Int32 serverID = 1) : mServerID(serverID) {
        // The previous outbox must be read before this one takes its place, or the destructor
        // would put back a pointer to this object.
        mPrevious = WorldOutbox::getInstance();
        WorldOutbox::setInstance(this);
    }
    // Restoring the saved outbox lets recorders nest, provided they are destroyed in reverse order
    // of creation.
    ~RecordingWorldOutbox() override { WorldOutbox::setInstance(mPrevious); }
    // A copy would never have registered itself, yet its destructor would still reset the
    // process's outbox.
    RecordingWorldOutbox(const RecordingWorldOutbox&) = delete;
    RecordingWorldOutbox& operator=(const RecordingWorldOutbox&) = delete;

    void notifyModified(Player* player, ModifiedAttributeType modifiedType, int value,
                        int absValue) override {
        calls.push_back("notifyModified");
        modified.push_back({player, modifiedType, value, absValue});
    }
    // The two unnamed arguments are dropped, so a test cannot check them here.
    void notifyAddItem(Engine::Int32 clientID, Engine::Int32, Item* item, Engine::Int32) override {
        calls.push_back("notifyAddItem");
        addedItems.emplace_back(clientID, item);
    }
    void notifySharedAttr(Player* player) override {
        calls.push_back("notifySharedAttr");
        sharedAttr.push_back(player);
    }
    void notifyPlayerHasGift(Engine::Int32 clientID, bool hasGift) override {
        calls.push_back("notifyPlayerHasGift");
        gifts.emplace_back(clientID, hasGift);
    }
    void sendRoleInfo(Engine::Int32 clientID, Player* player, Role* role) override {
        calls.push_back("sendRoleInfo");
        roleInfos.push_back({clientID, player, role});
    }
    void sendChat(Engine::Int32 playerIndex, Engine::Int32 clientID, Engine::Int32 type,
                  Engine::Int32 channel, const char* name, const char* message) override {
        calls.push_back("sendChat");
        // A null name or message is stored as "", because building a std::string from a null
        // pointer is undefined; the two cases look alike in the record.
        chats.push_back({playerIndex, clientID, type, channel, name != nullptr ? name : "",
                         message != nullptr ? message : ""});
    }
    void addMail(MailSystem::Mail mail) override {
        calls.push_back("addMail");
        mails.push_back(std::move(mail));
    }
    void handlePlayerNewMailTip(Player* player) override {
        calls.push_back("handlePlayerNewMailTip");
        mailTips.push_back(player);
    }
    Engine::Int32 sendRequest(const std::string& uri, std::map<std::string, std::string> params,
                              bool isPost, Engine::UInt64 customData,
                              HttpQueueType queueType) override {
        calls.push_back("sendRequest");
        requests.push_back({uri, std::move(params), isPost, customData, queueType});
        // The count after the append serves as a request number from 1: the first call returns 1
        // and its record is requests[0].
        return static_cast<Engine::Int32>(requests.size());
    }
    // A plain query, so it leaves no entry in the list of calls.
    Engine::Int32 getServerID() const override { return mServerID; }
    void addAccount(const char* account, const char* name, Engine::Int32 oldServerID) override {
        calls.push_back("addAccount");
        accounts.push_back(
            {account != nullptr ? account : "", name != nullptr ? name : "", oldServerID});
    }
    void logToDB(const char* account, const char* name, Engine::Int32, Engine::Int32,
                 Engine::Int32 type, Engine::Int32 param0, Engine::Int32 param1,
                 Engine::Int32 param2, Engine::Int32 param3, const char* paramDescription,
                 const std::string& extraString) override {
        calls.push_back("logToDB");
        // The four parameters keep their order, param0 in mParams[0] up to param3 in mParams[3];
        // the two unnamed integers are not kept.
        logs.push_back({account != nullptr ? account : "",
                        name != nullptr ? name : "",
                        type,
                        {param0, param1, param2, param3},
                        paramDescription != nullptr ? paramDescription : "",
                        extraString});
    }

    std::vector<std::string> calls;
    std::vector<Modified> modified;
    std::vector<std::pair<Engine::Int32, Item*>> addedItems;
    std::vector<Player*> sharedAttr;
    std::vector<std::pair<Engine::Int32, bool>> gifts;
    std::vector<RoleInfo> roleInfos;
    std::vector<Chat> chats;
    std::vector<MailSystem::Mail> mails;
    std::vector<Player*> mailTips;
    std::vector<Request> requests;
    std::vector<Account> accounts;
    std::vector<LogRow> logs;

private:
    const Engine::Int32 mServerID;
    WorldOutbox* mPrevious = nullptr;
};
