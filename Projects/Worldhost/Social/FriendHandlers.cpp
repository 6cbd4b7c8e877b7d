// The friend messages: the list (77), a request (78), its answer (79) and a removal (80).

#include <algorithm>
#include <boost/python.hpp>
#include <cstring>
#include <set>
#include <string>

#include "Engine/Net/Server.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/SocialRecords.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Most recommendations a list shows, and the level span they are taken from.
constexpr Engine::Int32 kMaxRecommends = 10;
// Both ends count: a level 30 player is offered candidates from levels 35 down to 25.
constexpr Engine::Int32 kRecommendLevelSpan = 5;

// The friend-gift names the scripts answer; anything that is not a sequence counts as none.
std::set<std::string> friendGiveNames(Player* player) {
    // Stays empty when the engine is not running, so the list still goes out, with no gift marked.
    std::set<std::string> names;
    if (!PythonEngine::isRunning()) return names;
    try {
        const boost::python::object answer = PythonEngine::getFriendGiveData(player);
        if (!PySequence_Check(answer.ptr())) return names;
        const boost::python::ssize_t count = boost::python::len(answer);
        for (boost::python::ssize_t i = 0; i < count; ++i) {
            // An item that does not convert to a string is skipped, and the set folds repeated
            // names into one.
            boost::python::extract<std::string> name(answer[i]);
            if (name.check()) names.insert(name());
        }
    } catch (const boost::python::error_already_set&) {
        // Printing also clears Python's error indicator, which would otherwise linger into later
        // calls. Names gathered before the failure are thrown away, so a failed call marks no one.
        PyErr_Print();
        names.clear();
    }
    return names;
}

// An accepted request and an agreed one raise the same message, with the acting player's object
// and the other's name. The scripts' answer is ignored, so it does not change the reply.
void raiseAddFriend(Player* player, const std::string& name) {
    if (!PythonEngine::isRunning() || player == nullptr) return;
    (void)PythonEngine::invoke(MSG_PLAYER_ADD_FRIEND, player->getPyObject(),
                               toPyText(name.c_str()));
}

}  // namespace

// The handlers read the limit from here for either side of a friendship, by that side's VIP level.
Engine::Int32 Worldhost::maxFriendNum(Engine::Int32 vipLevel) const {
    return mVipManager.getBuyNum(VipManager::BNT_MaxFriendNum, vipLevel);
}

