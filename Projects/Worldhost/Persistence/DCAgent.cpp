/*
 * Writes pay events as tab-separated lines to a ring of numbered queue files. Init() must succeed
 * first: it checks the settings, makes the folder and opens file 0. Pay() then appends lines and
 * moves to the next file when the current one is full, while Stop() closes it. A null mQueueFile
 * is the one sign of being closed, and Pay() does nothing while it is null.
 */
#include "Projects/Worldhost/Persistence/DCAgent.h"

#include "Engine/FileUtils.h"
#include "Projects/Worldhost/Tools.h"

namespace {

constexpr size_t kQueueNameSize = 1024;

// Texts go into tab-separated lines: tabs and control characters become spaces.
std::string cleanField(const std::string& text) {
    std::string value = text;
    for (char& c : value) {
        // Compared as unsigned, because bytes from 0x80 up, as in UTF-8 text, may be negative as
        // plain char and would pass for control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) c = ' ';
    }
    return value;
}

}  // namespace

DCAgent::DCAgent(const char* appKey, const char* serverName, const char* workDir,
                 Engine::Int32 maxLogSize, Engine::Int32 maxCacheSize, Engine::Int32 logLevel)
    : mAppKey(appKey != nullptr ? appKey : ""),
      mServerName(serverName != nullptr ? serverName : ""),
      mWorkDir(workDir != nullptr ? workDir : ""),
      mMaxLogSize(maxLogSize),
      mMaxCacheSize(maxCacheSize),
      mLogLevel(logLevel),
      mFileNumber(0),
      mEventsInFile(0),
      mQueueFile(nullptr) {}

DCAgent::~DCAgent() { Stop(-1); }

bool DCAgent::Init() {
    mErrMsg.clear();
    if (mAppKey.empty()) {
        mErrMsg = "no application key";
    } else if (mWorkDir.empty()) {
        mErrMsg = "no work folder";
    } else if (mMaxLogSize < 1 || mMaxCacheSize < 1) {
        mErrMsg = "queue sizes must be at least 1";
    } else {
        // The file name is appended directly to the folder, so /data/dc must become /data/dc/ to
        // give /data/dc/queue_0.log.
        if (mWorkDir.back() != '/') mWorkDir += '/';
        createDirs(mWorkDir.c_str());
        if (!Engine::FileUtils::canAccessPath(mWorkDir.c_str())) {
            mErrMsg = "work folder cannot be made";
        } else {
            mFileNumber = 0;
            if (!openQueueFile(true)) mErrMsg = "queue file cannot be opened";
        }
    }
    return mErrMsg.empty();
}

bool DCAgent::openQueueFile(bool append) {
    if (mQueueFile != nullptr) std::fclose(mQueueFile);
    char name[kQueueNameSize];
    std::snprintf(name, sizeof(name), "%squeue_%d.log", mWorkDir.c_str(), mFileNumber);
    mQueuePath = name;
    mEventsInFile = 0;
    if (append) {
        // Counts the lines already in the file, so that events of an earlier run count towards
        // mMaxLogSize.
        if (std::FILE* old = std::fopen(name, "r")) {
            for (int c = std::fgetc(old); c != EOF; c = std::fgetc(old)) {
                if (c == '\n') ++mEventsInFile;
            }
            std::fclose(old);
        }
    }
    mQueueFile = std::fopen(name, append ? "a" : "w");
    if (mQueueFile == nullptr) mQueuePath.clear();
    return mQueueFile != nullptr;
}

void DCAgent::Pay(const DCUserInfo& user, const DCRoleInfo& role, const DCPayInfo& pay) {
    if (mQueueFile == nullptr) return;
    // With 2 events per file, 3 files and an empty start, the third event opens file 1, the fifth
    // file 2, and the seventh empties and reuses file 0.
    if (mEventsInFile >= mMaxLogSize) {
        mFileNumber = (mFileNumber + 1) % mMaxCacheSize;
        if (!openQueueFile(false)) return;
    }
    // user: platform, channel, region, account; role: id, level, race, class;
    // pay: amount, currency, purchase id, time, pay type.
    std::fprintf(mQueueFile, "pay\t%d\t%s\t%s\t%s\t%s\t%d\t%s\t%s\t%d\t%s\t%s\t%lld\t%s\n",
                 user.mPlatform, cleanField(user.mChannel).c_str(),
                 cleanField(user.mGameRegion).c_str(), cleanField(user.mAccountId).c_str(),
                 cleanField(role.mRoleId).c_str(), role.mLevel, cleanField(role.mRoleRace).c_str(),
                 cleanField(role.mRoleClass).c_str(), pay.mCurrencyAmount,
                 cleanField(pay.mCurrencyType).c_str(), cleanField(pay.mIapId).c_str(),
                 static_cast<long long>(pay.mPayTime), cleanField(pay.mPayType).c_str());
    // Hands the line to the system at once, so it does not sit in this process's buffer until the
    // file is closed.
    std::fflush(mQueueFile);
    ++mEventsInFile;
}

void DCAgent::Stop(Engine::Int32) {
    // May run twice: the destructor calls it again after an explicit Stop().
    if (mQueueFile != nullptr) {
        std::fclose(mQueueFile);
        mQueueFile = nullptr;
    }
    mQueuePath.clear();
}
