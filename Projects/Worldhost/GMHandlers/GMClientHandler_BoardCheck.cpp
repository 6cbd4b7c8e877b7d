/*
 * Answers with the world's notices written as JSON, each one wrapped in an object of its own. The
 * work runs inside GMWorldRequest::serve, which starts the answer as an empty array and replaces
 * it only when the work sets the body. The notices are gathered into a local vector first and then
 * turned into entries one by one.
 */
#include "Projects/Worldhost/GMHandlers/GMClientHandler_BoardCheck.h"

#include <vector>

#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/Worldhost/GMHandlers/GMWorldRequest.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {
GMRegisteredCreator<GMClientHandler_BoardCheck, GMA_BoardCheck>
    GMClientHandlerCreator_GMClientHandler_BoardCheck;

// "Flag" asking for the LED messages, which this action does not list.
constexpr Engine::Int32 kLedFlag = 2;
}  // namespace

bool GMClientHandler_BoardCheck::handle(GMRequest* request, GMClient* client) {
    return GMWorldRequest::serve(request, client, GMR_Unknown, GMWorldRequest::kEmptyArray,
                                 [](Worldhost& world, GMRequestFields& fields, std::string& body) {
                                     const Engine::Int32 flag = fields.getInt("Flag");
                                     // Without a Flag the value is 0, so the notices are listed.
                                     if (fields.isWrongType()) return GMR_RequestError;
                                     // Declared as an array so that a board without notices is
                                     // written as [] and not as null.
                                     Json::Value answer(Json::arrayValue);
                                     if (flag == kLedFlag) {
                                         (void)world.getLed();
                                     } else {
                                         std::vector<Worldhost::Notice> notices;
                                         world.getAllNotice(notices);
                                         for (const Worldhost::Notice& notice : notices) {
                                             Json::Value entry(Json::objectValue);
                                             entry["UID"] = notice.mUUID;
                                             entry["Index"] = notice.mIndex;
                                             // The cast makes the flag a JSON integer.
                                             entry["Valid"] =
                                                 static_cast<Engine::Int32>(notice.mValid);
                                             entry["StartTime"] = notice.mStartTime;
                                             entry["StopTime"] = notice.mStopTime;
                                             // Joined with the same separator the notice action
                                             // splits on: head "Hi" and body "All" become
                                             // "Hi^All".
                                             entry["Notice"] = notice.mHead + "^" + notice.mBody;
                                             Json::Value wrapped(Json::objectValue);
                                             // The extra level gives the shape
                                             // [{"Notices":{...}},{"Notices":{...}}], one object
                                             // per notice.
                                             wrapped["Notices"] = entry;
                                             answer.append(wrapped);
                                         }
                                     }
                                     body = writeGMBody(answer);
                                     return GMR_Ok;
                                 });
}
