/*
 * Sends gift-code and invitation requests to the database and sorts the answers into three queues
 * that the caller polls. A request that expects an answer takes a number from mRequestCounter and
 * leaves its requester in mPending or mInvitationClients under that number. The static callbacks
 * reach the object through mInstance, use the number to find the requester again, read the packet
 * column by column and queue a result. The has...() methods hand those results out one at a time,
 * oldest first. Requests without an answer use number 0 and onNoAnswer().
 */
#include "Projects/Worldhost/Social/ActiveKeyManager.h"

#include <ctime>

#include "Engine/Database/DBPacket.h"

ActiveKeyManager* ActiveKeyManager::mInstance = nullptr;

namespace {

// The question marks are filled by position, so the addParam calls of each method must match its
// statement in number and order; useActiveKey, for example, takes code, server id, name, UUID,
// account and creation time.
const DBGateway::StatementRow kStatements[] = {
    {ActiveKeyManager::ST_UseActiveKey, true, "call useActiveKey(?, ?, ?, ?, ?, ?);"},
    {ActiveKeyManager::ST_CreateInvitationCode, false, "call createInvitationCode(?, ?);"},
    {ActiveKeyManager::ST_CommitInvitation, true, "call commitInvitation(?, ?);"},
    {ActiveKeyManager::ST_CountInvitation, true, "call countInvitation(?);"},
    {ActiveKeyManager::ST_CheckInvitation, true, "call checkInvitation(?);"},
};

// Result sets of a redemption's answer.
constexpr int kSetResult = 0;
constexpr int kSetPlayer = 2;
// Also the last set read: the loop in onUseActiveKey() ends after it.
constexpr int kSetReward = 3;

// On an empty queue out stays untouched and the answer is false, so a caller can repeat the call
// until it fails to drain the queue.
template <typename T>
bool takeFront(std::deque<T>& queue, T& out) {
    if (queue.empty()) return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
}

}  // namespace

ActiveKeyManager::ActiveKeyManager()
    : DBGateway("ActiveKeyManager", "activekey", kParamBufferSize, kResultBufferSize, kStatements,
                sizeof(kStatements) / sizeof(kStatements[0])),
      mClock([] { return static_cast<Engine::UInt32>(std::time(nullptr)); }),
      mIsOpen(false) {
    // The database callbacks are static and find their object through this pointer.
    mInstance = this;
}

ActiveKeyManager::~ActiveKeyManager() {
    // Runs while mInstance is still set, so a callback arriving during the shutdown would still
    // find its object.
    shutdown();
    // A manager constructed after this one has taken over the pointer and must keep it.
    if (mInstance == this) mInstance = nullptr;
}

ActiveKeyManager* ActiveKeyManager::getInstance() { return mInstance; }

// Exactly one semicolon splits the account: "x;abc" gives "abc", while "abc" and "a;b;c" come back
// whole. "x;" gives an empty code.
std::string ActiveKeyManager::invitationCodeOf(const std::string& account) {
    const std::string::size_type first = account.find(';');
    if (first == std::string::npos || account.find(';', first + 1) != std::string::npos)
        return account;
    return account.substr(first + 1);
}

bool ActiveKeyManager::useActiveKey(Engine::Int32 clientID, const char* playerName,
                                    const char* playerUUID, const char* playerAccount,
                                    Engine::Int32 playerCreateTime, const char* activeKey) {
    if (!mStarted) return true;
    // Counting starts at 1, which keeps 0 for the requests without an answer. All requests share
    // the counter, so a number in mPending does not also occur in mInvitationClients.
    const Engine::UInt64 requestID = ++mRequestCounter;
    if (!beginQuery(ST_UseActiveKey, requestID, &onUseActiveKey, -1)) return false;
    // The code travels only as a statement parameter.
    mDBSystem.addParamString(activeKey != nullptr ? activeKey : "");
    mDBSystem.addParamInteger(mServerID);
    mDBSystem.addParamString(playerName != nullptr ? playerName : "");
    mDBSystem.addParamString(playerUUID != nullptr ? playerUUID : "");
    mDBSystem.addParamString(playerAccount != nullptr ? playerAccount : "");
    mDBSystem.addParamInteger(playerCreateTime);
    if (!mDBSystem.endQuery()) return false;
    // Stored only once the query is queued, so a failed call leaves no entry behind that no answer
    // would remove. The answer arrives in a later update() on this thread and therefore cannot
    // overtake this step.
    UseResult& pending = mPending[requestID];
    pending.mClientID = clientID;
    pending.mPlayerName = playerName != nullptr ? playerName : "";
    pending.mPlayerUUID = playerUUID != nullptr ? playerUUID : "";
    return true;
}

