/*
 * Builds the byte messages a bot sends for chat, friends, mail and codes, and measures and decodes
 * replies. No state is kept: the functions work only on the bytes and values passed in.
 * messageLength finds the size of the message at the front of a buffer from its first byte,
 * walking variable-length lists entry by entry. readChatLine and readMailIDs then expect a string
 * that starts at such a message. mailSize serves both messageLength and readMailIDs, so a change
 * to the mail layout there reaches measuring and reading together.
 */
#include "tools/botclient/BotSocial.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"

namespace BotSocial {

namespace {

// Copies the record's memory as it stands, so T must be a plain struct whose layout is exactly
// what goes on the wire.
template <typename T>
std::string bytesOf(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// Swaps as many zero bytes as the name has for the name itself, so the field stays 64 bytes long:
// "Ann" leaves 61 zeros after it. Names are cut at 63 bytes, which keeps the last byte zero as a
// terminator.
std::string nameField(const std::string& name) {
    std::string field(64, '\0');
    field.replace(0, std::min<std::size_t>(name.size(), 63), name.substr(0, 63));
    return field;
}

// Copies instead of casting the pointer because records sit at arbitrary offsets in a message,
// where a direct read could be misaligned. There is no bounds check here; callers compare at +
// sizeof(T) with the bytes they have first.
template <typename T>
T readAt(const char* data, std::size_t at) {
    T value;
    std::memcpy(&value, data + at, sizeof(value));
    return value;
}

// Bytes of one listed mail at offset, or 0 when they run past rest.
Engine::Int64 mailSize(const char* message, Engine::Int64 offset, Engine::Int64 rest) {
    if (offset + static_cast<Engine::Int64>(sizeof(MailInfo)) > rest) return 0;
    const MailInfo info = readAt<MailInfo>(message, static_cast<std::size_t>(offset));
    // The sum runs in 64 bits so large counts from the message can't overflow it. A head of 5, a
    // body of 20, mResNum 2 and mItemNum 1 add 5 + 20 + 16 + 13 = 54 bytes to the MailInfo.
    const Engine::Int64 size = static_cast<Engine::Int64>(sizeof(MailInfo)) + info.mHeadLength +
                               info.mBodyLength + 8LL * info.mResNum + 13LL * info.mItemNum;
    // A negative field could shrink the size and move the walk backwards. Returning 0 can't be
    // mistaken for a real mail, which is at least one MailInfo long.
    if (info.mHeadLength < 0 || info.mBodyLength < 0 || info.mResNum < 0 || info.mItemNum < 0)
        return 0;
    return offset + size <= rest ? size : 0;
}

// Bytes of a list of count entries of entrySize bytes, each followed by the name whose length
// its last Int32 gives, behind a header of headerSize; rest when they run past rest.
Engine::Int32 listSize(const char* message, Engine::Int32 rest, std::size_t headerSize,
                       std::size_t entrySize) {
    if (rest < static_cast<Engine::Int32>(headerSize)) return rest;
    // The count sits right after the one-byte type, in both list messages that come here.
    const Engine::Int32 count = readAt<Engine::Int32>(message, 1);
    Engine::Int64 offset = static_cast<Engine::Int64>(headerSize);
    for (Engine::Int32 i = 0; i < count; ++i) {
        if (offset + static_cast<Engine::Int64>(entrySize) > rest) return rest;
        // The name length fills the entry's last four bytes. With a 5-byte header, 12-byte entries
        // and names of 3 and 0 bytes, the offset goes 5, 20, 32.
        const Engine::Int32 name =
            readAt<Engine::Int32>(message, static_cast<std::size_t>(offset) + entrySize - 4);
        if (name < 0) return rest;
        offset += static_cast<Engine::Int64>(entrySize) + name;
    }
    return offset <= rest ? static_cast<Engine::Int32>(offset) : rest;
}

// Bytes of a message of a 9-byte header whose last Int32 gives the text's length.
Engine::Int32 textSize(const char* message, Engine::Int32 rest) {
    if (rest < 9) return rest;
    // The length is at bytes 5 to 8, so a text of 12 bytes makes a message of 21.
    return 9 + readAt<Engine::Int32>(message, 5);
}

}  // namespace

// Returns 0 for a null or empty buffer and for a type not listed here. Where a variable-length
// message is too short for its header, the answer is rest, so the whole remainder counts as that
// message.
Engine::Int32 messageLength(const char* message, Engine::Int32 rest) {
    if (message == nullptr || rest < 1) return 0;
    // The cast matters where char is signed: a type above 127 would otherwise turn negative and
    // match no case.
    switch (static_cast<Engine::UInt8>(message[0])) {
        case S2C_Chat: {
            if (rest < static_cast<Engine::Int32>(sizeof(S2CChat))) return rest;
            const S2CChat header = readAt<S2CChat>(message, 0);
            return static_cast<Engine::Int32>(sizeof(S2CChat)) + header.mMessageLength;
        }
        case S2C_GetFriendList: {
            if (rest < static_cast<Engine::Int32>(sizeof(S2CGetFriendList))) return rest;
            // Friends and recommendations share one entry type, requests have their own: 2
            // friends, 1 recommendation and 1 request take three PlayerFriendInfo and one
            // FriendRequest after the header.
            const S2CGetFriendList header = readAt<S2CGetFriendList>(message, 0);
            return static_cast<Engine::Int32>(
                sizeof(header) +
                sizeof(PlayerFriendInfo) * static_cast<std::size_t>(header.mFriendNum +
                                                                    header.mRecommendNum) +
                sizeof(FriendRequest) * static_cast<std::size_t>(header.mRequestNum));
        }
        case S2C_AddFriend:
            return sizeof(S2CAddFriend);
        case S2C_AgreeFriend:
            return sizeof(S2CAgreeFriend);
        case S2C_RemoveFriend:
            return sizeof(S2CRemoveFriend);
        case S2C_NotifyMail:
            return sizeof(S2CNotifyMail);
        case S2C_GetMailList: {
            if (rest < static_cast<Engine::Int32>(sizeof(S2CGetMailList))) return rest;
            const S2CGetMailList header = readAt<S2CGetMailList>(message, 0);
            Engine::Int64 offset = sizeof(header);
            // Mails differ in length, so each one's start is known only after measuring those
            // before it. One that doesn't fit makes the rest of the buffer count as this message.
            for (Engine::Int32 i = 0; i < header.mNum; ++i) {
                const Engine::Int64 size = mailSize(message, offset, rest);
                if (size == 0) return rest;
                offset += size;
            }
            return static_cast<Engine::Int32>(offset);
        }
        case S2C_RemoveMail:
            return sizeof(S2CRemoveMail);
        case S2C_GetRewardByMail:
            return sizeof(S2CGetRewardByMail);
        case S2C_UseActiveKey:
            return sizeof(S2CUseActiveKey);
        case S2C_GetActivityList:
            return listSize(message, rest, sizeof(S2CGetActivityList), sizeof(ActivityInfo));
        case S2C_GetGuildActivityList:
            return listSize(message, rest, sizeof(S2CGetGuildActivityList),
                            sizeof(GuildActivityInfo));
        case S2C_GetActivityInfo:
        case S2C_DoActivityAction:
        case S2C_GetGuildActivityInfo:
        case S2C_DoGuildActivityAction:
            return textSize(message, rest);
        default:
            return 0;
    }
}

std::string chatMessage(Engine::Int8 channel, const std::string& text) {
    // The length counts the text's bytes, which follow the header without a terminator.
    C2SChat header{C2S_Chat, channel, static_cast<Engine::Int16>(text.size())};
    return bytesOf(header) + text;
}

std::string addFriendMessage(const std::string& name) {
    return std::string(1, static_cast<char>(C2S_AddFriend)) + nameField(name);
}

// Makes 66 bytes: the type, the answer as 1 or 0, then the 64-byte name field.
std::string agreeFriendMessage(bool agree, const std::string& name) {
    return std::string(1, static_cast<char>(C2S_AgreeFriend)) + std::string(1, agree ? 1 : 0) +
           nameField(name);
}

std::string friendListMessage() { return std::string(1, static_cast<char>(C2S_GetFriendList)); }

std::string mailListMessage() { return std::string(1, static_cast<char>(C2S_GetMailList)); }

std::string collectMailMessage(Engine::UInt32 mailID) {
    return bytesOf(C2SGetRewardByMail{C2S_GetRewardByMail, mailID});
}

std::string removeMailMessage(Engine::UInt32 mailID) {
    return bytesOf(C2SRemoveMail{C2S_RemoveMail, mailID});
}

// The code follows its length with no terminator or padding, so an empty code sends the header
// alone.
std::string useActiveKeyMessage(const std::string& code) {
    C2SUseActiveKey header{C2S_UseActiveKey, static_cast<Engine::Int32>(code.size())};
    return bytesOf(header) + code;
}

// Accepts exactly one chat message: a string with bytes missing or left over is refused. line is
// written only after every check has passed, so it keeps its old contents on false.
bool readChatLine(const std::string& message, ChatLine& line) {
    if (message.size() < sizeof(S2CChat) || static_cast<Engine::UInt8>(message[0]) != S2C_Chat)
        return false;
    const S2CChat header = readAt<S2CChat>(message.data(), 0);
    if (header.mMessageLength < 0 ||
        message.size() != sizeof(S2CChat) + static_cast<std::size_t>(header.mMessageLength))
        return false;
    line.mPlayerIndex = header.mPlayerIndex;
    line.mType = header.mType;
    line.mChannel = header.mChannel;
    // strnlen stops at the end of the field, since a name that fills it has no terminating zero.
    line.mName = std::string(header.mName, strnlen(header.mName, sizeof(header.mName)));
    line.mText = message.substr(sizeof(S2CChat));
    return true;
}

// Gives the ids in message order. An empty result means either a list without mails or a message
// that is not a mail list.
std::vector<Engine::UInt32> readMailIDs(const std::string& message) {
    std::vector<Engine::UInt32> ids;
    if (message.size() < sizeof(S2CGetMailList) ||
        static_cast<Engine::UInt8>(message[0]) != S2C_GetMailList)
        return ids;
    const S2CGetMailList header = readAt<S2CGetMailList>(message.data(), 0);
    const Engine::Int64 rest = static_cast<Engine::Int64>(message.size());
    Engine::Int64 offset = sizeof(header);
    for (Engine::Int32 i = 0; i < header.mNum; ++i) {
        const Engine::Int64 size = mailSize(message.data(), offset, rest);
        // Ids read so far are kept: if the header announces 3 mails and the third is cut off, two
        // ids come back.
        if (size == 0) break;
        ids.push_back(readAt<MailInfo>(message.data(), static_cast<std::size_t>(offset)).mUUID);
        offset += size;
    }
    return ids;
}

}  // namespace BotSocial
