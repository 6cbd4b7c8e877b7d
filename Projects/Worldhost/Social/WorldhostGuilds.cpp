// The guild client messages: lists and details, the requests that call the guild rules, the
// three operations on a second player who may first be loaded from the database, and the
// guild notices. A message of the wrong length or without a bound player gets no reply.

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildClock.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/SocialRecords.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Refusal mails stay this long (seconds).
constexpr Engine::Int32 kRefuseMailValidTime = 604800;

// The whole reply of the requests that answer with nothing but a code. The code is narrowed to 8
// bits, so the values passed here must fit -128 to 127.
std::string result(Engine::UInt8 id, Engine::Int32 code) {
    S2CGuildResult reply{id, static_cast<Engine::Int8>(code)};
    std::string out;
    ClientMessages::append(out, reply);
    return out;
}

// Guild clock time in 32 bits, the width of the logout times and mail stamps it is combined with.
Engine::Int32 nowSeconds() { return static_cast<Engine::Int32>(GuildClock::now()); }

// A player can be in memory without a connection, for example after a load for a guild operation;
// client id -1 marks that state. Null counts as offline, so callers can pass a failed lookup
// straight in.
bool isOnline(Player* player) { return player != nullptr && player->getClientID() != -1; }

// The player's guild when it exists (membership not checked).
Guild* namedGuild(Player* player) {
    // Null when there is no guild set, no player, or no guild of that name. The name on the player
    // may outlive his membership, so code that shows a guild's contents goes through ownGuild
    // instead.
    GuildSet* guilds = GuildSet::getInstance();
    return guilds != nullptr && player != nullptr ? guilds->getGuildByName(player->getGuildName())
                                                  : nullptr;
}

// The player's guild when he is a member of it.
Guild* ownGuild(Player* player) {
    // The guild's member table decides, not the name stored on the player. A guild returned from
    // here has an entry for the player, which is why callers use getMember(player->getName())
    // without a null check.
    Guild* guild = namedGuild(player);
    return guild != nullptr && guild->getMember(player->getName()) != nullptr ? guild : nullptr;
}

// A negative start becomes 0, since the later cast to size_t would turn it into a huge position. A
// start beyond the end is kept and simply gives an empty page.
Engine::Int32 firstIndex(Engine::Int32 begin) { return begin < 0 ? 0 : begin; }

using GuildOperation = void (Worldhost::*)(Player*, Player*);
using LoadRequest = bool (Worldhost::*)(const char*, OfflinePlayerLoadOp, Engine::Int32,
                                        Engine::Int32, Engine::Int32, Engine::Int32);

// Runs a guild operation of the officer on the named member at once when that player is in
// memory, else asks for his load (the finished load runs the operation).
bool actOnGuildMember(Worldhost& world, Player* officer, const std::string& name,
                      GuildOperation operation, LoadRequest queueLoad, OfflinePlayerLoadOp load) {
    // True when the operation ran, whatever its outcome, because the operation sends its own
    // reply; otherwise the result tells whether the load was queued.
    PlayerSet* players = PlayerSet::getInstance();
    if (Player* target = players != nullptr ? players->getPlayerByName(name.c_str()) : nullptr) {
        (world.*operation)(officer, target);
        return true;
    }
    // The officer travels as an index, not a pointer, because he may be gone when the load
    // finishes. applyGuildMemberLoad looks him up again from the first parameter.
    return (world.*queueLoad)(name.c_str(), load, officer->getIndex(), 0, 0, 0);
}

}  // namespace

// ---- Senders ----

void Worldhost::sendGuildReply(Player* player, const std::string& message) {
    // An operation that waited for a database load can finish after the officer has left; his
    // reply is then dropped here.
    if (!isOnline(player)) return;
    (void)sendToClient(player->getClientID(), message);
}

// The two guild-wide senders end in this overload, so the test for an absent or offline player
// stands in one place and they can pass lookups that found nobody.
void Worldhost::sendGuildNotice(Player* player, Engine::Int32 noticeType, const char* name,
                                const char* targetName) {
    if (!isOnline(player)) return;
    // Cleared first, so bytes of the name fields that the copied names do not fill go out as
    // zeros.
    S2CGuildNotice notice{};
    notice.mProtocol = S2C_GuildNotice;
    notice.mGuildNoticeType = static_cast<Engine::Int8>(noticeType);
    ClientMessages::copyName(notice.mName, name);
    ClientMessages::copyName(notice.mTargetName, targetName);
    std::string out;
    ClientMessages::append(out, notice);
    sendGuildReply(player, out);
}

// Tells all members who are online, including the one who caused the notice if he is still in the
// member table. Members are held by name, so each is looked up among the players in memory.
void Worldhost::sendGuildNotice(Guild* guild, Engine::Int32 noticeType, const char* name,
                                const char* targetName) {
    if (guild == nullptr) return;
    for (const auto& entry : guild->getAllMembers()) {
        sendGuildNotice(mPlayerSet.getPlayerByName(entry.first.c_str()), noticeType, name,
                        targetName);
    }
}

