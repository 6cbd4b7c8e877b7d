/*
 * Sends mail requests to the database and passes the answers to MailSystem. A request opens a
 * statement with beginQuery, adds its parameters in the order of the question marks and sends it
 * with endQuery; false means that it was not sent. Checks and loads run under a request number,
 * and mReceivers remembers which receiver each number stands for until the static callback takes
 * him out again. Changes use number 0, and their result is ignored.
 */
#include "Projects/Worldhost/Persistence/MailDB.h"

#include "Engine/Database/DBPacket.h"

MailDB* MailDB::mInstance = nullptr;

namespace {

// The question marks must match the parameters added below: saveMail takes three integers and
// eight texts, saveMailAll three and four. The flag is true for the two statements whose callbacks
// read rows.
const DBGateway::StatementRow kStatements[] = {
    {MailDB::ST_SaveMail, false, "call saveMail(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"},
    {MailDB::ST_SaveMailAll, false, "call saveMailAll(?, ?, ?, ?, ?, ?, ?);"},
    {MailDB::ST_CheckMail, true, "call checkMail(?);"},
    {MailDB::ST_LoadMail, true, "call loadMail(?);"},
    {MailDB::ST_ReadMail, false, "call readMail(?, ?);"},
    {MailDB::ST_DeleteMail, false, "call deleteMail(?, ?);"},
    {MailDB::ST_ClearMail, false, "call clearMail(?);"},
};

}  // namespace

MailDB::MailDB()
    : DBGateway("MailDB", "mail", kParamBufferSize, kResultBufferSize, kStatements,
                sizeof(kStatements) / sizeof(kStatements[0])) {
    // The callbacks are static and reach the object through this pointer; the instance built last
    // is the one they find.
    mInstance = this;
}

MailDB::~MailDB() {
    // Cleared only if it still points here, so a newer instance stays registered. This comes
    // before shutdown, so a check or load answer arriving during it finds no instance and returns.
    if (mInstance == this) mInstance = nullptr;
    shutdown();
}

MailDB* MailDB::getInstance() { return mInstance; }

Engine::Int32 MailDB::workerOf(const char* recverUUID) const {
    // Without a receiver there is nothing to hash; -1 is also what the requests that concern no
    // single receiver pass.
    if (!recverUUID || recverUUID[0] == '\0') return -1;
    return hashUUIDForDBSystem(recverUUID);
}

bool MailDB::saveMail(const MailSystem::Mail& mail) {
    if (!beginQuery(ST_SaveMail, 0, &onSaveData, workerOf(mail.mRecverUUID.c_str()))) {
        return false;
    }
    mDBSystem.addParamInteger(mServerID);
    mDBSystem.addParamInteger(static_cast<Engine::Int32>(mail.mCreateTime));
    mDBSystem.addParamInteger(static_cast<Engine::Int32>(mail.mValidTime));
    // The order is that of the eight text parameters of the statement; swapping two would store
    // them in each other's place without an error here.
    for (const std::string* text :
         {&mail.mSenderUUID, &mail.mSenderName, &mail.mRecverUUID, &mail.mRecverName, &mail.mHead,
          &mail.mBody, &mail.mResources, &mail.mItems}) {
        mDBSystem.addParamString(text->c_str());
    }
    return mDBSystem.endQuery();
}

bool MailDB::saveMailAll(const MailSystem::Mail& mail) {
    if (!beginQuery(ST_SaveMailAll, 0, &onSaveData, -1)) return false;
    mDBSystem.addParamInteger(mServerID);
    mDBSystem.addParamInteger(static_cast<Engine::Int32>(mail.mCreateTime));
    mDBSystem.addParamInteger(static_cast<Engine::Int32>(mail.mValidTime));
    // Sender and receiver are left out, since this statement has no parameters for them.
    for (const std::string* text : {&mail.mHead, &mail.mBody, &mail.mResources, &mail.mItems}) {
        mDBSystem.addParamString(text->c_str());
    }
    return mDBSystem.endQuery();
}

bool MailDB::beginReceiverQuery(SqlType statementID, Engine::DB::DBSystemCallback callback,
                                const char* recverUUID) {
    const char* uuid = recverUUID ? recverUUID : "";
    // Raised before the query is opened, so a failed attempt uses up its number and no later
    // request shares it.
    const Engine::UInt64 requestID = ++mRequestCounter;
    if (!beginQuery(statementID, requestID, callback, workerOf(uuid))) return false;
    mDBSystem.addParamString(uuid);
    if (!mDBSystem.endQuery()) return false;
    // Entered only once the query is sent, so a failed one leaves no entry behind. This relies on
    // the callback running after this line; an earlier one would find no receiver.
    mReceivers[requestID] = uuid;
    return true;
}

