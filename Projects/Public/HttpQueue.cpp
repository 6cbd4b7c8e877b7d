#include "Projects/Public/HttpQueue.h"

#include <utility>

#include "Engine/ScopedLock.h"
#include "Engine/Timer.h"
#include "Projects/Public/HttpQueueWorker.h"
#include "Projects/Public/http_request_helper.h"

namespace {

// How often shutdown() looks at the workers while they drain (ms).
constexpr Engine::UInt64 kDrainPollMs = 10;

}  // namespace

HttpQueue::HttpQueue() : mLogger("HttpQueue") {}

HttpQueue::~HttpQueue() {
    if (!mWorkers.empty()) shutdown();
}

bool HttpQueue::startup(Engine::Int32 workerNum, HttpQueueResultHandler* handler,
                        const std::string& caFile) {
    if (!mWorkers.empty()) {
        mLogger.error("startup: the queue is already started");
        return false;
    }
    if (workerNum < 1) {
        mLogger.error("startup: %d workers asked for, starting 1", workerNum);
        workerNum = 1;
    }
    // libcurl's global set-up is not thread safe: it must be done before any worker runs.
    HttpRequestHelper::GlobalInit();

    mHandler = handler;
    mCurWorker = 0;
    mShuttingDown = false;
    for (Engine::Int32 i = 0; i < workerNum; ++i) {
        mWorkers.push_back(std::make_unique<HttpQueueWorker>(*this, caFile));
        if (!mWorkers.back()->start()) {
            mLogger.error("startup: cannot start worker %d of %d", i, workerNum);
            mWorkers.clear();
            mHandler = nullptr;
            return false;
        }
    }
    mWorkerNum = workerNum;
    mOwedWakes.assign(static_cast<size_t>(workerNum), false);
    mLogger.log("started %d workers", workerNum);
    return true;
}

Engine::Int32 HttpQueue::sendRequest(const std::string& url,
                                     const std::map<std::string, std::string>& params, bool post,
                                     Engine::UInt64 customData) {
    // Encoded here, so that the request holds two texts: the caller's map and its nodes are
    // freed on this thread, for its next requests, rather than by the worker.
    return sendForm(url, HttpForm(params), post, customData);
}

Engine::Int32 HttpQueue::sendForm(const std::string& url, HttpForm&& params, bool post,
                                  Engine::UInt64 customData) {
    if (mWorkers.empty() || mShuttingDown) {
        mLogger.error("request refused (custom data %llu): the queue is not running",
                      static_cast<unsigned long long>(customData));
        return kNotQueued;
    }
    // The one copy of the request is the one the worker's list keeps.
    Request request;
    const Engine::Int32 index = mQueueIndex++;
    request.mQueueIndex = index;
    request.mUrl = url;
    request.mEncodedParams = params.take();
    request.mPost = post;
    request.mCustomData = customData;

    mCurWorker = (mCurWorker + 1) % mWorkerNum;
    const size_t worker = static_cast<size_t>(mCurWorker);
    const bool wakeNow = mWakeHolds == 0;
    mWorkers[worker]->pushRequest(std::move(request), wakeNow);
    if (!wakeNow) mOwedWakes[worker] = true;
    return index;
}

void HttpQueue::holdWakes() { ++mWakeHolds; }

void HttpQueue::releaseWakes() {
    if (mWakeHolds == 0 || --mWakeHolds > 0) return;
    for (size_t i = 0; i < mOwedWakes.size(); ++i) {
        if (!mOwedWakes[i]) continue;
        mOwedWakes[i] = false;
        mWorkers[i]->wake();
    }
}

void HttpQueue::update() {
    // Taken out under the lock and delivered without it, so workers never wait for the
    // handler and a handler may queue new requests.
    std::list<Response> ready;
    {
        Engine::ScopedLock lock(mResponsesMutex);
        ready.swap(mResponses);
    }
    if (mHandler == nullptr) return;
    for (Response& response : ready) {
        mHandler->onResponse(response.mOk, response.mQueueIndex, response.mCustomData,
                             response.mResponse);
    }
}

void HttpQueue::onResponse(Response& response) {
    Engine::ScopedLock lock(mResponsesMutex);
    mResponses.push_back(std::move(response));
}

void HttpQueue::shutdown(Engine::UInt64 drainMs) {
    if (mWorkers.empty()) {
        update();
        mHandler = nullptr;
        return;
    }
    mShuttingDown = true;
    // What a hold still keeps back is run before the drain is waited for.
    if (mWakeHolds > 0) {
        mWakeHolds = 1;
        releaseWakes();
    }

    Engine::Timer timer;
    const Engine::UInt64 deadline = timer.now() + drainMs;
    while (pendingTotal() > 0 && timer.now() < deadline) {
        update();
        timer.sleep(kDrainPollMs);
    }

    // Signal every worker first so that none starts new work while another is waited for.
    for (auto& worker : mWorkers) worker->beginStop();
    for (auto& worker : mWorkers) worker->stop();

    Engine::Int32 dropped = 0;
    for (auto& worker : mWorkers) {
        for (Request& request : worker->takeRequests()) {
            Response response;
            response.mOk = false;
            response.mQueueIndex = request.mQueueIndex;
            response.mCustomData = request.mCustomData;
            onResponse(response);
            ++dropped;
        }
    }
    update();
    if (dropped > 0) {
        mLogger.error("shutdown: %d queued requests were never sent (answered failed)", dropped);
    } else {
        mLogger.log("shutdown: every queued request was sent");
    }

    mWorkers.clear();
    mOwedWakes.clear();
    mWorkerNum = 0;
    mHandler = nullptr;
    mShuttingDown = false;
}

Engine::Int32 HttpQueue::workerCount() const { return mWorkerNum; }

Engine::Int32 HttpQueue::pendingRequests(Engine::Int32 worker) const {
    if (worker < 0 || worker >= mWorkerNum) return 0;
    return mWorkers[static_cast<size_t>(worker)]->pendingCount();
}

Engine::Int32 HttpQueue::pendingTotal() const {
    Engine::Int32 total = 0;
    for (const auto& worker : mWorkers) total += worker->pendingCount();
    return total;
}
