#include "Projects/Worldhost/GMHandlers/GMClientHandler_Mail.h"

#include <cstdio>
#include <ctime>

#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/Worldhost/GMHandlers/GMWorldRequest.h"
#include "Projects/Worldhost/Social/MailSystem.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {
GMRegisteredCreator<GMClientHandler_Mail, GMA_Mail> GMClientHandlerCreator_GMClientHandler_Mail;

// A GM mail stays valid at least this long after its creation (s): three days.
constexpr Engine::UInt32 kLeastValidSeconds = 259200;
// Separates the head from the body in "Mail".
constexpr char kHeadSeparator = '^';

// "%d,%d,%d;" per item and "%d,%d;" per resource; an element that is no object of numbers
// marks the request wrong.
std::string attachmentText(GMRequestFields& fields, const char* key,
                           const std::vector<const char*>& numbers) {
    std::string text;
    for (const Json::Value& element : fields.getArray(key)) {
        GMRequestFields entry(element);
        std::string line;
        for (size_t i = 0; i < numbers.size(); ++i) {
            line += std::to_string(entry.getInt(numbers[i]));
            line += i + 1 < numbers.size() ? ',' : ';';
        }
        if (entry.isWrongType()) {
            fields.markWrong();
            return std::string();
        }
        text += line;
    }
    return text;
}

}  // namespace

bool GMClientHandler_Mail::handle(GMRequest* request, GMClient* client) {
    return GMWorldRequest::serve(
        request, client, GMR_Unknown, GMWorldRequest::kEmptyObject,
        [](Worldhost& world, GMRequestFields& fields, std::string&) {
            const Engine::Int32 flag = fields.getInt("Flag");
            const Engine::Int32 time = fields.getInt("Time");
            const Engine::Int32 validTime = fields.getInt("ValidTime");
            const std::string text = fields.getText("Mail");
            const std::string items =
                attachmentText(fields, "Items", {"ItemType", "ItemID", "Num"});
            const std::string resources =
                attachmentText(fields, "Resources", {"ResourceID", "Num"});
            const std::vector<std::string> names = fields.getTextArray("Name");
            if (fields.isWrongType()) return GMR_RequestError;

            MailSystem::Mail mail;
            mail.mRead = 1;
            mail.mCreateTime = time != 0 ? static_cast<Engine::UInt32>(time)
                                         : static_cast<Engine::UInt32>(std::time(nullptr));
            mail.mValidTime = static_cast<Engine::UInt32>(validTime);
            // Unsigned on purpose: an end before the creation is a large difference and stays.
            if (mail.mValidTime - mail.mCreateTime < kLeastValidSeconds) {
                mail.mValidTime = mail.mCreateTime + kLeastValidSeconds;
            }
            // A text without the separator is all head.
            const std::vector<std::string> parts = splitGMText(text, kHeadSeparator);
            mail.mHead = parts[0];
            if (parts.size() > 1) mail.mBody = parts[1];
            mail.mItems = items;
            mail.mResources = resources;
            if (flag != 0) {
                world.addMail(mail);  // to every player
                return GMR_Ok;
            }
            for (const std::string& name : names) {
                if (name.empty()) continue;
                mail.mRecverName = name;
                world.addMail(mail);
            }
            return GMR_Ok;
        });
}
