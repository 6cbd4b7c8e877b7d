/*
 * Lists the LED messages that the world keeps as a Python list. The handler walks the list under
 * the world lock and converts each element with readLed, which catches Boost.Python errors itself,
 * so one malformed message is skipped and the rest are still answered.
 */
#include "Projects/Worldhost/GMHandlers/GMClientHandler_LedCheck.h"

#include <boost/python.hpp>

#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/Worldhost/GMHandlers/GMWorldRequest.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Worldhost.h"
#include "PyProxy.h"

namespace bp = boost::python;

namespace {
GMRegisteredCreator<GMSystemHandler_LedCheck, GMA_LedCheck>
    GMClientHandlerCreator_GMSystemHandler_LedCheck;

// Positions of the values of one LED message as the scripts hand it over.
constexpr int kLedUid = 0;
constexpr int kLedLoop = 1;
constexpr int kLedBegin = 2;
constexpr int kLedEnd = 3;
constexpr int kLedMsg = 4;
// The least length of an element; further values are ignored.
constexpr int kLedValueCount = 5;

// One LED message as an answer entry; false (the script error printed) for an element that
// is not five values of the expected kinds, which the answer leaves out.
bool readLed(const bp::object& element, Json::Value& entry) {
    try {
        // An element without a length makes bp::len throw, which ends in the catch below.
        if (bp::len(element) < kLedValueCount) return false;
        std::string uid;
        std::string msg;
        if (!fromPyText(element[kLedUid], uid) || !fromPyText(element[kLedMsg], msg)) return false;
        entry["Uid"] = uid;
        // The extraction throws when the value does not convert to an integer. The entry may then
        // be half filled, so a caller may use it only after a true result.
        entry["Loop"] = static_cast<Engine::Int32>(bp::extract<Engine::Int32>(element[kLedLoop]));
        entry["BeginTime"] =
            static_cast<Engine::Int32>(bp::extract<Engine::Int32>(element[kLedBegin]));
        entry["EndTime"] = static_cast<Engine::Int32>(bp::extract<Engine::Int32>(element[kLedEnd]));
        entry["Msg"] = msg;
        return true;
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        return false;
    }
}
}  // namespace

bool GMSystemHandler_LedCheck::handle(GMRequest* request, GMClient* client) {
    // No field is read, but the request must still be a JSON object, or serve answers GMR_Unknown
    // without running this work.
    return GMWorldRequest::serve(request, client, GMR_Unknown, GMWorldRequest::kEmptyArray,
                                 [](Worldhost& world, GMRequestFields&, std::string& body) {
                                     Json::Value answer(Json::arrayValue);
                                     // This holds a Python reference. It is released when the work
                                     // returns, while serve still has the world lock, and must not
                                     // outlive it.
                                     const bp::list leds = world.getLed();
                                     const bp::ssize_t count = bp::len(leds);
                                     for (bp::ssize_t i = 0; i < count; ++i) {
                                         Json::Value entry(Json::objectValue);
                                         // A fresh entry per element keeps values of a failed one
                                         // out of the next.
                                         if (readLed(leds[i], entry)) answer.append(entry);
                                     }
                                     body = writeGMBody(answer);
                                     return GMR_Ok;
                                 });
}