bool MailDB::checkMail(const char* recverUUID) {
    return beginReceiverQuery(ST_CheckMail, &onCheckMail, recverUUID);
}

bool MailDB::loadMail(const char* recverUUID) {
    return beginReceiverQuery(ST_LoadMail, &onLoadMails, recverUUID);
}

bool MailDB::readMail(Engine::UInt32 uuid, const char* recverUUID) {
    // A null receiver is accepted: workerOf answers -1 and the parameter becomes an empty text.
    if (!beginQuery(ST_ReadMail, 0, &onSaveData, workerOf(recverUUID))) return false;
    mDBSystem.addParamInteger(static_cast<Engine::Int32>(uuid));
    mDBSystem.addParamString(recverUUID ? recverUUID : "");
    return mDBSystem.endQuery();
}

bool MailDB::deleteMail(Engine::UInt32 uuid, const char* recverUUID) {
    if (!beginQuery(ST_DeleteMail, 0, &onSaveData, workerOf(recverUUID))) return false;
    mDBSystem.addParamInteger(static_cast<Engine::Int32>(uuid));
    mDBSystem.addParamString(recverUUID ? recverUUID : "");
    return mDBSystem.endQuery();
}

bool MailDB::clearMail() {
    if (!beginQuery(ST_ClearMail, 0, &onSaveData, -1)) return false;
    mDBSystem.addParamInteger(mServerID);
    return mDBSystem.endQuery();
}

std::string MailDB::takeReceiver(Engine::UInt64 requestID) {
    auto found = mReceivers.find(requestID);
    // An unknown number, or one already taken, gives an empty receiver.
    if (found == mReceivers.end()) return std::string();
    // Moved out before the erase, which destroys the stored text. Removing the entry keeps the map
    // from growing with every request.
    std::string uuid = std::move(found->second);
    mReceivers.erase(found);
    return uuid;
}

void MailDB::onSaveData(bool, unsigned long, int, Engine::DB::DBPacket&) {}

void MailDB::onCheckMail(bool isOk, unsigned long customParam, int, Engine::DB::DBPacket& packet) {
    MailDB* db = getInstance();
    if (!db) return;
    // Taken before isOk is tested, so a failed check also gives up its entry.
    const std::string asked = db->takeReceiver(customParam);
    MailSystem* mail = MailSystem::getInstance();
    if (!mail || !isOk) return;
    // Starts at -1, so the count is read only after the packet has announced a row.
    Engine::Int32 rows = -1;
    packet >> rows;
    // A receiver without any row has no new mail.
    Engine::Int32 count = 0;
    if (rows > 0) packet >> count;
    mail->setNewMailNum(asked, count);
}

void MailDB::onLoadMails(bool isOk, unsigned long customParam, int, Engine::DB::DBPacket& packet) {
    MailDB* db = getInstance();
    if (!db) return;
    const std::string asked = db->takeReceiver(customParam);
    MailSystem* mail = MailSystem::getInstance();
    if (!mail) return;
    // A failed load skips only the rows; the steps after this block still run, so the loading
    // state ends in either case.
    if (isOk) {
        Engine::Int32 rows = -1;
        packet >> rows;
        for (Engine::Int32 i = 0; i < rows; ++i) {
            MailSystem::Mail row;
            Engine::Int32 toAll = 0;
            // The packet is read in sequence, so each column must be taken in its place. toAll is
            // not used afterwards but has to be read to reach the next one.
            packet >> row.mUUID >> toAll >> row.mRead >> row.mCreateTime >> row.mValidTime;
            row.mSenderUUID = readText(packet);
            row.mSenderName = readText(packet);
            row.mRecverUUID = readText(packet);
            row.mRecverName = readText(packet);
            row.mHead = readText(packet);
            row.mBody = readText(packet);
            row.mResources = readText(packet);
            row.mItems = readText(packet);
            // Every row carries the asked receiver; the cache is keyed by him either way.
            row.mRecverUUID = asked;
            mail->setCacheMail(row);
        }
    }
    // Loading ends before setMailInfo is called, and both come after the last row is in the cache.
    mail->setLoading(false);
    mail->setMailInfo(asked);
}
