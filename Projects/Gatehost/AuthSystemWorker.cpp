/*
 * Runs one verification thread: codes queued by the main thread are taken out, checked by the
 * verifier and handed to the delegate as results. A code whose transfer failed goes back to the
 * end of the same queue with a time before which it is not taken, so codes that are due pass it
 * meanwhile. Both threads change the queue under mOperationsLock, and the wake signal ends the
 * worker's sleep. startup must succeed before the thread runs, because the verifier is used
 * without a null check.
 */
#include "Projects/Gatehost/AuthSystemWorker.h"

#include <cxxabi.h>
#include <sys/prctl.h>

#include <algorithm>
#include <exception>

#include "Engine/ScopedLock.h"
#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthSystemHandler.h"
#include "Projects/Gatehost/TraceDigest.h"
#include "Projects/Public/AuthTypes.h"

AuthSystemWorker::AuthSystemWorker() : mLogger("AuthSystemWorker") {}

AuthSystemWorker::~AuthSystemWorker() {
    // The thread must be gone before the verifier it uses.
    if (isRunning()) stopWorking();
    mHandler.reset();
}

void AuthSystemWorker::stopWorking() {
    // The flag is set before the signal, so the woken worker finds it when it tests stopping();
    // the other way round it could see no stop and go back to sleep.
    mStopping = true;
    mWake.notify();
    stop();
}

bool AuthSystemWorker::startup(const char* key, const char* verifyUrl, bool isDebug,
                               Json::Value& options) {
    mHandler = AuthSystemHandlerFactory::getInstance()->create(key);
    if (!mHandler) return false;
    mChannel = convertAuthTypeFromName(key);
    return mHandler->startup(verifyUrl, isDebug, options);
}

void AuthSystemWorker::authIdentifyCode(const char* identifyCode, int clientID, int authClientID) {
    Operation op;
    op.mClientID = clientID;
    op.mAuthClientID = authClientID;
    op.mIdentifyCode = identifyCode ? identifyCode : "";
    {
        Engine::ScopedLock lock(mOperationsLock);
        mOperations.push_back(op);
    }
    mWake.notify();
}

int AuthSystemWorker::getQueueLength() {
    Engine::ScopedLock lock(mOperationsLock);
    return static_cast<int>(mOperations.size());
}

bool AuthSystemWorker::takeReady(Operation& op, Engine::UInt64* waitMs) {
    // Read once for the whole scan: an operation passed over has mNotBefore greater than now, so
    // firstDue - now cannot wrap. New codes carry 0 and are due at once.
    const Engine::UInt64 now = mTimer.now();
    Engine::UInt64 firstDue = kNoRetry;
    Engine::ScopedLock lock(mOperationsLock);
    for (auto it = mOperations.begin(); it != mOperations.end(); ++it) {
        if (it->mNotBefore <= now) {
            op = std::move(*it);
            mOperations.erase(it);
            return true;
        }
        firstDue = std::min(firstDue, it->mNotBefore);
    }
    *waitMs = firstDue == kNoRetry ? kNoRetry : firstDue - now;
    return false;
}

bool AuthSystemWorker::verify(const Operation& op, AuthSystem::Result& result) {
    try {
        return mHandler->handleAuth(op.mIdentifyCode.c_str(), &result);
    } catch (abi::__forced_unwind&) {
        // Thread cancellation unwinds through here and must go on.
        throw;
    } catch (const std::exception& e) {
        mLogger.error("Verifier failed on identify code %s: %s",
                      traceDigest(op.mIdentifyCode).c_str(),
                      Engine::StringUtils::logText(e.what()).c_str());
    } catch (...) {
        mLogger.error("Verifier failed on identify code %s.",
                      traceDigest(op.mIdentifyCode).c_str());
    }
    // A code whose check threw is refused, never retried.
    result.mResult = AuthSystem::RT_Unknown;
    // The verifier may have filled in an account before it threw; a refused result must not carry
    // one.
    result.mAccount.clear();
    return true;
}

void AuthSystemWorker::run() {
    prctl(PR_SET_NAME, kThreadName, 0, 0, 0);
    while (!stopping()) {
        Operation op;
        Engine::UInt64 waitMs = kNoRetry;
        if (!takeReady(op, &waitMs)) {
            // A code queued after the look above has already set the signal.
            if (waitMs == kNoRetry)
                mWake.wait();
            else
                mWake.waitFor(waitMs);
            continue;
        }
        AuthSystem::Result result;
        if (!verify(op, result)) {
            ++op.mAttempts;
            if (op.mAttempts < kMaxAttempts) {
                // The delays are 100, 200, 400 and 800 ms after failures one to four. The fifth
                // failure reaches kMaxAttempts and is not queued again, so with these constants
                // the cap of 3000 ms is not reached.
                const Engine::UInt64 delay =
                    std::min(kRetryMaxMs, kRetryBaseMs << (op.mAttempts - 1));
                op.mNotBefore = mTimer.now() + delay;
                Engine::ScopedLock lock(mOperationsLock);
                mOperations.push_back(op);
                continue;
            }
            mLogger.error("Gave up on identify code %s after %d failed transfers.",
                          traceDigest(op.mIdentifyCode).c_str(), op.mAttempts);
            // Starts from the defaults again, dropping whatever the last failed attempt wrote.
            result = AuthSystem::Result();
            result.mResult = AuthSystem::RT_NetworkFailed;
        }
        // Filled in after the check, so the answer goes back to the client that asked whatever the
        // verifier left in these fields.
        result.mClientID = op.mClientID;
        result.mAuthClientID = op.mAuthClientID;
        result.mIdentifyCode = op.mIdentifyCode;
        result.mChannel = mChannel;
        if (mDelegate) mDelegate->onHandleResult(result);
    }
}

void AuthSystemWorker::waitForWorkFinished() {
    // A code already taken no longer counts in the queue, so the last one may still be under
    // verification when this loop ends.
    const Engine::UInt64 deadline = mTimer.now() + kFinishWaitMs;
    while (isRunning() && getQueueLength() > 0 && mTimer.now() < deadline) mTimer.sleep(1);
    stopWorking();
}
