// The web centre link: the status report of the ten-second event, requests of the features,
// and the routing of the answers that are waited for.

#include <exception>
#include <map>
#include <string>
#include <utility>

#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

const char* const kStatusPath = "private/game_status";

}  // namespace

// curplayers counts the used slots of the player pool, while curonline counts client connections,
// so the two can differ. The request goes straight to mHttpQueue and its id is dropped; with no
// entry in mHttpQueueWaitings, onResponse ignores the answer.
void Worldhost::processStatusLog() {
    try {
        std::map<std::string, std::string> params{
            {"svrid", std::to_string(mServerID)},
            {"svrname", mServerName},
            {"httpip", ""},
            {"httpport", ""},
            {"curplayers", std::to_string(mPlayerSet.getUsed())},
            {"maxplayers", std::to_string(mPlayerSet.getTotal())},
            {"curonline", std::to_string(mAvaliableClients.size())},
        };
        (void)mHttpQueue.sendRequest(mWebCenterUrl + kStatusPath, params, false, 0);
    } catch (const std::exception&) {
        mLogger.error("Status log error.");
    }
}

Engine::Int32 Worldhost::sendRequest(const std::string& uri,
                                     std::map<std::string, std::string>& params, bool isPost,
                                     Engine::UInt64 customData, HttpQueueType queueType) {
    return sendForm(uri, HttpForm(params), isPost, customData, queueType);
}

// Lets callers pass a temporary map. Inside, params is a named variable and thus an lvalue, so the
// call picks the overload above instead of recursing.
Engine::Int32 Worldhost::sendRequest(const std::string& uri,
                                     std::map<std::string, std::string>&& params, bool isPost,
                                     Engine::UInt64 customData, HttpQueueType queueType) {
    return sendRequest(uri, params, isPost, customData, queueType);
}

// The address is plain concatenation, so any slash between base and uri must come from one of
// them. The caller gets the queue's id back, or HttpQueue::kNotQueued.
Engine::Int32 Worldhost::sendForm(const std::string& uri, HttpForm&& params, bool isPost,
                                  Engine::UInt64 customData, HttpQueueType queueType) {
    const Engine::Int32 id =
        mHttpQueue.sendForm(mWebCenterUrl + uri, std::move(params), isPost, customData);
    // Only a queued request with a type is remembered: if id 7 is sent as HQT_GetTopRank,
    // onResponse finds 7 and knows where its body goes.
    if (queueType != HQT_None && id != HttpQueue::kNotQueued) mHttpQueueWaitings[id] = queueType;
    return id;
}

void Worldhost::onResponse(bool, Engine::Int32 queueIndex, Engine::UInt64, std::string& response) {
    auto waiting = mHttpQueueWaitings.find(queueIndex);
    if (waiting == mHttpQueueWaitings.end()) return;
    // A failed request hands its (empty) body on too.
    if (waiting->second == HQT_GetTopRank && PythonEngine::isRunning()) {
        PythonEngine::notifyTopRank(response);
    }
    // The entry goes even when the script engine is not running, in which case the answer is
    // dropped.
    mHttpQueueWaitings.erase(waiting);
}
