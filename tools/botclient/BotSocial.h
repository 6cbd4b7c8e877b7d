#pragma once

#include <string>
#include <vector>

#include "Engine/Types.h"

// The social messages a bot speaks: chat (13), friends (77-80), mail (110-113), gift codes
// (117), and the activities (107-109) and guild activities (87-89) it hears.
namespace BotSocial {

// The length of a social message at the head of rest bytes (rest when it announces more than
// is there), or 0 for other ids.
Engine::Int32 messageLength(const char* message, Engine::Int32 rest);

// Client messages, whole.
std::string chatMessage(Engine::Int8 channel, const std::string& text);
std::string addFriendMessage(const std::string& name);
std::string agreeFriendMessage(bool agree, const std::string& name);
std::string friendListMessage();
std::string mailListMessage();
std::string collectMailMessage(Engine::UInt32 mailID);
std::string removeMailMessage(Engine::UInt32 mailID);
std::string useActiveKeyMessage(const std::string& code);

// A chat line as received: who it is shown as coming from, its kind, channel and text.
struct ChatLine {
    Engine::Int32 mPlayerIndex = 0;
    Engine::Int32 mType = 0;
    Engine::Int32 mChannel = 0;
    std::string mName;
    std::string mText;
};
// False when the message is not a whole chat line.
bool readChatLine(const std::string& message, ChatLine& line);
// The mail ids of a mail list, in listed order; empty for anything else.
std::vector<Engine::UInt32> readMailIDs(const std::string& message);

}  // namespace BotSocial
