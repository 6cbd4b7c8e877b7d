/*
 * Spreads login checks over a set of worker threads and collects their results for the main
 * thread. authIdentifyCode passes a login to one worker; the worker reports through
 * onHandleResult, which queues the result and notifies the signal, and the main thread collects it
 * with hasResult or takeResults.
 */
#include "Projects/Gatehost/AuthSystem.h"

#include "Engine/ScopedLock.h"
#include "Projects/Gatehost/AuthSystemWorker.h"
#include "Projects/Public/WakeSignal.h"

AuthSystem::AuthSystem() : mLogger("AuthSystem") {}

AuthSystem::~AuthSystem() { shutdown(); }

bool AuthSystem::startup(int workerNum, const char* key, const char* verifyUrl, bool isDebug,
                         Json::Value& options) {
    mVerifyUrl = verifyUrl ? verifyUrl : "";
    if (workerNum < 1) return false;
    mWorkers.clear();
    mWorkers.reserve(workerNum);
    mWorkerNum = workerNum;
    for (int i = 0; i < workerNum; ++i) {
        mWorkers.push_back(std::make_unique<AuthSystemWorker>());
        AuthSystemWorker& worker = *mWorkers.back();
        if (!worker.startup(key, mVerifyUrl.c_str(), isDebug, options)) return false;
        // Set before the thread starts, so the first result already has a receiver.
        worker.setDelegate(this);
        if (!worker.start()) {
            mLogger.error("Cannot start auth worker %d of %s.", i, key);
            return false;
        }
    }
    return true;
}

void AuthSystem::authIdentifyCode(const char* identifyCode, int clientID, int authClientID) {
    // Only a fully started system receives logins; guard against an empty worker table anyway.
    if (mWorkerNum < 1 || static_cast<int>(mWorkers.size()) != mWorkerNum) return;
    mWorkers[mCurWorker]->authIdentifyCode(identifyCode, clientID, authClientID);
    // With three workers the logins go to 0, 1, 2 and then 0 again.
    mCurWorker = (mCurWorker + 1) % mWorkerNum;
}

bool AuthSystem::hasResult(Result* result) {
    Engine::ScopedLock lock(mResultLock);
    if (mResults.empty()) return false;
    *result = std::move(mResults.front());
    mResults.pop_front();
    return true;
}

size_t AuthSystem::takeResults(std::list<Result>& out) {
    Engine::ScopedLock lock(mResultLock);
    const size_t count = mResults.size();
    // Relinks the list nodes without copying a result, so workers wait only briefly for the lock.
    out.splice(out.end(), mResults);
    return count;
}

void AuthSystem::onHandleResult(const Result& result) {
    {
        Engine::ScopedLock lock(mResultLock);
        mResults.push_back(result);
    }
    // Notified after the lock is released, so the woken thread does not have to wait for it.
    if (mResultSignal) mResultSignal->notify();
}

void AuthSystem::shutdown() {
    if (!mWorkers.empty()) {
        mLogger.log("Waiting for auth worker finish work.");
        for (auto& worker : mWorkers) {
            if (!worker) continue;
            worker->waitForWorkFinished();
            worker.reset();
        }
        mWorkers.clear();
    }
    // A count of zero makes authIdentifyCode ignore logins from here on.
    mWorkerNum = 0;
    mCurWorker = 0;
}
