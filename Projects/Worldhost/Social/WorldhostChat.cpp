// Chat: the client's chat line (13), the frame's routing of the worker's finished lines, and
// the one sender of chat lines to clients.

#include <cstring>
#include <string>

#include "Engine/Net/Server.h"
#include "Engine/Utf8Text.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildEventConstructor.h"
#include "Projects/Worldhost/Social/SocialRecords.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Bytes of the C2SChat header before the text.
constexpr int kChatRequestHeader = 4;
// Largest text that one S2CChat frame carries.
constexpr std::size_t kMaxChatText =
    static_cast<std::size_t>(Engine::Net::Server::kMaxPackData) - sizeof(S2CChat);

// The text cut to at most limit bytes without splitting a UTF-8 sequence.
std::size_t cutAtCharacter(const char* text, std::size_t length, std::size_t limit) {
    if (length <= limit) return length;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace

bool Worldhost::processProtocol_Chat(GameClient* client, const char* data, int length) {
    if (data == nullptr || length < kChatRequestHeader) return false;
    C2SChat request;
    std::memcpy(&request, data, sizeof(request));
    if (request.mMessageLength < 0 || length != request.mMessageLength + kChatRequestHeader)
        return false;
    // A line whose S2CChat would not fit one frame is never taken.
    if (static_cast<std::size_t>(request.mMessageLength) > kMaxChatText) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    if (player->isForbiddenChat(static_cast<Engine::Int32>(calendarNow()))) return true;
    if (request.mChannel == ChatSystem::C_World && player->getLevel() < mWorldChatLevel)
        return true;
    // Bytes that are not UTF-8 become '?': listeners get text, and a guild line's history row
    // is never refused by the database.
    std::string text = Engine::Utf8Text::valid(data + kChatRequestHeader,
                                               static_cast<std::size_t>(request.mMessageLength),
                                               static_cast<std::size_t>(request.mMessageLength));
    for (char& byte : text)
        if (byte == '\'' || byte == '"') byte = ' ';
    if (text.c_str()[0] == '\0') return true;
    mChatSystem.addMessage(player, request.mChannel, text.c_str());
    return true;
}

void Worldhost::setWorldChatLevel(int level) { mWorldChatLevel = level; }

void Worldhost::processChat() {
    // Lines read in this frame meet the rate at the frame's time; the lines beyond the
    // frame's bound, both ways, wait in order for the next frames.
    mChatSystem.startFrame(clockNow());
    ChatSystem::ChatContent content;
    for (Engine::Int32 routed = 0;
         routed < mChatSystem.linesPerFrame() && mChatSystem.hasChatContent(content); ++routed) {
        GameClient* client = mGameClientSet.getClientByClientID(content.mClientID);
        Player* sender =
            client != nullptr ? mPlayerSet.getPlayer(client->getPlayerIndex()) : nullptr;
        if (sender == nullptr) continue;
        const Engine::Int32 senderIndex = sender->getIndex();
        const char* text = content.mMessage.c_str();
        if (content.mReceiverName.empty()) {
            if (content.mChannel == ChatSystem::C_World) {
                sendChat(senderIndex, -1, ChatSystem::WCT_Normal, ChatSystem::C_World,
                         content.mSenderName.c_str(), text);
            } else if (content.mChannel == ChatSystem::C_Guild) {
                // Only a member speaks in his guild's channel (a stale guild name does not).
                Guild* guild = mGuildSet.getGuildByName(sender->getGuildName());
                if (guild == nullptr || guild->getMember(sender->getName()) == nullptr) continue;
                for (const auto& member : guild->getAllMembers()) {
                    Player* listener = mPlayerSet.getPlayerByName(member.first.c_str());
                    if (listener == nullptr || listener->getClientID() == -1) continue;
                    sendChat(senderIndex, listener->getClientID(), 0, ChatSystem::C_Guild,
                             content.mSenderName.c_str(), text);
                }
                // The line enters the guild's history whether or not anybody heard it.
                GuildEventConstructor::eventMemberTalk(sender, guild, text);
            }
            continue;
        }
        Player* receiver = mPlayerSet.getPlayerByName(content.mReceiverName.c_str());
        if (receiver == nullptr || receiver->getClientID() == -1) {
            sendChat(-1, content.mClientID, ChatSystem::PCT_OtherOffline, ChatSystem::C_Private,
                     content.mReceiverName.c_str(), "");
            continue;
        }
        sendChat(senderIndex, receiver->getClientID(), ChatSystem::PCT_OtherToSelf,
                 ChatSystem::C_Private, content.mSenderName.c_str(), text);
        sendChat(receiver->getIndex(), content.mClientID, ChatSystem::PCT_SelfToOther,
                 ChatSystem::C_Private, content.mReceiverName.c_str(), text);
    }
}

void Worldhost::sendChat(Engine::Int32 playerIndex, Engine::Int32 clientID, Engine::Int32 type,
                         Engine::Int32 channel, const char* name, const char* message) {
    if (!mServer) return;
    S2CChat header;
    std::memset(&header, 0, sizeof(header));
    header.mProtocol = S2C_Chat;
    header.mPlayerIndex = playerIndex;
    std::string guildName;
    if (Player* player = mPlayerSet.getPlayer(playerIndex)) {
        header.mPlayerLevel = player->getLevel();
        header.mPlayerVipLevel = player->getVipLevel();
        header.mPlayerIcon = static_cast<Engine::Int8>(player->getIcon());
        guildName = player->getGuildName();
    }
    header.mType = static_cast<Engine::Int8>(type);
    header.mChannel = static_cast<Engine::Int8>(channel);
    if (name != nullptr) std::memcpy(header.mName, name, strnlen(name, sizeof(header.mName)));
    if (PythonEngine::isRunning()) {
        const std::string top = PythonEngine::getGuildBattleTopOne();
        header.mGuildRank = !top.empty() && top == guildName ? 1 : 0;
    }
    const char* text = message != nullptr ? message : "";
    // Server texts longer than one frame holds are cut at a character boundary.
    const std::size_t length = cutAtCharacter(text, std::strlen(text), kMaxChatText);
    header.mMessageLength = static_cast<Engine::Int16>(length);
    std::string frame(reinterpret_cast<const char*>(&header), sizeof(header));
    frame.append(text, length);
    if (clientID != -1) {
        GameClient* client = mGameClientSet.getClientByClientID(clientID);
        if (client != nullptr && client->getStatus() != GameClient::S_Disconnected)
            (void)mServer->sendDataDirect(clientID, frame.data(),
                                          static_cast<Engine::Int32>(frame.size()));
        return;
    }
    // Every playing connection, in one pass of the server.
    mChatListeners.clear();
    for (Engine::Int32 index = 0; index < mGameClientSet.getSlotsEnd(); ++index) {
        GameClient* client = mGameClientSet.getClient(index);
        if (client != nullptr && client->getStatus() == GameClient::S_Playing)
            mChatListeners.push_back(client->getClientID());
    }
    sendToConnections(mChatListeners, frame.data(), static_cast<Engine::Int32>(frame.size()));
}
