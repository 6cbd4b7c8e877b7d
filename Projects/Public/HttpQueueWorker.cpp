/*
 * Runs one worker's share of the HTTP requests. The owner's thread appends to a locked list and
 * signals; run() takes the oldest request, performs its tries without holding the lock, then moves
 * it into its response and passes that to the queue. A stop ends the loop between tries, and
 * whatever is still listed is left for takeRequests().
 */
#include "Projects/Public/HttpQueueWorker.h"

#include <utility>

#include "Engine/ScopedLock.h"

HttpQueueWorker::HttpQueueWorker(HttpQueue& queue, const std::string& caFile)
    : mQueue(queue), mCaFile(caFile), mLogger("HttpQueue") {
    mHelper.SetCaFile(mCaFile);
    // Lets the helper ask during a transfer whether to give up, so a stop need not wait for the
    // try's timeout.
    mHelper.SetAbortCheck([this] { return stopping(); });
}

HttpQueueWorker::~HttpQueueWorker() {
    beginStop();
    stop();
}

void HttpQueueWorker::run() {
    while (!stopping()) {
        const HttpQueue::Request* request = nullptr;
        while (!stopping() && (request = head()) != nullptr) {
            HttpQueue::Response response;
            if (!perform(*request, response)) break;  // left queued for shutdown to count
            answerHead(response);
        }
        if (stopping()) break;
        // A request queued after the look above has already set the signal.
        mWake.wait();
    }
    mHelper.CloseConnections();
}

bool HttpQueueWorker::perform(const HttpQueue::Request& request, HttpQueue::Response& response) {
    HttpRequestHelper& helper = mHelper;
    int result = 0;
    int tries = 0;
    std::string body;
    // Timeouts grow by 0.5 s a try, so five failing tries take at most 0.5 + 1 + 1.5 + 2 + 2.5 =
    // 7.5 s.
    for (int attempt = 1; attempt <= kMaxTries && !stopping(); ++attempt) {
        ++tries;
        body.clear();
        const float timeout = kTryTimeoutStep * static_cast<float>(attempt);
        result =
            request.mPost
                ? helper.PostHttpRequestEncoded(request.mUrl, request.mEncodedParams, timeout, body)
                : helper.GetHttpRequestEncoded(request.mUrl, request.mEncodedParams, timeout, body);
        if (result == 0) break;
        // A POST that reached the peer may have been acted on (payments, events): sending it
        // again could count it twice, so only one that never left this host is repeated.
        if (request.mPost && helper.WasLastRequestSent()) break;
    }
    // The stop came before the first try: the request stays listed and is answered by
    // HttpQueue::shutdown(). Once a try has begun, it is answered here, even if cut short.
    if (tries == 0) return false;

    response.mOk = result == 0;
    response.mQueueIndex = request.mQueueIndex;
    response.mCustomData = request.mCustomData;
    response.mResponse.swap(body);
    if (!response.mOk) mLogger.error("HTTP failed: %s", helper.GetErrMsg());
    return true;
}

void HttpQueueWorker::pushRequest(HttpQueue::Request&& request, bool wake) {
    {
        Engine::ScopedLock lock(mRequestsMutex);
        mRequests.push_back(std::move(request));
    }
    if (wake) mWake.notify();
}

void HttpQueueWorker::wake() { mWake.notify(); }

Engine::Int32 HttpQueueWorker::pendingCount() const {
    Engine::ScopedLock lock(mRequestsMutex);
    return static_cast<Engine::Int32>(mRequests.size());
}

void HttpQueueWorker::beginStop() {
    // Set before the signal: a worker woken first could see no stop and go back to sleep.
    mStopping = true;
    mWake.notify();
}

std::list<HttpQueue::Request> HttpQueueWorker::takeRequests() {
    std::list<HttpQueue::Request> left;
    Engine::ScopedLock lock(mRequestsMutex);
    left.swap(mRequests);
    return left;
}

bool HttpQueueWorker::stopping() const { return mStopping || isStop(); }

const HttpQueue::Request* HttpQueueWorker::head() const {
    Engine::ScopedLock lock(mRequestsMutex);
    return mRequests.empty() ? nullptr : &mRequests.front();
}

void HttpQueueWorker::answerHead(HttpQueue::Response& response) {
    Engine::ScopedLock lock(mRequestsMutex);
    if (!mRequests.empty())
        response.mSpent.splice(response.mSpent.end(), mRequests, mRequests.begin());
    // Still under the list's lock, so once pendingCount() reads 0 every answer is already with the
    // queue, and the last update() in HttpQueue::shutdown() delivers it.
    mQueue.onResponse(response);
}
