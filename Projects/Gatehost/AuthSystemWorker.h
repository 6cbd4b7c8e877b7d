#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <string>

#include "Engine/Mutex.h"
#include "Engine/Thread.h"
#include "Engine/Timer.h"
#include "Engine/Types.h"
#include "Projects/Gatehost/AuthSystem.h"
#include "Projects/Public/WakeSignal.h"

class AuthSystemHandler;

// One worker of a channel: a thread with its own verifier and queue of pending codes.
// Threads: the main thread calls startup, setDelegate, authIdentifyCode and
// waitForWorkFinished; run() is the worker's own thread and the only user of the verifier
// once it has started. mOperationsLock guards the queue and is never held across a
// verification. An idle worker sleeps until a code is queued, a retry falls due or it is
// told to stop.
class AuthSystemWorker : public Engine::Thread {
public:
    // One pending verification.
    struct Operation {
        Engine::Int32 mClientID = -1;
        Engine::Int32 mAuthClientID = -1;
        std::string mIdentifyCode;
        int mAttempts = 0;              // failed transfers so far
        Engine::UInt64 mNotBefore = 0;  // ms since the epoch; not retried before
    };

    // A failed transfer is tried again after kRetryBaseMs, doubling up to kRetryMaxMs, and
    // refused as a network failure after kMaxAttempts transfers.
    static constexpr int kMaxAttempts = 5;
    static constexpr Engine::UInt64 kRetryBaseMs = 100;
    static constexpr Engine::UInt64 kRetryMaxMs = 3000;
    // The name of the worker threads, as the system's thread lists show it.
    static constexpr const char* kThreadName = "AuthWorker";
    // Upper bound of waitForWorkFinished's wait for the queue to drain.
    static constexpr Engine::UInt64 kFinishWaitMs = 10000;

    AuthSystemWorker();
    ~AuthSystemWorker() override;

    // Makes the verifier registered under key and starts it. False when no verifier is
    // registered under key or the verifier refuses to start.
    [[nodiscard]] bool startup(const char* key, const char* verifyUrl, bool isDebug,
                               Json::Value& options);
    void setDelegate(AuthSystem* delegate) { mDelegate = delegate; }
    // Main thread: queues one code.
    void authIdentifyCode(const char* identifyCode, int clientID, int authClientID);
    // The thread body: verifies queued codes until the stop flag is set.
    void run() override;
    // Main thread: waits until the queue is empty (at most kFinishWaitMs), then stops the
    // thread. Codes still queued after the wait are dropped.
    void waitForWorkFinished();

    int getQueueLength();
    int getChannel() const { return mChannel; }

private:
    // Takes the oldest operation whose retry time has come; false when there is none, with
    // *waitMs set to the time until the next retry falls due (kNoRetry when none waits).
    bool takeReady(Operation& op, Engine::UInt64* waitMs);
    // Ends run() soon and waits for the thread.
    void stopWorking();
    bool stopping() const { return mStopping.load() || isStop(); }

    static constexpr Engine::UInt64 kNoRetry = ~Engine::UInt64(0);
    // Runs the verifier on op's code, catching whatever it throws.
    bool verify(const Operation& op, AuthSystem::Result& result);

    // Set at start-up (main thread), read by the worker
    AuthSystem* mDelegate = nullptr;
    Engine::Int32 mChannel = 0;
    std::unique_ptr<AuthSystemHandler> mHandler;

    // Shared: guarded by mOperationsLock
    std::list<Operation> mOperations;
    Engine::Mutex mOperationsLock;

    // Thread safe
    WakeSignal mWake;  // a code queued, or the stop
    std::atomic<bool> mStopping{false};

    Engine::Timer mTimer;
    Engine::ConsoleLogger mLogger;
};
