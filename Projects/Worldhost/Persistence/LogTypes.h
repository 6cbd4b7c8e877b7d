#pragma once

#include <string>

#include "Engine/Types.h"

// The operation log of every feature: a log-database row and a structured record in the
// operation-log kit. Main thread only: the module state is set by TLogInit before any
// caller exists and released by TLogDestroy after the last one.

// Hands every value to Worldhost::logToDB; never fails towards the caller.
void dbLog(const char* account, const char* name, Engine::Int32 level, Engine::Int32 vipLevel,
           Engine::Int32 type, Engine::Int32 param0, Engine::Int32 param1, Engine::Int32 param2,
           Engine::Int32 param3, const char* paramDescription, std::string extraString);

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
