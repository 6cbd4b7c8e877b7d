/*
 * Runs a GM action between taking the world lock and sending its answer. The result and body begin
 * at the caller's fallback values; the work may replace them, and a wrong field type or an
 * exception puts the fallback body back. The answer is sent after the lock's scope has closed.
 */
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/GMHandlers/GMWorldRequest.h"

#include <json/json.h>

#include <exception>
#include <memory>

#include "Engine/ConsoleLogger.h"
#include "Projects/GMClient/GMClient.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Holds the world lock for one GM action; gives it back on every way out.
class WorldLock {
public:
    explicit WorldLock(Worldhost& world) : mWorld(world) { mWorld.lockPythonEngine(); }
    ~WorldLock() { mWorld.unlockPythonEngine(); }
    // A copy would unlock a second time in its destructor.
    WorldLock(const WorldLock&) = delete;
    WorldLock& operator=(const WorldLock&) = delete;

private:
    Worldhost& mWorld;
};

bool parseObject(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Valid JSON such as [1] is refused too, because the actions read named fields.
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
}

}  // namespace

bool GMWorldRequest::serve(GMRequest* request, GMClient* client, GMResult unusable,
                           const char* emptyBody, const Work& work) {
    // With no request or no client there is nobody to answer, so nothing is sent.
    if (request == nullptr || client == nullptr) return true;
    GMResult result = unusable;
    std::string body = emptyBody;
    if (Worldhost* world = Worldhost::getInstance()) {
        WorldLock lock(*world);
        try {
            Json::Value root;
            if (parseObject(request->mRequestData, root)) {
                GMRequestFields fields(root);
                result = work(*world, fields, body);
                // Overrides whatever the work returned, so a wrong type is reported even if the
                // work did not check for it.
                if (fields.isWrongType()) {
                    result = GMR_RequestError;
                    body = emptyBody;
                }
            }
        } catch (const std::exception& error) {
            // jsoncpp refuses a too deeply nested text by throwing.
            Engine::ConsoleLogger("GMClient")
                .error("GM request %s refused: %s",
                       Engine::StringUtils::logText(request->mSerialID).c_str(), error.what());
            // The work may have set the body before throwing, so both values are reset.
            result = unusable;
            body = emptyBody;
        }
    }
    // The request goes when answered: copy the serial id first.
    const std::string serial = request->mSerialID;
    (void)client->sendResponse(serial.c_str(), result, body.c_str());
    return true;
}
