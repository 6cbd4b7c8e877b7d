#pragma once

#include <cstdio>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The analytics reporter: purchase events go into queue files under the reporter's folder,
// from which the analytics service's uploader takes them. A queue file holds at most
// maxLogSize events; then the next file starts, and at most maxCacheSize files are kept
// (the oldest is reused). The application key is never written anywhere. Main thread only.
class DataEye {
public:
    enum DataEyeType {
        DET_Pay = 10,  // the only type that produces an event
    };

    DataEye();
    ~DataEye();
    DataEye(const DataEye&) = delete;
    DataEye& operator=(const DataEye&) = delete;

    // Creates the queue folder; false after "DataEye Agent Init Failed: %s" with the reason.
    [[nodiscard]] bool startup(const char* appKey, const char* serverName, const char* storePath,
                               Engine::Int32 maxLogSize, Engine::Int32 maxCacheSize);
    // Queues one event when the reporter was started; other types are ignored.
    void log(DataEyeType type, Engine::Int32 serverID, const char* serverName, const char* account,
             Engine::Int32 level, Engine::Int32 vipLevel, Engine::Int32 amount, Engine::Int32,
             Engine::Int32, Engine::Int32 channel, const char*, const char*);
    // Closes the queue file; harmless when never started.
    void shutdown();

    bool isStarted() const { return mStarted; }
    // Path of the queue file in use (empty when none is open).
    const std::string& getQueuePath() const { return mQueuePath; }

private:
    // Opens the queue file of mFileNumber: appended to (keeping the events a previous run
    // left for the uploader) or started afresh when the ring reuses it.
    bool openQueueFile(bool append);

    Engine::ConsoleLogger mLogger;
    bool mStarted;
    std::string mStorePath;
    Engine::Int32 mMaxLogSize;
    Engine::Int32 mMaxCacheSize;
    Engine::Int32 mFileNumber;
    Engine::Int32 mEventsInFile;
    std::FILE* mQueueFile;
    std::string mQueuePath;
};
