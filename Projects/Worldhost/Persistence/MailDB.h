#pragma once

#include <string>
#include <unordered_map>

#include "Engine/Types.h"
#include "Projects/Worldhost/Persistence/DBGateway.h"
#include "Projects/Worldhost/Social/MailSystem.h"

// The mail database gateway over the asynchronous query executor: stores, counts, lists,
// marks and purges mail. Requests that name a receiver run on the worker of the receiver's
// UUID, so one receiver's stores, marks and loads keep their order. Main thread only: results
// reach their callbacks only inside update().
class MailDB : public DBGateway {
public:
    enum SqlType {
        ST_Unknown = 0,
        ST_SaveMail = 1,
        ST_SaveMailAll = 2,
        ST_CheckMail = 3,
        ST_LoadMail = 4,
        ST_ReadMail = 5,
        ST_DeleteMail = 6,
        ST_ClearMail = 7,
    };

    MailDB();
    ~MailDB();

    static MailDB* getInstance();

    // Each queues one request; false when it could not be opened or queued.
    bool saveMail(const MailSystem::Mail& mail);
    bool saveMailAll(const MailSystem::Mail& mail);
    bool checkMail(const char* recverUUID);
    bool loadMail(const char* recverUUID);
    bool readMail(Engine::UInt32 uuid, const char* recverUUID);
    bool deleteMail(Engine::UInt32 uuid, const char* recverUUID);
    bool clearMail();

    static void onSaveData(bool isOk, unsigned long customParam, int statementID,
                           Engine::DB::DBPacket& packet);
    static void onCheckMail(bool isOk, unsigned long customParam, int statementID,
                            Engine::DB::DBPacket& packet);
    static void onLoadMails(bool isOk, unsigned long customParam, int statementID,
                            Engine::DB::DBPacket& packet);

    static constexpr Engine::Int32 kParamBufferSize = 52428800;
    static constexpr Engine::Int32 kResultBufferSize = 104857600;

private:
    // The worker of a receiver; the next in turn for a mail that names none.
    Engine::Int32 workerOf(const char* recverUUID) const;
    // Opens a reading request that remembers the receiver it asks for, so that an empty or
    // failed answer still names him.
    bool beginReceiverQuery(SqlType statementID, Engine::DB::DBSystemCallback callback,
                            const char* recverUUID);
    // The receiver a reading request asked for; forgotten once taken.
    std::string takeReceiver(Engine::UInt64 requestID);

    static MailDB* mInstance;

    // Main thread only
    std::unordered_map<Engine::UInt64, std::string> mReceivers;
    Engine::UInt64 mRequestCounter = 0;
};
