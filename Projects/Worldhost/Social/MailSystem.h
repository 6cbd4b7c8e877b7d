#pragma once

#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Types.h"

// Player mail: the cache of loaded mail lists in front of the mail database. Main thread only.
class MailSystem {
public:
    // One mail. Resources are "%d,%d;" entries (resource id, count), items "%d,%d,%d;"
    // entries (item type, item id, count).
    struct Mail {
        Engine::UInt32 mRead = 0;  // 1: new, 0: read
        Engine::UInt32 mUUID = 0;  // the mail id given by the mail store
        Engine::UInt32 mCreateTime = 0;
        Engine::UInt32 mValidTime = 0;  // end time in seconds since the epoch; 0: never ends
        std::string mSenderUUID;
        std::string mSenderName;
        std::string mRecverUUID;
        std::string mRecverName;  // empty: every player of the server
        std::string mHead;
        std::string mBody;
        std::string mResources;
        std::string mItems;
    };

    // One finished mail-list load, for the receiver named by mPlayerUUID.
    struct MailInfo {
        bool mIsOk = false;
        bool mHasResult = false;  // the player has cached mails
        std::string mPlayerUUID;
        std::vector<Mail> mMails;  // in mail-id order
    };

    MailSystem();
    ~MailSystem();
    MailSystem(const MailSystem&) = delete;
    MailSystem& operator=(const MailSystem&) = delete;

    static MailSystem* getInstance();

    // Stores the mail: for its receiver, or for every player of the server when it names no
    // receiver. Nothing without the mail database.
    void addMail(const Mail& mail);
    // Asks for the receiver's number of new mails (answered through setNewMailNum).
    void checkMail(const std::string& recverUUID);
    // Reloads the receiver's list; false without the mail database. The result is queued
    // for hasMailInfo once the rows have arrived.
    bool loadMail(const std::string& recverUUID);
    // Marks a new cached mail read, or removes a cached mail, and stores that; false when the
    // receiver's cache does not hold the mail (or, for readMail, holds it read).
    bool readMail(Engine::UInt32 uuid, const std::string& recverUUID);
    bool deleteMail(Engine::UInt32 uuid, const std::string& recverUUID);
    // True when the receiver's cache holds the mail and it is new; then its attachment texts
    // are copied out.
    bool getMailReward(Engine::UInt32 uuid, const std::string& recverUUID,
                       std::string& resources, std::string& items) const;
    // Queues the mail database's clean-up of this server's expired mail; harmless when the
    // mail database never started.
    void clearMail();

    // Answers of the mail database. A count above 0 tips the receiver when he is loaded.
    void setNewMailNum(const std::string& recverUUID, Engine::Int32 count);
    void setCacheMail(const Mail& mail);
    void setLoading(bool loading) { mLoading = loading; }
    void setMailInfo(const std::string& playerUUID);

    bool isLoading() const { return mLoading; }
    // The last new-mail count answered for the receiver; 0 when none was.
    Engine::Int32 getNewMailNum(const std::string& recverUUID) const;
    // The receiver's cached mail, or none.
    const Mail* getCacheMail(const std::string& recverUUID, Engine::UInt32 uuid) const;
    // Moves the oldest finished load into info; false when none waits.
    bool hasMailInfo(MailInfo& info);

private:
    static MailSystem* mInstance;

    // Main thread only
    std::unordered_map<std::string, std::map<Engine::UInt32, Mail>> mCache;
    std::unordered_map<std::string, Engine::Int32> mNewMailNum;
    std::deque<MailInfo> mMailInfo;
    bool mLoading = false;
};