// Builds three sections in separate strings while the header collects their counts, because the
// header goes first in the message but is complete only after the last section. The request is a
// single byte. False means bad input or no bound player; after that the result is true whether or
// not the send worked.
bool Worldhost::processProtocol_GetFriendList(GameClient* client, const char* data, int length) {
    if (data == nullptr || length != 1) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    S2CGetFriendList header;
    std::memset(&header, 0, sizeof(header));
    header.mProtocol = S2C_GetFriendList;
    header.mMaxFriendNum = maxFriendNum(player->getVipLevel());
    const std::size_t limit = static_cast<std::size_t>(Engine::Net::Server::kMaxPackData);
    // Running size of the whole message, header included; each entry is tested against the limit
    // before it is added.
    std::size_t size = sizeof(header);
    // Whatever does not fit one message is left out: friends first, then requests, then
    // recommendations.
    std::string friends;
    // The set is walked in name order, so when space runs out the names late in that order are the
    // ones missing.
    if (const std::set<std::string>* names = mFriendManager.getFriends(player->getName())) {
        const std::set<std::string> given = friendGiveNames(player);
        for (const std::string& name : *names) {
            const FriendManager::Info* card = mFriendManager.getInfo(name.c_str());
            // A friend without a card is passed over and not counted, so mFriendNum can be smaller
            // than the number of friends held.
            if (card == nullptr) continue;
            if (size + sizeof(PlayerFriendInfo) > limit) break;
            PlayerFriendInfo entry;
            std::memset(&entry, 0, sizeof(entry));
            Player* loaded = mPlayerSet.getPlayerByName(name.c_str());
            entry.mIndex = loaded != nullptr ? loaded->getIndex() : -1;
            // Loaded and online differ: a player still in the set with client ID -1 sends a real
            // index but counts as offline. Someone not loaded gets index -1, and the card supplies
            // the rest.
            entry.mIsOnline = loaded != nullptr && loaded->getClientID() != -1 ? 1 : 0;
            if (entry.mIsOnline) ++header.mOnlineFriendNum;
            entry.isSendVevilality = given.count(name) != 0 ? 1 : 0;
            ClientMessages::copyName(entry.mUUID, card->mUUID);
            ClientMessages::copyName(entry.mName, card->mName);
            ClientMessages::copyName(entry.mGuildName, card->mGuildName);
            entry.mIcon = card->mIcon;
            entry.mLevel = card->mLevel;
            entry.mVipLevel = card->mVipLevel;
            entry.mBattlePoint = card->mBattlePoint;
            ClientMessages::append(friends, entry);
            size += sizeof(entry);
            ++header.mFriendNum;
        }
    }
    std::string requests;
    if (const FriendManager::Messages* waiting = mFriendManager.getAllMessage(player->getName())) {
        for (const auto& request : *waiting) {
            // The friend limit caps the requests as well: with a limit of 20, a 21st entry is left
            // out.
            if (header.mRequestNum >= header.mMaxFriendNum) break;
            const FriendManager::Info* card = mFriendManager.getInfo(request.first.c_str());
            if (card == nullptr) continue;
            if (size + sizeof(FriendRequest) > limit) break;
            FriendRequest entry;
            std::memset(&entry, 0, sizeof(entry));
            ClientMessages::copyName(entry.mName, request.first);
            entry.mTime = request.second;
            entry.mLevel = card->mLevel;
            ClientMessages::append(requests, entry);
            size += sizeof(entry);
            ++header.mRequestNum;
        }
    }
    std::string recommends;
    const FriendManager::Onlines& onlines = mFriendManager.getOnline();
    // Higher levels come first. Levels without players, including those below zero for a beginner,
    // are simply not found.
    for (Engine::Int32 level = player->getLevel() + kRecommendLevelSpan;
         level >= player->getLevel() - kRecommendLevelSpan && header.mRecommendNum < kMaxRecommends;
         --level) {
        auto table = onlines.find(level);
        if (table == onlines.end()) continue;
        for (const auto& entry : table->second) {
            if (header.mRecommendNum >= kMaxRecommends) break;
            // The table holds names with pool indices, so the player is looked up again and may be
            // gone. The asking player can stand in the table himself and is left out, as are his
            // friends and those he has already asked: isInMessage looks through the requests
            // waiting for the candidate.
            Player* candidate = mPlayerSet.getPlayer(entry.second);
            if (candidate == nullptr || candidate == player ||
                mFriendManager.isFriend(player->getName(), entry.first.c_str()) ||
                mFriendManager.isInMessage(player->getName(), entry.first.c_str()))
                continue;
            // Leaves only the current level; the size stays as it is, so the first eligible
            // candidate of a later level stops that loop too.
            if (size + sizeof(PlayerFriendInfo) > limit) break;
            PlayerFriendInfo info;
            std::memset(&info, 0, sizeof(info));
            info.mIndex = candidate->getIndex();
            info.mIsOnline = candidate->getClientID() != -1 ? 1 : 0;
            // Read from the loaded player, not from a card as for friends, so a candidate needs no
            // card.
            info.mBattlePoint = candidate->getBattlePoint(false);
            ClientMessages::copyName(info.mGuildName, candidate->getGuildName());
            info.mIcon = static_cast<Engine::Int8>(candidate->getIcon());
            info.mLevel = static_cast<Engine::Int16>(candidate->getLevel());
            ClientMessages::copyName(info.mName, candidate->getName());
            ClientMessages::copyName(info.mUUID, candidate->getUUID());
            info.mVipLevel = static_cast<Engine::Int16>(candidate->getVipLevel());
            ClientMessages::append(recommends, info);
            size += sizeof(info);
            ++header.mRecommendNum;
        }
    }
    // The header's counts are what tells one section from the next, so this order must stay the
    // one the receiver reads.
    std::string reply;
    ClientMessages::append(reply, header);
    reply += friends;
    reply += requests;
    reply += recommends;
    (void)sendToConnection(client->getClientID(), reply.data(),
                           static_cast<Engine::Int32>(reply.size()));
    return true;
}

