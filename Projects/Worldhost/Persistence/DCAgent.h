#pragma once

#include <cstdio>
#include <string>

#include "Engine/Types.h"

// Our own small analytics agent: it takes pay events and queues them, one line each, in
// files under its work folder, from which the analytics service's uploader takes them. A
// queue file holds at most maxLogSize events; then the next file starts, and at most
// maxCacheSize files are kept (the oldest is reused). A restart appends to the file in use.
// The application key is kept for the uploader and never written anywhere. Main thread only.

// Platform values of the user message.
constexpr Engine::Int32 DCMessage_PlatformType_IOS = 1;
constexpr Engine::Int32 DCMessage_PlatformType_ADR = 2;

struct DCUserInfo {
    Engine::Int32 mPlatform = DCMessage_PlatformType_ADR;
    std::string mChannel;
    std::string mGameRegion;
    std::string mAccountId;
};

struct DCRoleInfo {
    std::string mRoleId;
    Engine::Int32 mLevel = 0;
    std::string mRoleRace;
    std::string mRoleClass;
};

struct DCPayInfo {
    Engine::Int32 mCurrencyAmount = 0;
    std::string mCurrencyType;
    std::string mIapId;
    Engine::Int64 mPayTime = 0;
    std::string mPayType;
};

class DCAgent {
public:
    DCAgent(const char* appKey, const char* serverName, const char* workDir,
            Engine::Int32 maxLogSize, Engine::Int32 maxCacheSize, Engine::Int32 logLevel);
    ~DCAgent();
    DCAgent(const DCAgent&) = delete;
    DCAgent& operator=(const DCAgent&) = delete;

    // Makes the work folder and opens the queue file; false with a reason for GetErrMsg.
    bool Init();
    // Why Init failed (empty when it did not).
    const std::string& GetErrMsg() const { return mErrMsg; }
    // Queues one pay event as one line; nothing before Init or after Stop.
    void Pay(const DCUserInfo& user, const DCRoleInfo& role, const DCPayInfo& pay);
    // Closes the queue file; the events stay queued for the uploader. Our queue is written
    // through at once, so there is nothing to wait for whatever waitTime says.
    void Stop(Engine::Int32 waitTime);

    // Path of the queue file in use (empty when none is open).
    const std::string& getQueuePath() const { return mQueuePath; }

private:
    // Opens the queue file of mFileNumber: appended to (keeping the events a previous run
    // left for the uploader) or started afresh when the ring reuses it.
    bool openQueueFile(bool append);

    // Set at construction
    std::string mAppKey;
    std::string mServerName;
    std::string mWorkDir;
    Engine::Int32 mMaxLogSize;
    Engine::Int32 mMaxCacheSize;
    Engine::Int32 mLogLevel;

    std::string mErrMsg;
    Engine::Int32 mFileNumber;
    Engine::Int32 mEventsInFile;
    std::FILE* mQueueFile;
    std::string mQueuePath;
};
