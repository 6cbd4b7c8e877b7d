#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Types.h"

namespace Json {
class Value;
}

class AuthSystemWorker;
class WakeSignal;

// The verification system of one started channel: a fixed set of workers, each with its own
// verifier and queue. Logins are handed to the workers in rotation; finished results wait in
// a queue until the main thread takes them.
// Threads: main thread for startup, authIdentifyCode, hasResult, takeResults and destruction;
// worker threads call onHandleResult. Lock order: the caller's client table, then one worker's
// queue lock; mResultLock is never held with another lock.
class AuthSystem {
public:
    enum ResultType : Engine::Int32 {
        RT_Unknown = 0,
        RT_Ok = 1,
        RT_NetworkFailed = 2,  // the channel's service could not be reached, retries spent
        RT_AuthFailed = 3,
    };

    // One finished verification, copied by value from a worker to the main loop.
    struct Result {
        ResultType mResult = RT_Unknown;
        Engine::Int32 mClientID = -1;      // connection id of the world server that asked
        Engine::Int32 mAuthClientID = -1;  // the world server's id for its client
        Engine::Int32 mChannel = 0;        // AuthType of the channel
        std::string mAccount;              // set by the verifier on success
        std::string mIdentifyCode;
        std::string mExtraData;  // extra login data for the world server; no verifier fills it
    };

    AuthSystem();
    ~AuthSystem();
    AuthSystem(const AuthSystem&) = delete;
    AuthSystem& operator=(const AuthSystem&) = delete;

    // Creates workerNum workers for the channel key, starting each one's verifier and thread
    // in turn. False when workerNum < 1 or a verifier cannot be made or started; workers
    // already started are stopped by shutdown() or the destructor.
    [[nodiscard]] bool startup(int workerNum, const char* key, const char* verifyUrl, bool isDebug,
                               Json::Value& options);
    // Queues one login on the next worker in rotation.
    void authIdentifyCode(const char* identifyCode, int clientID, int authClientID);
    // Moves the oldest finished result into *result; false when there is none.
    [[nodiscard]] bool hasResult(Result* result);
    // Appends every finished result to out, oldest first; the number moved.
    size_t takeResults(std::list<Result>& out);
    // The signal notified after each finished result; borrowed, it must outlive the system.
    // Set before startup.
    void setResultSignal(WakeSignal* signal) { mResultSignal = signal; }
    // Worker threads: appends a finished result.
    void onHandleResult(const Result& result);
    // Waits (bounded) for the workers' queues to drain, then stops and releases the workers.
    // Results not yet taken are discarded with the system.
    void shutdown();

    int getWorkerNum() const { return mWorkerNum; }
    const std::string& getVerifyUrl() const { return mVerifyUrl; }

private:
    // Main thread only
    std::vector<std::unique_ptr<AuthSystemWorker>> mWorkers;
    int mWorkerNum = 0;
    int mCurWorker = 0;

    // Shared with the workers
    Engine::Mutex mResultLock;  // guards mResults
    std::list<Result> mResults;

    // Set at start-up
    WakeSignal* mResultSignal = nullptr;
    std::string mVerifyUrl;
    Engine::ConsoleLogger mLogger;
};