void Worldhost::sendGuildOfficerNotice(Guild* guild, Engine::Int32 noticeType) {
    if (guild == nullptr) return;
    for (const auto& entry : guild->getAllMembers()) {
        // Relies on the post values rising with rank: MP_SubElder and everything above it is told,
        // lower posts are passed over.
        if (entry.second->getPost() < GuildMember::MP_SubElder) continue;
        sendGuildNotice(mPlayerSet.getPlayerByName(entry.first.c_str()), noticeType, "", "");
    }
}

// Sends the guild's details to a member. A player without a guild still gets a reply, in which
// everything but the protocol number is zero, so the client is not left waiting.
void Worldhost::sendGuildInfo(GameClient* client, Player* player) {
    if (client == nullptr || player == nullptr) return;
    S2CGetGuildInfo header{};
    header.mProtocol = S2C_GetGuildInfo;
    std::string body;
    Guild* guild = ownGuild(player);
    if (guild != nullptr) {
        ClientMessages::copyName(header.mGuildName, guild->getName());
        ClientMessages::copyName(header.mMasterName, guild->getMasterName());
        header.mLevel = guild->getLevel();
        header.mExperience = guild->getExperience();
        header.mMaxExperience = Guild::getMaxExperience(guild->getLevel());
        header.mMemberNum = guild->getAllMembersNum();
        header.mMemberMaxNum = guild->getMaxMembersNum();
        header.mGuildMoney = guild->getGuildMoney();
        header.mCanGetMoney = 0;
        const std::string announcement = guild->getAnnouncement();
        // The body starts with the announcement and the event records follow directly, so this
        // byte count is what marks where the first event begins.
        header.mAnnouncementLength = static_cast<Engine::Int32>(announcement.size());
        // The member entry cannot be missing here, because ownGuild has just found it.
        header.mSelfPost =
            static_cast<Engine::Int8>(guild->getMember(player->getName())->getPost());
        body = announcement;
        Engine::Int32 shown = 0;
        for (const Guild::Event& event : guild->getAllEvents()) {
            // Events are taken in the order the guild keeps them, up to the page limit. There is
            // no start index, so later events are not reachable through this message.
            if (shown >= mMaxGuildEventNumPerPage) break;
            GuildEventInfo info{};
            ClientMessages::copyName(info.mName, event.mName);
            info.mLevel = event.mLevel;
            info.mVipLevel = event.mVipLevel;
            info.mJob = static_cast<Engine::Int8>(event.mJob);
            info.mType = static_cast<Engine::Int8>(event.mType);
            for (int i = 0; i < 3; ++i) info.mParams[i] = event.mParams[i];
            const std::string description = ClientMessages::fieldText(event.mParamDescription);
            // Each event is a fixed record followed by its own text. The length must come from the
            // same string that is appended below, or the client would misread every event after
            // this one.
            info.mDescriptionLength = static_cast<Engine::Int32>(description.size());
            ClientMessages::append(body, info);
            body += description;
            ++shown;
        }
        // Counts the events written, not those stored: with a limit of 20 and 50 stored events the
        // header says 20.
        header.mGuildEventNum = shown;
    }
    // The header goes first in the frame but is appended only now, because its counts and lengths
    // are known once the body is built.
    std::string out;
    ClientMessages::append(out, header);
    out += body;
    (void)sendToClient(client->getClientID(), out);
}

// Serves both the client's own request and the refresh after a successful build. It finds the
// player itself, so callers pass only the connection; a player without a guild gets a zeroed
// header.
void Worldhost::sendBuildGuildInfo(GameClient* client) {
    if (client == nullptr || client->getClientID() < 0) return;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return;
    S2CGetGuildConstructInfo header{};
    header.mProtocol = S2C_GetGuildConstructInfo;
    std::string body;
    Guild* guild = ownGuild(player);
    if (guild != nullptr) {
        // Without running scripts the progress and the builds done read as 0, so the reply shows
        // the full allowance as still open.
        const bool scripts = PythonEngine::isRunning();
        header.mLevel = guild->getLevel();
        header.mExperience = guild->getExperience();
        header.mMaxExperience = Guild::getMaxExperience(guild->getLevel());
        header.mGuildRewardStatus = guild->getMember(player->getName())->getGotReward();
        header.mBuildGuildProgress = scripts ? PythonEngine::getBuildProgress(guild) : 0;
        // Kind 1 is the free build and kind 2 the gold build; the same numbers select the maximum
        // and the experience below.
        const Engine::Int32 freeDone =
            scripts ? PythonEngine::getBuildTimes(guild, player->getUUID(), 1) : 0;
        const Engine::Int32 goldDone =
            scripts ? PythonEngine::getBuildTimes(guild, player->getUUID(), 2) : 0;
        // The client gets the builds left, not those done: a maximum of 3 with 1 done is sent as
        // 2.
        header.mFreeBuildTime = Guild::getMaxBuildTime(1) - freeDone;
        header.mGoldBuildTime = Guild::getMaxBuildTime(2) - goldDone;
        header.mFreeBuildExp = Guild::getBuildExp(1);
        header.mGoldBuildExp = Guild::getBuildExp(2);
        header.mGoldConsume = Guild::getBuildConsume();
        for (const Guild::BuildGuildInfo& record : guild->getBuildGuildInfo()) {
            stBuildGuildInfo info{};
            ClientMessages::copyName(info.mplayerName, record.playername);
            info.mgetExp = record.buildexp;
            info.mTime = record.buildtime;
            ClientMessages::append(body, info);
            // Despite its name the field holds the number of records in the body, so it must grow
            // with each one appended.
            ++header.mBuildPlayerInfo;
        }
    }
    std::string out;
    ClientMessages::append(out, header);
    out += body;
    (void)sendToClient(client->getClientID(), out);
}

