#include "Projects/Worldhost/Persistence/DataEye.h"

#include <ctime>

#include "Engine/FileUtils.h"
#include "Projects/Worldhost/Tools.h"

namespace {

constexpr size_t kQueueNameSize = 1024;

// Texts go into tab-separated lines: tabs and line breaks become spaces.
std::string cleanField(const char* text) {
    std::string value = text ? text : "";
    for (char& c : value) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return value;
}

}  // namespace

DataEye::DataEye()
    : mLogger("DataEye"),
      mStarted(false),
      mMaxLogSize(0),
      mMaxCacheSize(0),
      mFileNumber(0),
      mEventsInFile(0),
      mQueueFile(nullptr) {}

DataEye::~DataEye() { shutdown(); }

bool DataEye::startup(const char* appKey, const char* serverName, const char* storePath,
                      Engine::Int32 maxLogSize, Engine::Int32 maxCacheSize) {
    (void)serverName;
    const char* reason = nullptr;
    if (appKey == nullptr || appKey[0] == '\0') {
        reason = "no application key";
    } else if (storePath == nullptr || storePath[0] == '\0') {
        reason = "no queue folder";
    } else if (maxLogSize < 1 || maxCacheSize < 1) {
        reason = "queue sizes must be at least 1";
    } else {
        mStorePath = storePath;
        if (mStorePath.back() != '/') mStorePath += '/';
        createDirs(mStorePath.c_str());
        if (!Engine::FileUtils::canAccessPath(mStorePath.c_str()))
            reason = "queue folder cannot be made";
    }
    if (reason == nullptr) {
        mMaxLogSize = maxLogSize;
        mMaxCacheSize = maxCacheSize;
        mFileNumber = 0;
        if (!openQueueFile(true)) reason = "queue file cannot be opened";
    }
    if (reason != nullptr) {
        mLogger.error("DataEye Agent Init Failed: %s", reason);
        return false;
    }
    mStarted = true;
    return true;
}

bool DataEye::openQueueFile(bool append) {
    if (mQueueFile != nullptr) std::fclose(mQueueFile);
    char name[kQueueNameSize];
    std::snprintf(name, sizeof(name), "%squeue_%d.log", mStorePath.c_str(), mFileNumber);
    mQueuePath = name;
    mEventsInFile = 0;
    if (append) {
        if (std::FILE* old = std::fopen(name, "r")) {
            for (int c = std::fgetc(old); c != EOF; c = std::fgetc(old)) {
                if (c == '\n') ++mEventsInFile;
            }
            std::fclose(old);
        }
    }
    mQueueFile = std::fopen(name, append ? "a" : "w");
    return mQueueFile != nullptr;
}

void DataEye::log(DataEyeType type, Engine::Int32 serverID, const char* serverName,
                  const char* account, Engine::Int32 level, Engine::Int32 vipLevel,
                  Engine::Int32 amount, Engine::Int32, Engine::Int32, Engine::Int32 channel,
                  const char*, const char*) {
    if (!mStarted || type != DET_Pay) return;
    if (mEventsInFile >= mMaxLogSize) {
        mFileNumber = (mFileNumber + 1) % mMaxCacheSize;
        if (!openQueueFile(false)) {
            mLogger.error("DataEye queue file %s cannot be opened.", mQueuePath.c_str());
            return;
        }
    }
    if (mQueueFile == nullptr) return;
    std::fprintf(mQueueFile, "%lld\tpay\t%d\t%s\t%s\t%d\t%d\t%d\t%d\n",
                 static_cast<long long>(std::time(nullptr)), serverID,
                 cleanField(serverName).c_str(), cleanField(account).c_str(), level, vipLevel,
                 amount, channel);
    std::fflush(mQueueFile);
    ++mEventsInFile;
}

void DataEye::shutdown() {
    if (mQueueFile != nullptr) {
        std::fclose(mQueueFile);
        mQueueFile = nullptr;
    }
    mStarted = false;
}