// The code is derived from the account and the parameter is ignored: account "x;abc" queues
// "x;abc" and "abc". A null account is treated as empty.
bool ActiveKeyManager::playercreate(const char* playerAccount, const char* invitationCode) {
    (void)invitationCode;
    if (!mStarted) return false;
    const std::string account = playerAccount != nullptr ? playerAccount : "";
    if (!beginQuery(ST_CreateInvitationCode, 0, &onNoAnswer, -1)) return false;
    mDBSystem.addParamString(account.c_str());
    mDBSystem.addParamString(invitationCodeOf(account).c_str());
    return mDBSystem.endQuery();
}

bool ActiveKeyManager::commitInvitation(const char* myInvitationCode,
                                        const char* upInvitationCode) {
    if (!mStarted) return true;
    if (!beginQuery(ST_CommitInvitation, 0, &onNoAnswer, -1)) return false;
    mDBSystem.addParamString(myInvitationCode != nullptr ? myInvitationCode : "");
    mDBSystem.addParamString(upInvitationCode != nullptr ? upInvitationCode : "");
    return mDBSystem.endQuery();
}

bool ActiveKeyManager::countInvitation(Engine::Int32 clientID, const char* playerAccount) {
    if (!mStarted) return true;
    const Engine::UInt64 requestID = ++mRequestCounter;
    if (!beginQuery(ST_CountInvitation, requestID, &onCountInvitation, -1)) return false;
    mDBSystem.addParamString(playerAccount != nullptr ? playerAccount : "");
    if (!mDBSystem.endQuery()) return false;
    // One map serves both invitation requests; the callback given to beginQuery decides how the
    // answer is read.
    mInvitationClients[requestID] = clientID;
    return true;
}

bool ActiveKeyManager::checkInvitation(Engine::Int32 clientID, const char* playerAccount,
                                       const char* invitationCode) {
    (void)playerAccount;
    if (!mStarted) return true;
    const Engine::UInt64 requestID = ++mRequestCounter;
    if (!beginQuery(ST_CheckInvitation, requestID, &onCheckInvitation, -1)) return false;
    mDBSystem.addParamString(invitationCode != nullptr ? invitationCode : "");
    if (!mDBSystem.endQuery()) return false;
    mInvitationClients[requestID] = clientID;
    return true;
}

bool ActiveKeyManager::hasUseActiveKeyResult(UseResult& result) {
    return takeFront(mResults, result);
}

bool ActiveKeyManager::hasInvitationResult(InvitationResult& result) {
    return takeFront(mInvitationResult, result);
}

bool ActiveKeyManager::hasInvitationValid(InvitationValid& result) {
    return takeFront(mInvitationValid, result);
}

