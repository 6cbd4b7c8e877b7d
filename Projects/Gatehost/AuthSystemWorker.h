#pragma once

#include <list>
#include <memory>
#include <string>

#include "Engine/Mutex.h"
#include "Engine/Thread.h"
#include "Engine/Timer.h"
#include "Engine/Types.h"
#include "Projects/Gatehost/AuthSystem.h"

class AuthSystemHandler;

// One worker of a channel: a thread with its own verifier and queue of pending codes.
// Threads: the main thread calls startup, setDelegate, authIdentifyCode and
// waitForWorkFinished; run() is the worker's own thread and the only user of the verifier
// once it has started. mOperationsLock guards the queue and is never held across a
// verification.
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
    // How long an idle worker sleeps before it looks at its queue again.
    static constexpr Engine::UInt64 kIdleSleepMs = 100;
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
    // Takes the oldest operation whose retry time has come; false when there is none.
    bool takeReady(Operation& op);
    // Runs the verifier on op's code, catching whatever it throws.
    bool verify(const Operation& op, AuthSystem::Result& result);

    // Set at start-up (main thread), read by the worker
    AuthSystem* mDelegate = nullptr;
    Engine::Int32 mChannel = 0;
    std::unique_ptr<AuthSystemHandler> mHandler;

    // Shared: guarded by mOperationsLock
    std::list<Operation> mOperations;
    Engine::Mutex mOperationsLock;

    Engine::Timer mTimer;
    Engine::ConsoleLogger mLogger;
};
