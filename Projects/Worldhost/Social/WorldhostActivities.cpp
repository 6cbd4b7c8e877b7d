// The activity client messages (107-109) and the push of an activity's information. Texts
// come from the activities' script objects and pass through unread.
#include <cstring>
#include <list>
#include <string>

#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Social/ActivityManager.h"
#include "Projects/Worldhost/Social/SocialRecords.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// S2CGetActivityInfo or S2CDoActivityAction with its text.
std::string textReply(Engine::UInt8 protocol, Engine::Int32 id, const std::string& text) {
    // The length counts the bytes of the text, not its characters, and the text follows the header
    // without a terminator. An empty text therefore gives a frame of the header alone with length
    // 0.
    S2CActivityText header{protocol, id, static_cast<Engine::Int32>(text.size())};
    std::string out;
    ClientMessages::append(out, header);
    out += text;
    return out;
}

}  // namespace

// Pushes the same message that answers a client's own information request, so the client reads
// both in one format. A null player or one without a connection (client id -1) is left out before
// the activity is asked for its text.
void Worldhost::notifyActivityInfo(Player* player, Engine::Int32 id) {
    if (player == nullptr || player->getClientID() == -1) return;
    const std::string text = mActivityManager.getActivityInfo(id, player);
    (void)sendToClient(player->getClientID(), textReply(S2C_GetActivityInfo, id, text));
}

bool Worldhost::processProtocol_GetActivityList(GameClient* client, const char* data, int length) {
    C2SGetActivityList request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    std::list<ActivityManager::Info*> activities;
    mActivityManager.getActivedList(player, activities);
    // The count starts at 0 and grows with each entry, so the header is serialised only once the
    // loop is done.
    S2CGetActivityList header{S2C_GetActivityList, 0};
    std::string body;
    const std::size_t limit = static_cast<std::size_t>(Engine::Net::Server::kMaxPackData);
    for (const ActivityManager::Info* activity : activities) {
        // An entry is a fixed record plus its name bytes, and the whole reply must stay within one
        // frame. The comparison below is strict: a reply of exactly the limit is still sent, one
        // byte more is not.
        const std::size_t entrySize = sizeof(ActivityInfo) + activity->mName.size();
        if (sizeof(header) + body.size() + entrySize > limit) {
            mLogger.error("The activity list of [%s] is cut at %d activities to fit one reply.",
                          Engine::StringUtils::logText(player->getName()).c_str(), header.mActNum);
            // Stops at the first entry that does not fit instead of trying shorter ones after it,
            // so the client gets an unbroken start of the list and a count that matches it.
            break;
        }
        ActivityInfo info{activity->mActID, activity->mBeginTime, activity->mEndTime,
                          static_cast<Engine::Int32>(activity->mName.size())};
        ClientMessages::append(body, info);
        body += activity->mName;
        ++header.mActNum;
    }
    std::string out;
    ClientMessages::append(out, header);
    out += body;
    return sendToClient(client->getClientID(), out);
}

bool Worldhost::processProtocol_GetActivityInfo(GameClient* client, const char* data, int length) {
    C2SGetActivityInfo request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const std::string text = mActivityManager.getActivityInfo(request.mActID, player);
    return sendToClient(client->getClientID(),
                        textReply(S2C_GetActivityInfo, request.mActID, text));
}

bool Worldhost::processProtocol_DoActivityAction(GameClient* client, const char* data, int length) {
    C2SDoActivityAction request;
    std::string actionData;
    if (!ClientMessages::readActionRequest(data, length, request, actionData)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    // The action runs before its reply is sent. A failed send is returned to the caller but does
    // not undo what the action did.
    const std::string text = mActivityManager.doActivityAction(request.mActID, player, actionData);
    return sendToClient(client->getClientID(),
                        textReply(S2C_DoActivityAction, request.mActID, text));
}
