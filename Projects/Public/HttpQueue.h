#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Types.h"
#include "Projects/Public/HttpQueueResultHandler.h"
#include "Projects/Public/http_request_helper.h"

class HttpQueueWorker;

// Sends HTTP requests (GET or form POST) on worker threads and hands every answer to a
// HttpQueueResultHandler on the owner's thread, inside update().
//
// Owner's thread: startup, sendRequest, update, shutdown and the destructor.
// Worker threads: onResponse only.
//
// Every request accepted by sendRequest is answered exactly once through update() or
// shutdown(): ok true when the peer answered 200, otherwise ok false (all tries failed, or
// the queue was shut down before the request could run).
class HttpQueue {
public:
    struct Request {
        Engine::Int32 mQueueIndex = 0;
        std::string mUrl;
        // The parameters as HttpRequestHelper::EncodeParams writes them (in name order),
        // encoded when the request is queued.
        std::string mEncodedParams;
        Engine::UInt64 mCustomData = 0;  // opaque to the queue
        bool mPost = false;              // form POST when true, GET when false
    };

    struct Response {
        bool mOk = false;
        Engine::Int32 mQueueIndex = 0;
        Engine::UInt64 mCustomData = 0;
        std::string mResponse;  // body of the last try
        // The request itself, when a worker ran it: destroyed with the response on the
        // owner's thread, whose heap its texts came from (freed there, that memory serves the
        // owner's next requests instead of waiting for it in a worker's cache or bins).
        std::list<Request> mSpent;
    };

    // Returned by sendRequest when the queue is not running.
    static constexpr Engine::Int32 kNotQueued = -1;
    // How long shutdown() lets the workers finish what is queued (ms). A request that keeps
    // failing takes about 7.5 s, so one such request is still answered by its own tries.
    static constexpr Engine::UInt64 kShutdownDrainMs = 10000;

    HttpQueue();
    // Runs shutdown() when the queue is still started; the handler must still be alive then.
    ~HttpQueue();
    HttpQueue(const HttpQueue&) = delete;
    HttpQueue& operator=(const HttpQueue&) = delete;

    // Starts workerNum workers (a count below 1 starts one). caFile names the PEM file of
    // the certificate authorities that HTTPS peers are verified against; empty uses the
    // system's trust store. False when the queue is already started or a thread could not
    // be made.
    [[nodiscard]] bool startup(Engine::Int32 workerNum, HttpQueueResultHandler* handler,
                               const std::string& caFile = std::string());

    // Queues a copy of the request on the next worker in turn and returns its index (0, 1,
    // 2, ... per queue); kNotQueued when the queue is not running. A GET is tried up to
    // five times; a POST is tried again only when its request never left this host, so the
    // peer never receives it twice.
    Engine::Int32 sendRequest(const std::string& url,
                              const std::map<std::string, std::string>& params, bool post,
                              Engine::UInt64 customData);
    // The same with the parameters already encoded.
    Engine::Int32 sendForm(const std::string& url, HttpForm&& params, bool post,
                           Engine::UInt64 customData);

    // Hands every finished response to the handler in the order they finished; without a
    // handler they are dropped. The handler may call sendRequest, but not update.
    void update();

    // Called by the workers with a finished request. Thread safe.
    void onResponse(Response& response);

    // Refuses new requests, lets the workers run what is queued for up to drainMs while
    // delivering answers, then stops them: a request cut short is answered failed, one that
    // never ran is answered failed and counted in an error line. Forgets the handler.
    void shutdown(Engine::UInt64 drainMs = kShutdownDrainMs);

    // While a hold lasts, a request queued on a sleeping worker wakes it only when the hold
    // ends: a frame that queues a burst wakes each worker once, not once a request. Holds
    // nest; the last release wakes every worker that was handed a request meanwhile.
    void holdWakes();
    void releaseWakes();
    // The hold of one scope.
    class WakeHold {
    public:
        explicit WakeHold(HttpQueue& queue) : mQueue(queue) { mQueue.holdWakes(); }
        ~WakeHold() { mQueue.releaseWakes(); }
        WakeHold(const WakeHold&) = delete;
        WakeHold& operator=(const WakeHold&) = delete;

    private:
        HttpQueue& mQueue;
    };

    // Number of workers while started, 0 otherwise.
    Engine::Int32 workerCount() const;
    // Requests queued on one worker, the one it is running included; 0 for a bad index.
    Engine::Int32 pendingRequests(Engine::Int32 worker) const;

private:
    Engine::Int32 pendingTotal() const;

    // Owner's thread only
    Engine::ConsoleLogger mLogger;
    Engine::Int32 mWorkerNum = 0;
    Engine::Int32 mCurWorker = 0;  // round-robin: the first request goes to worker 1
    std::vector<std::unique_ptr<HttpQueueWorker>> mWorkers;
    HttpQueueResultHandler* mHandler = nullptr;  // borrowed
    Engine::Int32 mQueueIndex = 0;               // index of the next request
    bool mShuttingDown = false;
    Engine::Int32 mWakeHolds = 0;  // holds not yet released
    std::vector<bool> mOwedWakes;  // by worker: handed a request during the hold

    // Shared with the workers, guarded by mResponsesMutex (a worker takes it while it holds
    // its list's lock, never the other way round)
    std::list<Response> mResponses;
    Engine::Mutex mResponsesMutex;
};