// customParam is the request number. Each call queues one result, even when the query failed, so
// the requester can be told R_Unknown.
void ActiveKeyManager::onUseActiveKey(bool isOk, unsigned long customParam, int,
                                      Engine::DB::DBPacket& packet) {
    ActiveKeyManager* self = getInstance();
    if (self == nullptr) return;
    UseResult result;
    // Without a pending entry the result keeps its defaults, with client -1 and empty names.
    auto pending = self->mPending.find(customParam);
    if (pending != self->mPending.end()) {
        result = std::move(pending->second);
        self->mPending.erase(pending);
    }
    result.mResult = R_Unknown;
    if (isOk) {
        // Read once, so that the creation and expiry times of a reward share the same base.
        const Engine::UInt32 now = self->mClock();
        for (int set = 0; set <= kSetReward; ++set) {
            Engine::Int32 rows = -1;
            packet >> rows;
            // A negative row count ends the reading, and what the earlier sets delivered is kept.
            if (rows < 0) break;
            for (Engine::Int32 row = 0; row < rows; ++row) {
                if (set == kSetResult) {
                    packet >> result.mResult;
                } else if (set == kSetPlayer) {
                    std::string name = readText(packet);
                    std::string uuid = readText(packet);
                    // A row naming nobody keeps the requesting player.
                    if (!uuid.empty()) {
                        result.mPlayerName = std::move(name);
                        result.mPlayerUUID = std::move(uuid);
                    }
                } else if (set == kSetReward) {
                    Engine::Int32 channel = 0;
                    // The channel is not used, but it has to be read to reach the columns behind
                    // it. Every read here follows the column order.
                    packet >> channel;
                    result.mHead = readText(packet);
                    result.mBody = readText(packet);
                    result.mResources = readText(packet);
                    result.mItems = readText(packet);
                    Engine::Int32 validity = 0;
                    packet >> validity;
                    result.mCreateTime = now;
                    // The validity is a span in seconds added to the clock: at 1000 with a
                    // validity of 3600 the reward expires at 4600. With several rows the last one
                    // wins.
                    result.mValidTime = now + static_cast<Engine::UInt32>(validity);
                    result.mHasReward = true;
                }
            }
            // Set 1 carries no columns that are read: a row there would misalign the rest.
            if (set == 1 && rows > 0) break;
        }
    }
    self->mResults.push_back(std::move(result));
}

Engine::Int32 ActiveKeyManager::takeInvitationClient(Engine::UInt64 requestID) {
    auto client = mInvitationClients.find(requestID);
    if (client == mInvitationClients.end()) return -1;
    const Engine::Int32 clientID = client->second;
    mInvitationClients.erase(client);
    return clientID;
}

void ActiveKeyManager::onCountInvitation(bool isOk, unsigned long customParam, int,
                                         Engine::DB::DBPacket& packet) {
    ActiveKeyManager* self = getInstance();
    if (self == nullptr) return;
    // Taken before isOk is tested, so that a failed request also leaves the map.
    const Engine::Int32 clientID = self->takeInvitationClient(customParam);
    if (!isOk) return;
    Engine::Int32 rows = -1;
    packet >> rows;
    // A row count of 0 or below skips the loop and queues nothing.
    for (Engine::Int32 row = 0; row < rows; ++row) {
        InvitationResult result;
        result.mClientID = clientID;
        result.mAccount = readText(packet);
        packet >> result.mCount >> result.mExtra;
        // Rows with nothing to report are dropped: counts 0 and 0 are skipped, 0 and 2 are kept.
        if (result.mCount < 1 && result.mExtra < 1) continue;
        self->mInvitationResult.push_back(std::move(result));
    }
}

void ActiveKeyManager::onCheckInvitation(bool isOk, unsigned long customParam, int,
                                         Engine::DB::DBPacket& packet) {
    ActiveKeyManager* self = getInstance();
    if (self == nullptr) return;
    // Removes the map entry on failure too, as in onCountInvitation().
    const Engine::Int32 clientID = self->takeInvitationClient(customParam);
    if (!isOk) return;
    Engine::Int32 rows = -1;
    packet >> rows;
    for (Engine::Int32 row = 0; row < rows; ++row) {
        InvitationValid result;
        result.mClientID = clientID;
        result.mAccount = readText(packet);
        result.mCode = readText(packet);
        packet >> result.mIsValid;
        // Every row is passed on whatever mIsValid says, so the receiver has to test it.
        self->mInvitationValid.push_back(std::move(result));
    }
}

// Stands in as the callback where no result is awaited; a failure reported here is ignored.
void ActiveKeyManager::onNoAnswer(bool, unsigned long, int, Engine::DB::DBPacket&) {}
