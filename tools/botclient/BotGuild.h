#pragma once

#include <string>
#include <vector>

#include "Engine/Types.h"

// The guild messages a bot speaks (83-103, 146): the requests whole, and the replies split
// and read.
namespace BotGuild {

// The length of a guild reply at the head of rest bytes (rest when it announces more than is
// there), or 0 for other ids.
Engine::Int32 messageLength(const char* message, Engine::Int32 rest);

// Client messages, whole.
std::string guildListMessage(Engine::Int32 beginIndex);
std::string guildInfoMessage();
std::string memberListMessage(Engine::Int32 beginIndex);
std::string applicationListMessage(Engine::Int32 beginIndex);
std::string constructInfoMessage();
std::string createMessage(const std::string& name, bool useGoldMoney);
std::string applyMessage(const std::string& guildName);
std::string cancelApplyMessage(const std::string& guildName);
std::string announcementMessage(const std::string& text);
std::string rewardMessage(Engine::Int32 rewardID);
std::string quitMessage();
std::string dismissMessage(const std::string& name);
std::string changeMasterMessage(const std::string& name);
std::string buildMessage(Engine::Int32 type);
// An empty name decides every pending application.
std::string approvalMessage(const std::string& name, bool agree);
std::string inviteMessage(const std::string& name);
std::string replyInviteMessage(bool accept, const std::string& inviter,
                               const std::string& guildName);
std::string findMessage(const std::string& guildName);

// The result byte of a two-byte answer of that id, or -100 when the message is not one.
Engine::Int32 readResult(const std::string& message, Engine::Int32 id);

// The guild details (84) as read: empty names when the player has no guild.
struct Info {
    std::string mGuildName;
    std::string mMasterName;
    Engine::Int32 mLevel = 0;
    Engine::Int32 mExperience = 0;
    Engine::Int32 mMemberNum = 0;
    Engine::Int32 mSelfPost = 0;
    std::string mAnnouncement;
    // Event types, oldest first.
    std::vector<Engine::Int32> mEventTypes;
};
bool readInfo(const std::string& message, Info& info);

// One entry of the member list (85).
struct Member {
    std::string mName;
    Engine::Int32 mPost = 0;
    Engine::Int32 mMeritorious = 0;
};
// The listed members, in listed order; false when the message is not a whole list.
bool readMembers(const std::string& message, std::vector<Member>& members);
// The applicants' names of an application list (91); false when not a whole list.
bool readApplicants(const std::string& message, std::vector<std::string>& names);

// A guild notice (103).
struct Notice {
    Engine::Int32 mType = 0;
    std::string mName;
    std::string mTargetName;
};
bool readNotice(const std::string& message, Notice& notice);

}  // namespace BotGuild
