/*
 * Builds the guild requests a bot sends and measures and decodes the guild replies it gets.
 * Requests are put together from an id byte, fixed 64-byte name fields, numbers and flag bytes.
 * For replies, messageLength finds where a message ends in a run of bytes, and the read functions
 * then accept a string only when its size matches its own header and counts. Nothing is kept
 * between calls.
 */
#include "tools/botclient/BotGuild.h"

#include <algorithm>
#include <cstring>

#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"

namespace BotGuild {

namespace {

// Sends the record's memory as it stands, so T must be a plain struct whose layout is exactly the
// message's layout, without pointers or strings.
template <typename T>
std::string bytesOf(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// Copies from any offset, aligned or not. The caller must already know that sizeof(T) bytes are
// there.
template <typename T>
T readAt(const char* data, std::size_t at) {
    T value;
    std::memcpy(&value, data + at, sizeof(value));
    return value;
}

// The field is 64 bytes whatever the name's length, and at most 63 of them come from the name, so
// a zero always ends it. A 5-byte name is followed by 59 zeros, and a 70-byte name loses its last
// 7 bytes.
std::string nameField(const std::string& name) {
    std::string field(64, '\0');
    field.replace(0, std::min<std::size_t>(name.size(), 63), name.substr(0, 63));
    return field;
}

// The search for the ending zero stops at N, so a field filled to its last byte is still read
// within its bounds.
template <std::size_t N>
std::string textOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

std::string idOnly(Engine::UInt8 id) { return std::string(1, static_cast<char>(id)); }

std::string withNumber(Engine::UInt8 id, Engine::Int32 value) {
    return bytesOf(C2SGuildNumber{id, value});
}

std::string withName(Engine::UInt8 id, const std::string& name) {
    return idOnly(id) + nameField(name);
}

// Whole length of a header of type H followed by count records of size each, or rest.
template <typename H>
Engine::Int64 pagedLength(Engine::Int64 rest, Engine::Int64 count, Engine::Int64 each) {
    // A negative count cannot give a length, so the message is taken to fill what is left. The
    // product below is made in 64 bits and may exceed rest, which messageLength cuts down.
    if (count < 0) return rest;
    return static_cast<Engine::Int64>(sizeof(H)) + count * each;
}

// The details' length: header, announcement, then each event and its text; rest when a part
// runs past rest.
Engine::Int64 infoLength(const char* message, Engine::Int64 rest) {
    // The caller has checked that the fixed header is there.
    const S2CGetGuildInfo header = readAt<S2CGetGuildInfo>(message, 0);
    if (header.mAnnouncementLength < 0 || header.mGuildEventNum < 0) return rest;
    // The announcement's end is not compared with rest here. If it runs past, the first event's
    // check below stops the walk, and with no events the larger offset is returned for the caller
    // to compare.
    Engine::Int64 offset = static_cast<Engine::Int64>(sizeof(header)) + header.mAnnouncementLength;
    for (Engine::Int32 i = 0; i < header.mGuildEventNum; ++i) {
        // This check guards the read below and also bounds the loop: each round moves on by at
        // least one record, so a huge event count ends when the bytes do.
        if (offset + static_cast<Engine::Int64>(sizeof(GuildEventInfo)) > rest) return rest;
        const GuildEventInfo event =
            readAt<GuildEventInfo>(message, static_cast<std::size_t>(offset));
        if (event.mDescriptionLength < 0) return rest;
        offset += static_cast<Engine::Int64>(sizeof(event)) + event.mDescriptionLength;
    }
    return offset;
}

// Walks the list as infoLength walks events, because each record is followed by a name of its own
// length and the total cannot be had by multiplying. The header must be there already.
Engine::Int64 activityListLength(const char* message, Engine::Int64 rest) {
    const S2CGetGuildActivityList header = readAt<S2CGetGuildActivityList>(message, 0);
    if (header.mActNum < 0) return rest;
    Engine::Int64 offset = sizeof(header);
    for (Engine::Int32 i = 0; i < header.mActNum; ++i) {
        if (offset + static_cast<Engine::Int64>(sizeof(GuildActivityInfo)) > rest) return rest;
        const GuildActivityInfo info =
            readAt<GuildActivityInfo>(message, static_cast<std::size_t>(offset));
        if (info.mNameLength < 0) return rest;
        offset += static_cast<Engine::Int64>(sizeof(info)) + info.mNameLength;
    }
    return offset;
}

// A whole page of records R after an S2CGuildPage header of that id.
template <typename R>
bool readPage(const std::string& message, Engine::UInt8 id, std::vector<R>& records) {
    // Cleared before the checks, so a refused message leaves an empty list and not the previous
    // page.
    records.clear();
    if (message.size() < sizeof(S2CGuildPage) || static_cast<Engine::UInt8>(message[0]) != id)
        return false;
    const S2CGuildPage header = readAt<S2CGuildPage>(message.data(), 0);
    // The size must match exactly: a page announcing 2 records is the header plus 2 * sizeof(R)
    // bytes, and one byte more or less is refused. The negative test keeps the cast from giving a
    // huge count.
    if (header.mNum < 0 ||
        message.size() != sizeof(header) + sizeof(R) * static_cast<std::size_t>(header.mNum))
        return false;
    for (Engine::Int32 i = 0; i < header.mNum; ++i)
        records.push_back(readAt<R>(message.data(), sizeof(header) + sizeof(R) * i));
    return true;
}

}  // namespace

// Each case with counts or lengths first makes sure its header is whole, then works out the length
// in 64 bits.
Engine::Int32 messageLength(const char* message, Engine::Int32 rest) {
    if (message == nullptr || rest < 1) return 0;
    Engine::Int64 length = 0;
    // True when fewer bytes are left than the header needs, in which case the case returns rest
    // before reading a field.
    auto needs = [rest](std::size_t header) { return rest < static_cast<Engine::Int32>(header); };
    switch (static_cast<Engine::UInt8>(message[0])) {
        case S2C_GetGuildList:
            if (needs(sizeof(S2CGetGuildList))) return rest;
            length = pagedLength<S2CGetGuildList>(rest, readAt<S2CGetGuildList>(message, 0).mNum,
                                                  sizeof(GuildBriefInfo));
            break;
        case S2C_GetGuildInfo:
            if (needs(sizeof(S2CGetGuildInfo))) return rest;
            length = infoLength(message, rest);
            break;
        case S2C_GetGuildMemberList:
            if (needs(sizeof(S2CGuildPage))) return rest;
            length = pagedLength<S2CGuildPage>(rest, readAt<S2CGuildPage>(message, 0).mNum,
                                               sizeof(GuildMemberInfo));
            break;
        case S2C_GetGuildApplicationList:
            if (needs(sizeof(S2CGuildPage))) return rest;
            length = pagedLength<S2CGuildPage>(rest, readAt<S2CGuildPage>(message, 0).mNum,
                                               sizeof(GuildApplicationInfo));
            break;
        case S2C_GetGuildConstructInfo:
            if (needs(sizeof(S2CGetGuildConstructInfo))) return rest;
            length = pagedLength<S2CGetGuildConstructInfo>(
                rest, readAt<S2CGetGuildConstructInfo>(message, 0).mBuildPlayerInfo,
                sizeof(stBuildGuildInfo));
            break;
        case S2C_GetGuildActivityList:
            if (needs(sizeof(S2CGetGuildActivityList))) return rest;
            length = activityListLength(message, rest);
            break;
        // Both answers share one layout, a header followed by a text of mTextLength bytes.
        case S2C_GetGuildActivityInfo:
        case S2C_DoGuildActivityAction: {
            if (needs(sizeof(S2CGuildActivityText))) return rest;
            const Engine::Int32 text = readAt<S2CGuildActivityText>(message, 0).mTextLength;
            length =
                text < 0 ? rest : static_cast<Engine::Int64>(sizeof(S2CGuildActivityText)) + text;
            break;
        }
        case S2C_CancelApplyJoinGuild:
        case S2C_CreateGuild:
        case S2C_ApplyJoinGuild:
        case S2C_ModifyGuildAnnouncement:
        case S2C_GetGuildReward:
        case S2C_QuitGuild:
        case S2C_DismissGuildMember:
        case S2C_ChangeGuildMaster:
        case S2C_BuildGuild:
        case S2C_InviteJoinGuild:
        case S2C_ReplyInviteJoinGuild:
            length = sizeof(S2CGuildResult);
            break;
        case S2C_ApprovalGuildApplication:
            length = sizeof(S2CApprovalGuildApplication);
            break;
        case S2C_GuildNotice:
            length = sizeof(S2CGuildNotice);
            break;
        case S2C_FindSingleGuild:
            length = sizeof(S2CFindSingleGuild);
            break;
        default:
            // Returns at once, so 0 stands for an id this function does not handle.
            return 0;
    }
    // Caps all the cases at once, the fixed-size ones too: a two-byte result with one byte left
    // gives 1.
    return length > rest ? rest : static_cast<Engine::Int32>(length);
}

std::string guildListMessage(Engine::Int32 beginIndex) {
    return withNumber(C2S_GetGuildList, beginIndex);
}
std::string guildInfoMessage() { return idOnly(C2S_GetGuildInfo); }
std::string memberListMessage(Engine::Int32 beginIndex) {
    return withNumber(C2S_GetGuildMemberList, beginIndex);
}
std::string applicationListMessage(Engine::Int32 beginIndex) {
    return withNumber(C2S_GetGuildApplicationList, beginIndex);
}
std::string constructInfoMessage() { return idOnly(C2S_GetGuildConstructInfo); }

// The layout is id, name field and one flag byte, 66 bytes in all.
std::string createMessage(const std::string& name, bool useGoldMoney) {
    return withName(C2S_CreateGuild, name) + std::string(1, useGoldMoney ? 1 : 0);
}
std::string applyMessage(const std::string& guildName) {
    return withName(C2S_ApplyJoinGuild, guildName);
}
std::string cancelApplyMessage(const std::string& guildName) {
    return withName(C2S_CancelApplyJoinGuild, guildName);
}
// The number is the text's count in bytes, not characters, and the text follows without an ending
// zero.
std::string announcementMessage(const std::string& text) {
    return withNumber(C2S_ModifyGuildAnnouncement, static_cast<Engine::Int32>(text.size())) + text;
}
std::string rewardMessage(Engine::Int32 rewardID) {
    return withNumber(C2S_GetGuildReward, rewardID);
}
std::string quitMessage() { return idOnly(C2S_QuitGuild); }
std::string dismissMessage(const std::string& name) {
    return withName(C2S_DismissGuildMember, name);
}
std::string changeMasterMessage(const std::string& name) {
    return withName(C2S_ChangeGuildMaster, name);
}
std::string buildMessage(Engine::Int32 type) { return withNumber(C2S_BuildGuild, type); }
// Laid out like the create request, with the decision as the last byte after the name field.
std::string approvalMessage(const std::string& name, bool agree) {
    return withName(C2S_ApprovalGuildApplication, name) + std::string(1, agree ? 1 : 0);
}
std::string inviteMessage(const std::string& name) { return withName(C2S_InviteJoinGuild, name); }
// Here the decision byte comes right after the id, before both names, unlike in approvalMessage.
// The whole is 1 + 1 + 64 + 64 = 130 bytes.
std::string replyInviteMessage(bool accept, const std::string& inviter,
                               const std::string& guildName) {
    return idOnly(C2S_ReplyInviteJoinGuild) + std::string(1, accept ? 1 : 0) + nameField(inviter) +
           nameField(guildName);
}
std::string findMessage(const std::string& guildName) {
    return withName(C2S_FindSingleGuild, guildName);
}

// The cast to a signed byte keeps negative results negative: a byte of 0xFF comes back as -1.
Engine::Int32 readResult(const std::string& message, Engine::Int32 id) {
    if (message.size() != sizeof(S2CGuildResult) || static_cast<Engine::UInt8>(message[0]) != id)
        return -100;
    return static_cast<Engine::Int8>(message[1]);
}

bool readInfo(const std::string& message, Info& info) {
    // Reset first, so event types from an earlier read cannot mix with the new ones and a refused
    // message leaves the defaults.
    info = Info();
    if (message.size() < sizeof(S2CGetGuildInfo) ||
        static_cast<Engine::UInt8>(message[0]) != S2C_GetGuildInfo)
        return false;
    const Engine::Int64 size = static_cast<Engine::Int64>(message.size());
    // infoLength answers its rest argument when a part is broken, so passing size itself would
    // make a broken message look whole. With size + 1, a broken 100-byte message gives at least
    // 101 and is refused. A record reaching that one extra byte touches only the string's ending
    // zero, and its offset then no longer equals size.
    if (infoLength(message.data(), size + 1) != size) return false;
    const S2CGetGuildInfo header = readAt<S2CGetGuildInfo>(message.data(), 0);
    info.mGuildName = textOf(header.mGuildName);
    info.mMasterName = textOf(header.mMasterName);
    info.mLevel = header.mLevel;
    info.mExperience = header.mExperience;
    info.mMemberNum = header.mMemberNum;
    info.mSelfPost = header.mSelfPost;
    // The lengths need no further test from here on, since infoLength has walked the same header
    // and events.
    info.mAnnouncement =
        message.substr(sizeof(header), static_cast<std::size_t>(header.mAnnouncementLength));
    std::size_t offset = sizeof(header) + static_cast<std::size_t>(header.mAnnouncementLength);
    for (Engine::Int32 i = 0; i < header.mGuildEventNum; ++i) {
        const GuildEventInfo event = readAt<GuildEventInfo>(message.data(), offset);
        info.mEventTypes.push_back(event.mType);
        // The description is stepped over and not kept, but its length must be added or the next
        // record would be read from inside the text.
        offset += sizeof(event) + static_cast<std::size_t>(event.mDescriptionLength);
    }
    return true;
}

// Copies the fixed-size records into members after readPage has accepted the whole page, so
// members holds either the full page or nothing.
bool readMembers(const std::string& message, std::vector<Member>& members) {
    members.clear();
    std::vector<GuildMemberInfo> records;
    if (!readPage(message, S2C_GetGuildMemberList, records)) return false;
    for (const GuildMemberInfo& record : records)
        members.push_back(Member{textOf(record.mPlayerName), record.mPost, record.mMeritorious});
    return true;
}

// Works as readMembers does, keeping the name of each record.
bool readApplicants(const std::string& message, std::vector<std::string>& names) {
    names.clear();
    std::vector<GuildApplicationInfo> records;
    if (!readPage(message, S2C_GetGuildApplicationList, records)) return false;
    for (const GuildApplicationInfo& record : records) names.push_back(textOf(record.mName));
    return true;
}

bool readNotice(const std::string& message, Notice& notice) {
    // The size must be that of the record exactly. On false, notice keeps its earlier content,
    // unlike the output of readInfo.
    if (message.size() != sizeof(S2CGuildNotice) ||
        static_cast<Engine::UInt8>(message[0]) != S2C_GuildNotice)
        return false;
    const S2CGuildNotice record = readAt<S2CGuildNotice>(message.data(), 0);
    notice.mType = record.mGuildNoticeType;
    notice.mName = textOf(record.mName);
    notice.mTargetName = textOf(record.mTargetName);
    return true;
}

}  // namespace BotGuild