// ---- Lists and details ----

bool Worldhost::processProtocol_GetGuildList(GameClient* client, const char* data, int length) {
    // Sends one page of the guild ranking, together with the costs and the level needed to found a
    // guild. No guild is needed to ask for it.
    C2SGetGuildList request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    S2CGetGuildList header{};
    header.mProtocol = S2C_GetGuildList;
    header.mCreateMoney = mGuildManager.getMoneyLimitation();
    header.mCreateGoldMoney = mGuildManager.getGoldMoneyLimitation();
    header.mCreateLevelLimitation = static_cast<Engine::Int16>(mGuildManager.getLevelLimitation());
    const Engine::Int32 begin = firstIndex(request.mBeginIndex);
    // The corrected start is sent back, so a client that asked for -5 learns that its page begins
    // at 0.
    header.mBeginIndex = begin;
    // The ranking holds guild indexes, which are turned into guilds one by one below. Its full
    // size goes out as the maximum, which lets the client work out how many pages there are.
    const std::vector<Engine::Int32>& ranking = mGuildSet.getAllGuildsOrderByRank();
    header.mMaxNum = static_cast<Engine::Int32>(ranking.size());
    std::string body;
    // With 25 guilds and a page of 10, a start of 20 gives positions 20 to 24 and a count of 5. A
    // start of 30 gives an empty page that still carries the maximum of 25.
    for (size_t position = static_cast<size_t>(begin);
         position < ranking.size() && header.mNum < mMaxGuildNumPerPage; ++position) {
        Guild* guild = mGuildSet.getGuild(ranking[position]);
        // An index without a guild uses up a position but no place on the page, so the page
        // reaches further down the ranking instead of coming out short.
        if (guild == nullptr) continue;
        GuildBriefInfo info{};
        // Sent one higher than stored, so the guild with rank 0 appears as number 1.
        info.mRank = guild->getRank() + 1;
        info.mLevel = guild->getLevel();
        ClientMessages::copyName(info.mGuildName, guild->getName());
        ClientMessages::copyName(info.mMasterName, guild->getMasterName());
        info.mMemberNum = guild->getAllMembersNum();
        info.mMemberMaxNum = guild->getMaxMembersNum();
        // Depends on the asking player, not on the guild alone: it tells whether he has an
        // application open there.
        info.mApplied = mGuildManager.hasAppliedGuild(player->getName(), guild->getName()) ? 1 : 0;
        ClientMessages::append(body, info);
        ++header.mNum;
    }
    std::string out;
    ClientMessages::append(out, header);
    out += body;
    return sendToClient(client->getClientID(), out);
}

bool Worldhost::processProtocol_GetGuildInfo(GameClient* client, const char* data, int length) {
    C2SGetGuildInfo request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    // The reply is built and sent by sendGuildInfo. True here means that the request was valid,
    // not that the send succeeded.
    sendGuildInfo(client, player);
    return true;
}

