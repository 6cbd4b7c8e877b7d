/*
 * Turns confirmed purchases into pay events for the agent. startup() creates and initialises the
 * agent, log() lets only DET_Pay through, and demo_pay() fills the three records that the agent
 * writes as one line. mInitialized opens this path after a successful start and shutdown() closes
 * it again.
 */
#include "Projects/Worldhost/Persistence/DataEye.h"

#include <ctime>

#include "Projects/Public/AuthTypes.h"

namespace {

constexpr Engine::Int32 kAgentLogLevel = 1;
// Purchases from the channel's own tracking builds are reported under one channel text.
constexpr const char* kTrackChannel = "DataEye_Channel_For_Track";

}  // namespace

DataEye* DataEye::mInstance = nullptr;

DataEye::DataEye() : mLogger("DataEye"), mInitialized(false) { mInstance = this; }

// There is no need to stop the agent here: destroying mAgent runs its destructor, which closes the
// queue file.
DataEye::~DataEye() {
    if (mInstance == this) mInstance = nullptr;
}

bool DataEye::startup(const char* Appid, const char* server_name, const char* base_dir,
                      Engine::Int32 max_log_size, Engine::Int32 max_cache_size) {
    mAgent.reset(
        new DCAgent(Appid, server_name, base_dir, max_log_size, max_cache_size, kAgentLogLevel));
    // A failed agent stays in mAgent, but mInitialized remains false, so log() never uses it.
    if (!mAgent->Init()) {
        mLogger.error("DataEye Agent Init Failed: %s", mAgent->GetErrMsg().c_str());
        return false;
    }
    mInitialized = true;
    return true;
}

void DataEye::log(DataEyeType type, Engine::Int32, const char* serverName, const char* account,
                  Engine::Int32 level, Engine::Int32, Engine::Int32 param0, Engine::Int32,
                  Engine::Int32, Engine::Int32 param3, const char*, const char*) {
    // This check also protects demo_pay(), which uses mAgent without testing it for null.
    if (!mInitialized || type != DET_Pay) return;
    // For a pay event param0 carries the amount and param3 the channel; the other parameters are
    // not passed on.
    demo_pay(serverName, account, level, param0, param3);
}

void DataEye::demo_pay(const char* serverName, const char* account, Engine::Int32 level,
                       Engine::Int32 amount, Engine::Int32 channel) {
    DCUserInfo user;
    // Only AT_DvexIOS counts as iOS. AT_DvexAndroid shares its channel text but reports the
    // Android platform, as does every other channel, under its own name.
    user.mPlatform =
        channel == AT_DvexIOS ? DCMessage_PlatformType_IOS : DCMessage_PlatformType_ADR;
    user.mChannel = channel == AT_DvexIOS || channel == AT_DvexAndroid
                        ? kTrackChannel
                        : convertAuthTypeToName(static_cast<AuthType>(channel));
    user.mGameRegion = serverName != nullptr ? serverName : "";
    user.mAccountId = account != nullptr ? account : "";

    DCRoleInfo role;
    role.mLevel = level;

    DCPayInfo pay;
    pay.mCurrencyAmount = amount;
    pay.mCurrencyType = "cny";
    pay.mIapId = "quelvar";
    pay.mPayTime = static_cast<Engine::Int64>(std::time(nullptr));
    mAgent->Pay(user, role, pay);
}

void DataEye::shutdown() {
    if (!mInitialized) return;
    mAgent->Stop(-1);
    mInitialized = false;
}
