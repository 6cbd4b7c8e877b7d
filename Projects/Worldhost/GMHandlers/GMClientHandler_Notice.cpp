/*
 * Publishes a GM text in one of three ways: on the notice board, as a repeating LED message or as
 * a chat line. All fields are read and type-checked first, then Flag picks the single world call
 * that is made.
 */
#include "Projects/Worldhost/GMHandlers/GMClientHandler_Notice.h"

#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/Worldhost/GMHandlers/GMWorldRequest.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {
GMRegisteredCreator<GMClientHandler_Notice, GMA_Notice>
    GMClientHandlerCreator_GMClientHandler_Notice;

// Values of "Flag".
constexpr Engine::Int32 kBoardNotice = 1;
constexpr Engine::Int32 kLedMessage = 2;
// The flags are compared as whole values and do not combine: 3 is not board plus LED but an
// unknown flag.
constexpr Engine::Int32 kWorldChat = 4;
// Shortest repeat of an LED message (s).
constexpr Engine::Int32 kLeastLoopTime = 180;
// A chat line of the system type on the world channel.
constexpr Engine::Int32 kSystemChatType = 1;
constexpr Engine::Int32 kWorldChannel = 0;
constexpr char kHeadSeparator = '^';
}  // namespace

bool GMClientHandler_Notice::handle(GMRequest* request, GMClient* client) {
    return GMWorldRequest::serve(
        request, client, GMR_Unknown, GMWorldRequest::kEmptyObject,
        [](Worldhost& world, GMRequestFields& fields, std::string&) {
            const std::string uid = fields.getText("UID");
            const Engine::Int32 flag = fields.getInt("Flag");
            const Engine::Int32 index = fields.getInt("Index");
            const Engine::Int32 valid = fields.getInt("Valid");
            (void)fields.getInt("Time");  // read for its type only
            const Engine::Int32 loopTime = fields.getInt("LoopTime");
            const Engine::Int32 startTime = fields.getInt("StartTime");
            const Engine::Int32 stopTime = fields.getInt("StopTime");
            const std::string notice = fields.getText("Notice");
            // This covers fields the chosen flag does not use: a text in LoopTime refuses a world
            // chat too.
            if (fields.isWrongType()) return GMR_RequestError;
            switch (flag) {
                case kBoardNotice: {
                    // Only "head^body" changes the board; the answer is 0 either way.
                    const std::vector<std::string> parts = splitGMText(notice, kHeadSeparator);
                    // "Hi^All" gives two parts and is set. "Hi" gives one and "a^b^c" three, so
                    // both leave the board as it was. "Hi^" also passes, with an empty body.
                    if (parts.size() == 2) {
                        world.modifyNotice(uid, index, static_cast<Engine::Int8>(valid), startTime,
                                           stopTime, parts[0], parts[1]);
                    }
                    return GMR_Ok;
                }
                case kLedMessage:
                    // A LoopTime of 60 is raised to 180 and 300 stays 300; a missing one reads as
                    // 0 and also becomes 180.
                    world.addLed(uid.c_str(), std::max(loopTime, kLeastLoopTime), startTime,
                                 stopTime, notice.c_str());
                    return GMR_Ok;
                case kWorldChat:
                    world.sendChat(-1, -1, kSystemChatType, kWorldChannel, "", notice.c_str());
                    return GMR_Ok;
                default:
                    // A request without Flag ends here as well, since the missing number reads as
                    // 0.
                    return GMR_Unknown;
            }
        });
}