bool Worldhost::processProtocol_GetGuildMemberList(GameClient* client, const char* data,
                                                   int length) {
    // Sends one page of the member list in rank order. A player who is in no guild gets an empty
    // list with a maximum of 0, not an error code.
    C2SGetGuildMemberList request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    S2CGetGuildMemberList header{};
    header.mProtocol = S2C_GetGuildMemberList;
    const Engine::Int32 begin = firstIndex(request.mBeginIndex);
    header.mBeginIndex = begin;
    std::string body;
    // Only members see the member list.
    if (Guild* guild = ownGuild(player)) {
        const std::vector<GuildMember*>& members = guild->getAllMembersByRank();
        header.mMaxNum = static_cast<Engine::Int32>(members.size());
        // Read once, so all ages on the page are measured from the same moment.
        const Engine::Int32 now = nowSeconds();
        for (size_t position = static_cast<size_t>(begin);
             position < members.size() && header.mNum < mMaxGuildMemberNumPerPage; ++position) {
            GuildMember* member = members[position];
            GuildMemberInfo info{};
            info.mPost = static_cast<Engine::Int8>(member->getPost());
            info.mLevel = static_cast<Engine::Int16>(member->getLevel());
            info.mMeritorious = member->getTotalMeritorious();
            ClientMessages::copyName(info.mPlayerName, member->getName());
            // The time comes from one of three places: the member record when the player is not in
            // memory, the player himself when he is loaded but offline, and 0 when he is online.
            Engine::Int32 logout = member->getLogoutTime();
            if (Player* memberPlayer = mPlayerSet.getPlayerByName(member->getName())) {
                if (isOnline(memberPlayer)) {
                    logout = 0;
                } else {
                    logout = memberPlayer->getLogoutTime();
                    // Copies the newer time into the member record, so the list stays right once
                    // the player has left memory and only the record can be asked.
                    member->setLogoutTime(logout);
                }
            }
            // Sent as seconds since logout, not as a point in time: a logout at 1000 seen at 1600
            // gives 600. An online member is sent as 0, and so is a record without a logout time.
            info.mLastLogoutTime = logout != 0 ? now - logout : 0;
            ClientMessages::append(body, info);
            ++header.mNum;
        }
    }
    std::string out;
    ClientMessages::append(out, header);
    out += body;
    return sendToClient(client->getClientID(), out);
}

bool Worldhost::processProtocol_GetGuildApplicationList(GameClient* client, const char* data,
                                                        int length) {
    C2SGetGuildApplicationList request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    S2CGetGuildApplicationList header{};
    header.mProtocol = S2C_GetGuildApplicationList;
    const Engine::Int32 begin = firstIndex(request.mBeginIndex);
    header.mBeginIndex = begin;
    std::string body;
    // A player who is in no guild skips this block and gets an empty list with a maximum of 0.
    if (Guild* guild = ownGuild(player)) {
        header.mMaxNum = guild->getApplicationsNum();
        // The applications are walked from the first one on every request, so the position is
        // counted by hand to find where the page starts.
        Engine::Int32 position = 0;
        for (const auto& entry : guild->getAllApplications()) {
            if (header.mNum >= mMaxGuildApplicationNumPerPage) break;
            // The position moves on for skipped entries too. With a start of 20, positions 0 to 19
            // are passed over and the twenty-first application opens the page.
            if (position++ < begin) continue;
            GuildApplicationInfo info{};
            ClientMessages::copyName(info.mName, entry.second.mName);
            info.mLevel = entry.second.mLevel;
            info.mApplyTime = entry.second.mApplyTime;
            ClientMessages::append(body, info);
            ++header.mNum;
        }
    }
    std::string out;
    ClientMessages::append(out, header);
    out += body;
    return sendToClient(client->getClientID(), out);
}

bool Worldhost::processProtocol_GetGuildConstructInfo(GameClient* client, const char* data,
                                                      int length) {
    C2SGetGuildConstructInfo request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    // The player is only tested here; sendBuildGuildInfo looks him up again from the connection.
    if (ClientMessages::boundPlayer(client) == nullptr) return false;
    sendBuildGuildInfo(client);
    return true;
}

// Looks up one guild by its exact name and needs no membership. An unknown name is still answered,
// with empty names and zeros, so an empty guild name in the reply means that nothing was found.
bool Worldhost::processProtocol_FindSingleGuild(GameClient* client, const char* data, int length) {
    C2SFindSingleGuild request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    if (ClientMessages::boundPlayer(client) == nullptr) return false;
    S2CFindSingleGuild reply{};
    reply.mProtocol = S2C_FindSingleGuild;
    const std::string name = ClientMessages::fieldText(request.mName);
    if (Guild* guild = mGuildSet.getGuildByName(name.c_str())) {
        ClientMessages::copyName(reply.mGuildName, guild->getName());
        ClientMessages::copyName(reply.mMasterName, guild->getMasterName());
        reply.mLevel = guild->getLevel();
        reply.mRank = guild->getRank();
        reply.mMemberNum = guild->getAllMembersNum();
        reply.mMemberMaxNum = guild->getMaxMembersNum();
    }
    std::string out;
    ClientMessages::append(out, reply);
    return sendToClient(client->getClientID(), out);
}

// ---- Guild activities ----

