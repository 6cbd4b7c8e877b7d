#pragma once

#include <atomic>
#include <list>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Thread.h"
#include "Engine/Types.h"
#include "Projects/Public/HttpQueue.h"
#include "Projects/Public/WakeSignal.h"
#include "Projects/Public/http_request_helper.h"

// One worker thread of an HttpQueue: runs the requests queued on it one at a time in FIFO
// order and hands each answer to the queue. pushRequest, pendingCount, beginStop, stop and
// takeRequests are called on the queue owner's thread; run is the worker thread. An idle
// worker sleeps until a request is queued or it is told to stop. Its requests share one
// connection per peer while the peer keeps it open (a POST always opens its own).
class HttpQueueWorker : public Engine::Thread {
public:
    static constexpr int kMaxTries = 5;
    // Try n (1-based) may take n times this long (seconds): 0.5, 1.0, ... 2.5 s.
    static constexpr float kTryTimeoutStep = 0.5f;

    HttpQueueWorker(HttpQueue& queue, const std::string& caFile);
    ~HttpQueueWorker() override;

    void run() override;

    // Queues the request; without wake a sleeping worker keeps sleeping until wake().
    void pushRequest(HttpQueue::Request&& request, bool wake = true);
    void wake();
    // Requests in the list, the one being run included. Thread safe.
    Engine::Int32 pendingCount() const;
    // Asks the thread to stop soon: no further request or try starts and a transfer under
    // way is abandoned. stop() then waits for the thread.
    void beginStop();
    // Removes and returns what is still queued; call after stop().
    std::list<HttpQueue::Request> takeRequests();

private:
    bool stopping() const;
    // The oldest request, left in the list while it runs (only this thread removes it, and
    // queuing behind it never moves it); null when there is none.
    const HttpQueue::Request* head() const;
    // Moves the oldest request into the response and hands the response to the queue, in
    // one hold of the list: a request stays pending until it is answered.
    void answerHead(HttpQueue::Response& response);
    // Runs the tries of one request; false when stopping before the first try began.
    bool perform(const HttpQueue::Request& request, HttpQueue::Response& response);

    // Set at construction
    HttpQueue& mQueue;
    const std::string mCaFile;
    Engine::ConsoleLogger mLogger;

    std::atomic<bool> mStopping{false};
    WakeSignal mWake;  // a request queued, or the stop

    // Worker thread only: keeps the connections of earlier requests for the next ones
    HttpRequestHelper mHelper;

    // Guarded by mRequestsMutex, held for one list operation at a time
    std::list<HttpQueue::Request> mRequests;
    mutable Engine::Mutex mRequestsMutex;
};
