#pragma once

#include <functional>
#include <string>

#include "Engine/Types.h"

namespace Json {
class Value;
}

// The operation log of every feature: a log-database row and a structured record in the
// operation-log kit. Main thread only: the module state is set by TLogInit before any
// caller exists and released by TLogDestroy after the last one.

// Hands every value to Worldhost::logToDB; never fails towards the caller.
void dbLog(const char* account, const char* name, Engine::Int32 level, Engine::Int32 vipLevel,
           Engine::Int32 type, Engine::Int32 param0, Engine::Int32 param1, Engine::Int32 param2,
           Engine::Int32 param3, const char* paramDescription, std::string extraString);

// One operation-log entry as handed to dbLog.
struct DbLogRecord {
    std::string mAccount;
    std::string mName;
    Engine::Int32 mLevel = 0;
    Engine::Int32 mVipLevel = 0;
    Engine::Int32 mType = 0;
    Engine::Int32 mParams[4] = {};
    std::string mDescription;
    std::string mExtra;
};
// Test seam: sees every dbLog entry before it is written (an empty function: none).
void setDbLogObserver(std::function<void(const DbLogRecord&)> observer);

// A client's device description (JSON) as Json::Reader reads it, comments dropped; null when
// it does not parse. The value stays valid until the thread's next call. The last text read
// is kept: a login reads its client's description for each of its records and reports.
const Json::Value* parseDeviceDescription(const char* text);

// Writes the structured record(s) of the log type; types without a record format write
// nothing.
void Tlog(Engine::Int32 serverID, const char* account, const char* name, Engine::Int32 level,
          Engine::Int32 vipLevel, Engine::Int32 type, Engine::Int32 param0, Engine::Int32 param1,
          Engine::Int32 param2, Engine::Int32 param3, const char* paramDescription,
          std::string extraString);

// Opens "./tlog.xml" and looks up the five categories "Common", "PlayerRegister",
// "PlayerLogin", "MoneyFlow" and "GuildUser"; true only when all exist. Logs nothing.
[[nodiscard]] bool TLogInit();
// Closes the kit; no record is written after it.
bool TLogDestroy();

// The kit's configuration file and the priority of every record.
constexpr const char* kTlogConfigPath = "./tlog.xml";
constexpr Engine::Int32 kTlogPriority = 600;
