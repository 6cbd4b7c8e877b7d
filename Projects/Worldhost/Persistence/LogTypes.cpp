#include "Projects/Worldhost/Persistence/LogTypes.h"

#include <memory>

#include "Projects/Worldhost/Persistence/TlogContext.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

enum TlogCategoryIndex {
    TC_Common = 0,
    TC_PlayerRegister,
    TC_PlayerLogin,
    TC_MoneyFlow,
    TC_GuildUser,
    TC_Count
};

constexpr const char* kCategoryNames[TC_Count] = {"Common", "PlayerRegister", "PlayerLogin",
                                                  "MoneyFlow", "GuildUser"};

// Module state: the kit and its five categories.
std::unique_ptr<TlogContext> pstLogCtx;
TlogContext::Category* pstCategories[TC_Count] = {};

std::function<void(const DbLogRecord&)> gDbLogObserver;

}  // namespace

void setDbLogObserver(std::function<void(const DbLogRecord&)> observer) {
    gDbLogObserver = std::move(observer);
}

void dbLog(const char* account, const char* name, Engine::Int32 level, Engine::Int32 vipLevel,
           Engine::Int32 type, Engine::Int32 param0, Engine::Int32 param1, Engine::Int32 param2,
           Engine::Int32 param3, const char* paramDescription, std::string extraString) {
    if (gDbLogObserver) {
        DbLogRecord record;
        record.mAccount = account != nullptr ? account : "";
        record.mName = name != nullptr ? name : "";
        record.mLevel = level;
        record.mVipLevel = vipLevel;
        record.mType = type;
        record.mParams[0] = param0;
        record.mParams[1] = param1;
        record.mParams[2] = param2;
        record.mParams[3] = param3;
        record.mDescription = paramDescription != nullptr ? paramDescription : "";
        record.mExtra = extraString;
        gDbLogObserver(record);
    }
    Worldhost* app = Worldhost::getInstance();
    if (app == nullptr) return;
    app->logToDB(account, name, level, vipLevel, type, param0, param1, param2, param3,
                 paramDescription, extraString);
}

// The record formats come with the operation-log feature; until then no type has one.
void Tlog(Engine::Int32, const char*, const char*, Engine::Int32, Engine::Int32, Engine::Int32,
          Engine::Int32, Engine::Int32, Engine::Int32, Engine::Int32, const char*, std::string) {}

bool TLogInit() {
    pstLogCtx = TlogContext::initFromFile(kTlogConfigPath);
    bool ok = pstLogCtx != nullptr;
    for (int i = 0; i < TC_Count; ++i) {
        pstCategories[i] = pstLogCtx ? pstLogCtx->getCategory(kCategoryNames[i]) : nullptr;
        ok = ok && pstCategories[i] != nullptr;
    }
    return ok;
}

bool TLogDestroy() {
    for (TlogContext::Category*& category : pstCategories) category = nullptr;
    pstLogCtx.reset();
    return true;
}