bool Worldhost::processProtocol_GetGuildActivityList(GameClient* client, const char* data,
                                                     int length) {
    C2SGetGuildActivityList request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    std::list<GuildActivityManager::Info*> activities;
    mGuildActivityManager.getActivedList(player, activities);
    S2CGetGuildActivityList header{};
    header.mProtocol = S2C_GetGuildActivityList;
    std::string body;
    for (const GuildActivityManager::Info* activity : activities) {
        // A skipped entry adds neither bytes nor count, so the number in the header stays equal to
        // the records in the body.
        if (activity == nullptr) continue;
        // The name bytes follow the record directly, and their count in the record is what
        // separates one activity from the next.
        GuildActivityInfo info{activity->mActID,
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

bool Worldhost::processProtocol_GetGuildActivityInfo(GameClient* client, const char* data,
                                                     int length) {
    C2SGetGuildActivityInfo request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const std::string text = mGuildActivityManager.getActivityInfo(request.mValue, player);
    // The requested id goes back with the text, so the client can tell which activity an answer
    // belongs to.
    S2CGetGuildActivityInfo header{S2C_GetGuildActivityInfo, request.mValue,
                                   static_cast<Engine::Int32>(text.size())};
    std::string out;
    ClientMessages::append(out, header);
    out += text;
    return sendToClient(client->getClientID(), out);
}

bool Worldhost::processProtocol_DoGuildActivityAction(GameClient* client, const char* data,
                                                      int length) {
    C2SDoGuildActivityAction request;
    std::string actionData;
    if (!ClientMessages::readActionRequest(data, length, request, actionData)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    // The action takes effect here and the text is only its answer. A send that fails afterwards
    // does not take the action back.
    const std::string text =
        mGuildActivityManager.doActivityAction(request.mActID, player, actionData);
    S2CDoGuildActivityAction header{S2C_DoGuildActivityAction, request.mActID,
                                    static_cast<Engine::Int32>(text.size())};
    std::string out;
    ClientMessages::append(out, header);
    out += text;
    return sendToClient(client->getClientID(), out);
}

// ---- Requests answered with a code ----

bool Worldhost::processProtocol_CancelApplyJoinGuild(GameClient* client, const char* data,
                                                     int length) {
    // Cancelling uses the same request layout as applying, since both carry just the guild's name.
    C2SApplyJoinGuild request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const std::string name = ClientMessages::fieldText(request.mName);
    const Engine::Int32 code = mGuildManager.cancelApplyJoinGuild(player, name.c_str());
    return sendToClient(client->getClientID(), result(S2C_CancelApplyJoinGuild, code));
}

bool Worldhost::processProtocol_CreateGuild(GameClient* client, const char* data, int length) {
    C2SCreateGuild request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const std::string name = ClientMessages::fieldText(request.mGuildName);
    // Only a value of exactly 1 pays with gold money; any other value takes the ordinary way.
    const Engine::Int32 code =
        mGuildManager.createGuild(player, name.c_str(), request.mUseGoldMoney == 1);
    // The notice reads the guild's name from the player after the call, when he already belongs to
    // the new guild. It is sent ahead of the result code.
    if (code == Err_Ok) {
        sendGuildNotice(player, GNT_JoinGuild, player->getName(), player->getGuildName());
        // His guild has changed, so the friend manager is told to bring what it holds about him up
        // to date.
        mFriendManager.handlePlayerUpdated(player);
    }
    return sendToClient(client->getClientID(), result(S2C_CreateGuild, code));
}

bool Worldhost::processProtocol_ApplyJoinGuild(GameClient* client, const char* data, int length) {
    C2SApplyJoinGuild request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const std::string name = ClientMessages::fieldText(request.mName);
    const Engine::Int32 code = mGuildManager.applyJoinGuild(player, name.c_str());
    // Officers hear only of an application that was accepted for decision; a refused one is known
    // to the applicant alone, through the code.
    if (code == Err_Ok)
        sendGuildOfficerNotice(mGuildSet.getGuildByName(name.c_str()), GNT_ApplyIntoGuild);
    return sendToClient(client->getClientID(), result(S2C_ApplyJoinGuild, code));
}

// The text has a variable length, so the message is checked here by hand and not by readRequest.
// All three checks come before any byte of the text is read.
bool Worldhost::processProtocol_ModifyGuildAnnouncement(GameClient* client, const char* data,
                                                        int length) {
    C2SModifyGuildAnnouncement request;
    // The fixed part must be complete before it is copied; its length field can be read only after
    // that.
    if (data == nullptr || length < static_cast<int>(sizeof(request))) return false;
    std::memcpy(&request, data, sizeof(request));
    // The range is tested before the sum, so the addition works on a small number and cannot
    // overflow. The upper bound is exclusive: with a size of 256 the longest text taken is 255
    // bytes, which leaves one for a terminator.
    if (request.mAnnouncementLength < 0 ||
        request.mAnnouncementLength >= Guild::kAnnouncementSize ||
        length != static_cast<int>(sizeof(request)) + request.mAnnouncementLength)
        return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const char* text = data + sizeof(request);
    // The text is not terminated in the message, so strnlen keeps the read inside it. A zero byte
    // within the text ends the announcement there, as the manager takes a C string.
    const std::string announcement(text,
                                   strnlen(text, static_cast<size_t>(request.mAnnouncementLength)));
    const Engine::Int32 code = mGuildManager.modifyAnnouncement(player, announcement.c_str());
    // The new text is not part of the notice; members learn who changed it and get the text with
    // the guild's details.
    if (code == Err_Ok)
        sendGuildNotice(mGuildSet.getGuildByName(player->getGuildName()), GNT_EditGuildAnnouncement,
                        player->getName(), "");
    return sendToClient(client->getClientID(), result(S2C_ModifyGuildAnnouncement, code));
}

bool Worldhost::processProtocol_GetGuildReward(GameClient* client, const char* data, int length) {
    C2SGetGuildReward request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const Engine::Int32 code = mGuildManager.getBuildGuildReward(player, request.mValue);
    return sendToClient(client->getClientID(), result(S2C_GetGuildReward, code));
}

bool Worldhost::processProtocol_QuitGuild(GameClient* client, const char* data, int length) {
    C2SQuitGuild request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    // Copied before the call, because the player no longer carries the name once he has left, and
    // both the lookup and the notice need it.
    const std::string guildName = player->getGuildName();
    const Engine::Int32 code = mGuildManager.quitGuild(player);
    if (code == Err_Ok) {
        // The notice goes to those who remain in the guild; the leaver gets only the code. If no
        // guild of that name exists any more, the lookup gives null and the notice is skipped.
        sendGuildNotice(mGuildSet.getGuildByName(guildName.c_str()), GNT_QuitGuild,
                        player->getName(), guildName.c_str());
    }
    return sendToClient(client->getClientID(), result(S2C_QuitGuild, code));
}

bool Worldhost::processProtocol_BuildGuild(GameClient* client, const char* data, int length) {
    C2SBuildGuild request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const Engine::Int32 code = mGuildManager.buildGuild(player, request.mValue);
    // The fresh figures go out ahead of the code, so the client already holds the new state when
    // it learns that the build succeeded.
    if (code == Err_Ok) sendBuildGuildInfo(client);
    return sendToClient(client->getClientID(), result(S2C_BuildGuild, code));
}

bool Worldhost::processProtocol_InviteJoinGuild(GameClient* client, const char* data, int length) {
    C2SInviteJoinGuild request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    // Covers the null player as well as one without a connection, so the player can be used freely
    // below.
    if (!isOnline(player)) return false;
    const std::string name = ClientMessages::fieldText(request.mName);
    Player* invited = mPlayerSet.getPlayerByName(name.c_str());
    Engine::Int32 code = Err_Unknown;
    Guild* guild = nullptr;
    // The inviter's own rights come first; an offline player cannot be invited.
    code = mGuildManager.checkOfficer(player, GuildMember::P_Invite, &guild);
    if (code == Err_Ok) {
        // A name that is unknown and a player who is offline give the same code, so the inviter
        // cannot tell the two apart.
        code = isOnline(invited) ? mGuildManager.inviteJoinGuild(player, invited) : Err_Unknown;
    }
    // Success means that checkOfficer passed and filled in the guild, so it can be read here
    // without a test.
    if (code == Err_Ok)
        sendGuildNotice(invited, GNT_InviteJoinGuild, player->getName(), guild->getName());
    return sendToClient(client->getClientID(), result(S2C_InviteJoinGuild, code));
}

bool Worldhost::processProtocol_ReplyInviteJoinGuild(GameClient* client, const char* data,
                                                     int length) {
    C2SReplyInviteJoinGuild request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const std::string inviter = ClientMessages::fieldText(request.mInvitorName);
    const std::string guildName = ClientMessages::fieldText(request.mGuildName);
    // Only a result of exactly 1 accepts the invitation; any other value declines it. The inviter
    // and the guild are passed by name, as the client sent them.
    const Engine::Int32 code = mGuildManager.replyInviteJoinGuild(
        player, inviter.c_str(), guildName.c_str(), request.mResult == 1);
    // The code goes out before the notice, and the outcome of this send is kept because it is the
    // one returned at the end.
    const bool sent = sendToClient(client->getClientID(), result(S2C_ReplyInviteJoinGuild, code));
    if (code == Err_Ok) {
        sendGuildNotice(player, GNT_JoinGuild, player->getName(), player->getGuildName());
        mFriendManager.handlePlayerUpdated(player);
    }
    return sent;
}

// ---- Requests on a second player ----

bool Worldhost::processProtocol_DismissGuildMember(GameClient* client, const char* data,
                                                   int length) {
    // Checks the officer's rights and the member's name first, then acts at once or after a load.
    // The manager decides again inside handleDismissGuildMember, so a change during the load is
    // judged by the state at that moment.
    C2SDismissGuildMember request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    Guild* guild = nullptr;
    const Engine::Int32 rights =
        mGuildManager.checkOfficer(player, GuildMember::P_DismissGuildMember, &guild);
    // A refusal is answered and returns true, because the message itself was well formed. The
    // guild pointer is used only past this point, where the rights check has succeeded.
    if (rights != Err_Ok) {
        sendGuildReply(player, result(S2C_DismissGuildMember, rights));
        return true;
    }
    const std::string name = ClientMessages::fieldText(request.mName);
    // Nobody is loaded for a name that is no member.
    if (guild->getMember(name.c_str()) == nullptr) {
        sendGuildReply(player, result(S2C_DismissGuildMember, Err_NotExist));
        return true;
    }
    // When the member is in memory the reply is sent before this returns; otherwise it is sent
    // once applyGuildMemberLoad has run.
    return actOnGuildMember(*this, player, name, &Worldhost::handleDismissGuildMember,
                            &Worldhost::queueOfflinePlayerLoad, OPLO_ForDismissGuildMember);
}

bool Worldhost::processProtocol_ChangeGuildMaster(GameClient* client, const char* data,
                                                  int length) {
    C2SChangeGuildMaster request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const std::string name = ClientMessages::fieldText(request.mName);
    Guild* guild = nullptr;
    // Naming oneself is refused before the rights are looked at, and the guild then stays null.
    // The line after this reads the guild only when the rights are Err_Ok, so the order of its two
    // conditions must be kept.
    Engine::Int32 rights =
        name == player->getName()
            ? Err_Invalid
            : mGuildManager.checkOfficer(player, GuildMember::P_TransferMaster, &guild);
    if (rights == Err_Ok && guild->getMember(name.c_str()) == nullptr) rights = Err_NotExist;
    if (rights != Err_Ok) {
        sendGuildReply(player, result(S2C_ChangeGuildMaster, rights));
        return true;
    }
    return actOnGuildMember(*this, player, name, &Worldhost::handleChangeGuildMaster,
                            &Worldhost::queueOfflinePlayerLoad, OPLO_ForChangeGuildMaster);
}

bool Worldhost::processProtocol_ApprovalGuildApplication(GameClient* client, const char* data,
                                                         int length) {
    // Decides one application, or all open ones when the name is empty. Each applicant is answered
    // separately, so one request can bring the officer many replies, some of them only after a
    // load.
    C2SApprovalGuildApplication request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    // The raw value is kept beside the flag because it travels with a queued load, and
    // applyGuildMemberLoad compares it with 1 in the same way.
    const Engine::Int32 flag = request.mResult;
    const bool agree = flag == 1;
    const std::string name = ClientMessages::fieldText(request.mPlayerName);
    Guild* guild = nullptr;
    const Engine::Int32 rights =
        mGuildManager.checkOfficer(player, GuildMember::P_ApprovalRequest, &guild);
    if (rights != Err_Ok) {
        // Unlike the plain code replies, this one repeats the decision and the name, so the client
        // can match it to an applicant. With an empty request name the refusal covers the whole
        // batch.
        S2CApprovalGuildApplication reply{};
        reply.mProtocol = S2C_ApprovalGuildApplication;
        reply.mResult = static_cast<Engine::Int8>(rights);
        reply.mAgree = agree ? 1 : 0;
        ClientMessages::copyName(reply.mName, name.c_str());
        std::string out;
        ClientMessages::append(out, reply);
        sendGuildReply(player, out);
        return true;
    }
    // The names are copied before anything is decided. Deciding an application can change the
    // guild's table, and a loop running directly over that table could lose its place.
    std::vector<std::string> applicants;
    if (!name.empty()) {
        applicants.push_back(name);
    } else {
        for (const auto& entry : guild->getAllApplications()) applicants.push_back(entry.first);
    }
    for (const std::string& applicantName : applicants) {
        // An applicant in memory is handled now, even when offline. One who is not in memory is
        // loaded only if his application still stands.
        if (Player* applicant = mPlayerSet.getPlayerByName(applicantName.c_str())) {
            handleApprovalGuildApplication(player, applicant, agree);
        } else if (guild->getApplication(applicantName.c_str()) == nullptr) {
            // Nobody is loaded for a name that has not applied.
            S2CApprovalGuildApplication reply{};
            reply.mProtocol = S2C_ApprovalGuildApplication;
            reply.mResult = static_cast<Engine::Int8>(Err_NotExist);
            reply.mAgree = agree ? 1 : 0;
            ClientMessages::copyName(reply.mName, applicantName.c_str());
            std::string out;
            ClientMessages::append(out, reply);
            sendGuildReply(player, out);
        } else {
            (void)queueOfflinePlayerLoad(applicantName.c_str(), OPLO_ForApprovalGuildApplication,
                                         player->getIndex(), flag, 0, 0);
        }
        // The acting player may have lost his guild meanwhile.
        if (ownGuild(player) == nullptr) break;
    }
    // True whatever became of the single applicants, since each result goes to the officer in its
    // own reply.
    return true;
}

// Reached both directly from the request and from a finished load. The officer gets his code in
// either case; the notices and the friend update follow only on success.
void Worldhost::handleDismissGuildMember(Player* officer, Player* target) {
    if (officer == nullptr || target == nullptr) return;
    // Taken before the dismissal and used after it for the notice.
    Guild* guild = namedGuild(officer);
    const Engine::Int32 code = mGuildManager.dismissGuildMember(officer, target);
    sendGuildReply(officer, result(S2C_DismissGuildMember, code));
    if (code != Err_Ok) return;
    sendGuildNotice(guild, GNT_DismissGuildMember, target->getName(), officer->getName());
    mFriendManager.handlePlayerUpdated(target);
    // The dismissed player is no longer in the member table that the guild notice walks, so he is
    // told separately. If he was only loaded for this operation he has no connection, and the
    // sender skips him.
    sendGuildNotice(target, GNT_DismissGuildMember, target->getName(), officer->getName());
}

// Runs at once or after the target's load. A refusal reaches only the old master; a change is
// announced to the whole guild with the new master's name first and the old one's second.
void Worldhost::handleChangeGuildMaster(Player* master, Player* target) {
    if (master == nullptr || target == nullptr) return;
    const Engine::Int32 code = mGuildManager.changeGuildMaster(master, target);
    sendGuildReply(master, result(S2C_ChangeGuildMaster, code));
    if (code != Err_Ok) return;
    sendGuildNotice(namedGuild(master), GNT_ChangeGuildMaster, target->getName(),
                    master->getName());
}

// Decides one application and always ends with a reply to the officer. In between, a success
// brings notices and some failures bring a mail to the applicant.
void Worldhost::handleApprovalGuildApplication(Player* officer, Player* applicant, bool agree) {
    if (officer == nullptr || applicant == nullptr) return;
    const Engine::Int32 code = mGuildManager.approvalGuildApplication(officer, applicant, agree);
    // Looked up after the decision and may be null, so each use below depends on a test.
    Guild* guild = namedGuild(officer);
    if (code == Err_Ok) {
        if (guild != nullptr) {
            // The officers are told only when no application is left. Ten applications decided one
            // after another thus end in one notice, after the tenth.
            if (!mGuildManager.hasApplication(officer))
                sendGuildOfficerNotice(guild, GNT_ApprovalGuildApplication);
            if (agree) {
                // Sent after the approval, so a new member who is online is already in the member
                // table and receives the notice with the others.
                sendGuildNotice(guild, GNT_JoinGuild, applicant->getName(), guild->getName());
                mFriendManager.handlePlayerUpdated(applicant);
            }
        }
    } else if (code != Err_NotExist && code != Err_PermissionLimitation && guild != nullptr) {
        // Only a decided application is answered by mail.
        MailSystem::Mail mail;
        mail.mRead = 1;
        mail.mCreateTime = static_cast<Engine::UInt32>(nowSeconds());
        // The valid time is a point in time, not a duration: a mail created at 1000000 is valid
        // until 1604800.
        mail.mValidTime = mail.mCreateTime + kRefuseMailValidTime;
        mail.mRecverUUID = applicant->getUUID();
        mail.mRecverName = applicant->getName();
        // Without running scripts the mail still goes out, with an empty body.
        mail.mBody =
            PythonEngine::isRunning() ? PythonEngine::getGuildRefuseMailDesc(guild->getName()) : "";
        addMail(mail);
    }
    S2CApprovalGuildApplication reply{};
    reply.mProtocol = S2C_ApprovalGuildApplication;
    reply.mResult = static_cast<Engine::Int8>(code);
    reply.mAgree = agree ? 1 : 0;
    // The name tells the officer's client which applicant the code is for, which matters when one
    // request decided several.
    ClientMessages::copyName(reply.mName, applicant->getName());
    std::string out;
    ClientMessages::append(out, reply);
    sendGuildReply(officer, out);
}

// Finishes the guild operations that had to wait for a player to be loaded. The first parameter is
// the officer's index, and the operation type selects the handler that the direct path would have
// called.
void Worldhost::applyGuildMemberLoad(const GameDB::OfflinePlayerInfo& info) {
    Player* guildOperator = mPlayerSet.getPlayer(info.mParams[0]);
    Player* target = mPlayerSet.getPlayer(info.mPlayerIndex);
    // If the officer or the target is no longer there, the operation is dropped without a reply.
    if (guildOperator == nullptr || target == nullptr) return;
    // Comes before the operation, so the handlers work on a player whose loading has been
    // completed.
    handlePlayerLoaded(target);
    if (info.mOpType == OPLO_ForDismissGuildMember) {
        handleDismissGuildMember(guildOperator, target);
    } else if (info.mOpType == OPLO_ForChangeGuildMaster) {
        handleChangeGuildMaster(guildOperator, target);
    } else {
        // The second parameter is the raw flag queued with the approval request; as there, only 1
        // means agreement.
        handleApprovalGuildApplication(guildOperator, target, info.mParams[1] == 1);
    }
    // Entered only after the operation has run, and under the uuid, so a repeated load of the same
    // player replaces his entry instead of adding another.
    mOfflinePlayers[target->getUUID()] = target->getIndex();
}
