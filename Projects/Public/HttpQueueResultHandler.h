#pragma once

#include <string>

#include "Engine/Types.h"

// Receives the answers of an HttpQueue. Called on the queue owner's thread, from
// HttpQueue::update() (and from HttpQueue::shutdown()). Handlers are never deleted through
// this interface.
class HttpQueueResultHandler {
public:
    // ok: the peer answered 200. queueIndex: what sendRequest returned for the request.
    // customData: the caller's value given to sendRequest. response: the body of the last
    // try (for an HTTP error status, the error page; empty when nothing was received).
    virtual void onResponse(bool ok, Engine::Int32 queueIndex, Engine::UInt64 customData,
                            std::string& response) = 0;

protected:
    ~HttpQueueResultHandler() = default;
};
