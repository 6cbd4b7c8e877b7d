#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "Engine/Types.h"
#include "Projects/Worldhost/Persistence/DBGateway.h"

// Gift codes and invitation codes with their database ("ActiveKeys"): queues the five
// procedure calls and keeps their answers until the frame takes them. Main thread only: the
// answers arrive inside update().
class ActiveKeyManager : public DBGateway {
public:
    // The answer of a redemption, as the client knows it.
    enum Result {
        R_Unknown = 0,
        R_Ok = 1,
        R_KeyInvalid = 2,
        R_KeyUsed = 3,
        R_AccountUsed = 4,
    };
    // A redemption's answer; mPlayerName and mPlayerUUID are the requesting player's unless
    // the database names him.
    struct UseResult {
        Engine::Int32 mResult = R_Unknown;
        Engine::Int32 mClientID = -1;
        std::string mPlayerName;
        std::string mPlayerUUID;
        std::string mHead;
        std::string mBody;
        std::string mResources;
        std::string mItems;
        Engine::UInt32 mCreateTime = 0;
        Engine::UInt32 mValidTime = 0;
        bool mHasReward = false;  // the answer carried a reward row
    };
    struct InvitationResult {
        Engine::Int32 mClientID = -1;
        std::string mAccount;
        Engine::Int32 mCount = 0;
        Engine::Int32 mExtra = 0;
    };
    struct InvitationValid {
        Engine::Int32 mClientID = -1;
        std::string mAccount;
        std::string mCode;
        Engine::Int32 mIsValid = 0;
    };
    enum SqlType {
        ST_UseActiveKey = 0,
        ST_CreateInvitationCode = 1,
        ST_CommitInvitation = 2,
        ST_CountInvitation = 3,
        ST_CheckInvitation = 4,
    };

    ActiveKeyManager();
    ~ActiveKeyManager();

    static ActiveKeyManager* getInstance();

    // Not started: nothing is queued and true is answered (playercreate: false).
    bool useActiveKey(Engine::Int32 clientID, const char* playerName, const char* playerUUID,
                      const char* playerAccount, Engine::Int32 playerCreateTime,
                      const char* activeKey);
    // Registers a new character with the invitation code its account carries.
    bool playercreate(const char* playerAccount, const char* invitationCode);
    bool commitInvitation(const char* myInvitationCode, const char* upInvitationCode);
    bool countInvitation(Engine::Int32 clientID, const char* playerAccount);
    bool checkInvitation(Engine::Int32 clientID, const char* playerAccount,
                         const char* invitationCode);

    bool hasUseActiveKeyResult(UseResult& result);
    bool hasInvitationResult(InvitationResult& result);
    bool hasInvitationValid(InvitationValid& result);

    // The invitation code of an account: the second of exactly two ";" pieces, else the
    // account itself.
    static std::string invitationCodeOf(const std::string& account);

    // The clock of reward times (tests fix it).
    void setClock(std::function<Engine::UInt32()> clock) { mClock = std::move(clock); }

    void setOpen(bool open) { mIsOpen = open; }
    bool isOpen() const { return mIsOpen; }

    static void onUseActiveKey(bool isOk, unsigned long customParam, int statementID,
                               Engine::DB::DBPacket& packet);
    static void onCountInvitation(bool isOk, unsigned long customParam, int statementID,
                                  Engine::DB::DBPacket& packet);
    static void onCheckInvitation(bool isOk, unsigned long customParam, int statementID,
                                  Engine::DB::DBPacket& packet);
    static void onNoAnswer(bool isOk, unsigned long customParam, int statementID,
                           Engine::DB::DBPacket& packet);

    static constexpr Engine::Int32 kParamBufferSize = 1048576;
    static constexpr Engine::Int32 kResultBufferSize = 104857600;

private:
    // The connection an invitation request was made for, forgotten once answered; -1 unknown.
    Engine::Int32 takeInvitationClient(Engine::UInt64 requestID);

    static ActiveKeyManager* mInstance;

    // The requesting player of each redemption in flight, by request id.
    std::map<Engine::UInt64, UseResult> mPending;
    // The client of each invitation request in flight, by request id.
    std::map<Engine::UInt64, Engine::Int32> mInvitationClients;
    Engine::UInt64 mRequestCounter = 0;
    std::deque<UseResult> mResults;
    std::deque<InvitationResult> mInvitationResult;
    std::deque<InvitationValid> mInvitationValid;
    std::function<Engine::UInt32()> mClock;
    bool mIsOpen;
};
