#pragma once

#include <string>

#include "Engine/Types.h"

// Player mail: the mail store on the mail database. Main thread only.
class MailSystem {
public:
    // One mail. Resources are "%d,%d;" entries (resource id, count), items "%d,%d,%d;"
    // entries (item type, item id, count).
    struct Mail {
        std::string mUUID;  // given by the mail store
        std::string mSenderUUID;
        std::string mSenderName;
        std::string mRecverUUID;
        std::string mRecverName;  // empty: every player
        std::string mHead;
        std::string mBody;
        std::string mResources;
        std::string mItems;
        Engine::UInt32 mRead = 0;  // 1: new, with attachments
        Engine::UInt32 mCreateTime = 0;
        Engine::UInt32 mValidTime = 0;
    };

    MailSystem();
    ~MailSystem();
    MailSystem(const MailSystem&) = delete;
    MailSystem& operator=(const MailSystem&) = delete;

    static MailSystem* getInstance();

    // Queues the mail database's clean-up of this server's mail; harmless when the mail
    // database never started.
    void clearMail();

private:
    static MailSystem* mInstance;
};