// Asks for a friendship but does not make one. Once the message is readable and a player is bound,
// each outcome gets a reply.
bool Worldhost::processProtocol_AddFriend(GameClient* client, const char* data, int length) {
    C2SAddFriend request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const std::string name = ClientMessages::fieldText(request.mName);
    S2CAddFriend reply;
    std::memset(&reply, 0, sizeof(reply));
    reply.mProtocol = S2C_AddFriend;
    // Stands when the name is empty or no such player is loaded, so only someone in the player set
    // can be asked.
    Error result = Err_NotExist;
    if (!name.empty()) {
        ClientMessages::copyName(reply.mName, name);
        if (Player* target = mPlayerSet.getPlayerByName(name.c_str())) {
            // Both sides need a free place: with a limit of 20, 19 friends pass and 20 give
            // Err_Max. The manager's addFriend looks at the asker's side only, so the target's is
            // checked here.
            if (mFriendManager.getFriendNum(player->getName()) <
                    maxFriendNum(player->getVipLevel()) &&
                mFriendManager.getFriendNum(target->getName()) <
                    maxFriendNum(target->getVipLevel())) {
                result = mFriendManager.addFriend(player->getVipLevel(), player->getName(),
                                                  name.c_str());
            } else {
                result = Err_Max;
            }
        }
    }
    reply.mResult = static_cast<Engine::Int8>(result);
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    // The scripts hear of an accepted request only, once.
    if (result == Err_Ok) raiseAddFriend(player, name);
    return true;
}

// The bound player is the one who was asked; the name in the message is the one who asked.
bool Worldhost::processProtocol_AgreeFriend(GameClient* client, const char* data, int length) {
    C2SAgreeFriend request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const std::string requester = ClientMessages::fieldText(request.mName);
    S2CAgreeFriend reply;
    std::memset(&reply, 0, sizeof(reply));
    reply.mProtocol = S2C_AgreeFriend;
    reply.mAgree = request.mAgree;
    ClientMessages::copyName(reply.mName, requester);
    const Engine::Int32 ownNum = mFriendManager.getFriendNum(player->getName());
    const Engine::Int32 ownMax = maxFriendNum(player->getVipLevel());
    Player* other = mPlayerSet.getPlayerByName(requester.c_str());
    // Counted by name from the manager's sets, so it works for a requester who is not loaded; his
    // limit is then that of VIP level 0.
    const Engine::Int32 otherNum = mFriendManager.getFriendNum(requester.c_str());
    const Engine::Int32 otherMax = maxFriendNum(other != nullptr ? other->getVipLevel() : 0);
    Error result = Err_Unknown;
    if (request.mAgree == 0) {
        // Refusing needs no free place, so the limits are not looked at.
        result = mFriendManager.agreeFriend(false, player->getName(), requester.c_str());
    } else if (ownNum < ownMax && otherNum < otherMax) {
        // Writes the friendship for both sides. Without a waiting request from this player it
        // gives Err_Unknown, so an unasked agreement makes no friend and raises nothing.
        result = mFriendManager.agreeFriend(true, player->getName(), requester.c_str());
        if (result == Err_Ok) raiseAddFriend(player, requester);
    } else {
        (void)mFriendManager.removeMessage(player->getName(), requester.c_str());
        // The request is already dropped, so freeing a place later is not enough: the other player
        // has to ask again.
        result = Err_Max;
    }
    reply.mResult = static_cast<Engine::Int8>(result);
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}

// Ends the friendship on both sides, though only the player who sent the message gets a reply from
// here.
bool Worldhost::processProtocol_RemoveFriend(GameClient* client, const char* data, int length) {
    C2SRemoveFriend request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const std::string name = ClientMessages::fieldText(request.mName);
    S2CRemoveFriend reply;
    std::memset(&reply, 0, sizeof(reply));
    reply.mProtocol = S2C_RemoveFriend;
    // Here 1 means removed and 0 not removed; the add and agree replies carry an Error value in
    // mResult instead.
    reply.mResult = mFriendManager.removeFriend(player->getName(), name.c_str()) == Err_Ok ? 1 : 0;
    ClientMessages::copyName(reply.mName, name);
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}
