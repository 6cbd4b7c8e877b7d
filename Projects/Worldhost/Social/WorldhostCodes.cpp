// Gift codes (client message 117) and invitation codes: the redemption request, and the
// frame's steps that turn the gift-code database's answers into mails, replies and script
// calls.

#include <cstring>
#include <string>

#include "Engine/StringUtils.h"
#include "Engine/Utf8Text.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/SocialRecords.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Bytes of the C2SUseActiveKey header before the code.
constexpr int kUseActiveKeyHeader = 5;
// Characters of the gift-code database's code column.
constexpr std::size_t kMaxActiveKeyCharacters = 64;

}  // namespace

// Checks a redemption request and hands it to the key manager; the outcome arrives later through
// processActiveKey. False means a malformed message or a client without a player. A request
// dropped by the cooldown or as a repeat returns true and gets no reply.
bool Worldhost::processProtocol_UseActiveKey(GameClient* client, const char* data, int length) {
    C2SUseActiveKey request;
    if (data == nullptr || length < kUseActiveKeyHeader) return false;
    // The check above covers kUseActiveKeyHeader bytes and the copy takes sizeof(request), so the
    // constant and the packed struct must keep the same size.
    std::memcpy(&request, data, sizeof(request));
    // The sum is made in 64 bits, so a length near the 32-bit maximum cannot overflow into a
    // match. A code of 12 bytes needs a message of exactly 17.
    if (request.mActiveKeyLength < 0 ||
        static_cast<Engine::Int64>(length) !=
            static_cast<Engine::Int64>(request.mActiveKeyLength) + kUseActiveKeyHeader)
        return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    // Both maps below are keyed by the uuid, so the cooldown and the pending code follow the
    // player through a reconnect.
    const std::string uuid = player->getUUID();
    const Engine::Int32 now =
        static_cast<Engine::Int32>(mActiveKeyClock ? mActiveKeyClock() : calendarNow());
    auto cooldown = mUseActiveKeysCooldown.find(uuid);
    // With a cooldown of 10, a request at 100 stores 110: one at 109 is dropped, one at 110 is
    // taken. A dropped request does not move the stored time.
    if (cooldown != mUseActiveKeysCooldown.end() && now < cooldown->second) return true;
    // Stamped before the code is looked at, so an unknown code costs the cooldown too.
    mUseActiveKeysCooldown[uuid] = now + mActiveKeyCooldown;
    const std::string code(data + kUseActiveKeyHeader,
                           static_cast<std::size_t>(request.mActiveKeyLength));
    // A code no stored code can equal (not plain text, or longer than the code column) is
    // answered here as unknown: the database would refuse the call itself.
    if (!Engine::StringUtils::isPlainText(code.data(), code.size()) ||
        Engine::Utf8Text::characterCount(code.data(), code.size()) > kMaxActiveKeyCharacters) {
        S2CUseActiveKey reply;
        reply.mProtocol = S2C_UseActiveKey;
        reply.mResult = static_cast<Engine::Int8>(ActiveKeyManager::R_KeyInvalid);
        (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
        // No pending entry is made on this path, because no result would come back to erase it.
        return true;
    }
    auto pending = mUseActiveKeys.find(uuid);
    // The same code sent again while its answer is outstanding is dropped without a reply.
    if (pending != mUseActiveKeys.end() && pending->second == code) return true;
    mUseActiveKeys[uuid] = code;
    (void)mActiveKeyManager.useActiveKey(client->getClientID(), player->getName(), uuid.c_str(),
                                         player->getAccount(), player->getCreateTime(),
                                         code.c_str());
    return true;
}

void Worldhost::processActiveKey() {
    mActiveKeyManager.update();
    ActiveKeyManager::UseResult result;
    while (mActiveKeyManager.hasUseActiveKeyResult(result)) {
        // The reward goes to the requesting player (or the one the database names), never to
        // every player.
        if (result.mResult == ActiveKeyManager::R_Ok && !result.mPlayerName.empty()) {
            // The mail is made from the result alone, so the reward is delivered even when the
            // requester has disconnected in the meantime.
            MailSystem::Mail mail;
            mail.mCreateTime = result.mCreateTime;
            mail.mValidTime = result.mValidTime;
            mail.mRecverUUID = result.mPlayerUUID;
            mail.mRecverName = result.mPlayerName;
            mail.mHead = result.mHead;
            mail.mBody = result.mBody;
            mail.mResources = result.mResources;
            mail.mItems = result.mItems;
            addMail(mail);
        }
        // Erased after failures as well as successes; otherwise the player could not send the same
        // code again.
        mUseActiveKeys.erase(result.mPlayerUUID);
        if (mGameClientSet.getClientByClientID(result.mClientID) != nullptr) {
            S2CUseActiveKey reply;
            reply.mProtocol = S2C_UseActiveKey;
            reply.mResult = static_cast<Engine::Int8>(result.mResult);
            (void)sendToConnection(result.mClientID, &reply, sizeof(reply));
        }
    }
}

// Empties two queues, invitation counts and code checks, into the scripts. An entry whose player
// has left, or that arrives while the scripts are not running, is still taken from its queue and
// dropped.
void Worldhost::processInvitation() {
    mActiveKeyManager.update();
    // Goes from client id to connection to player, and gives null when either step finds nothing.
    const auto playerOf = [this](Engine::Int32 clientID) -> Player* {
        GameClient* client = mGameClientSet.getClientByClientID(clientID);
        return client != nullptr ? mPlayerSet.getPlayer(client->getPlayerIndex()) : nullptr;
    };
    ActiveKeyManager::InvitationResult count;
    while (mActiveKeyManager.hasInvitationResult(count)) {
        Player* player = playerOf(count.mClientID);
        if (player != nullptr && PythonEngine::isRunning())
            PythonEngine::setInvitationCount(player, count.mCount, count.mExtra);
    }
    ActiveKeyManager::InvitationValid valid;
    while (mActiveKeyManager.hasInvitationValid(valid)) {
        Player* player = playerOf(valid.mClientID);
        if (player != nullptr && PythonEngine::isRunning())
            PythonEngine::checkInvitationCode(player, valid.mCode.c_str(), valid.mIsValid);
    }
}

// Only starts the query. The request carries the client id because processInvitation finds the
// player again by the id in the answer.
void Worldhost::getInvitationCount(Player* player) {
    if (player != nullptr)
        (void)mActiveKeyManager.countInvitation(player->getClientID(), player->getAccount());
}

void Worldhost::commitInvitation(Player* player, const char* myInvitation,
                                 const char* upInvitation) {
    if (player != nullptr) (void)mActiveKeyManager.commitInvitation(myInvitation, upInvitation);
}

void Worldhost::checkInvitation(Player* player, const char* invitationCode) {
    if (player != nullptr) {
        (void)mActiveKeyManager.checkInvitation(player->getClientID(), player->getAccount(),
                                                invitationCode);
    }
}

// The flag is set before the loop because notifyPlayerActiveKeyStatus reads it. Connections that
// are not playing yet are told as well; only disconnected ones are passed over.
void Worldhost::changeActiveKeyStatus(bool isOpen) {
    mIsOpenActiveKey = isOpen;
    for (Engine::Int32 index = 0; index < mGameClientSet.getMaxClients(); ++index) {
        GameClient* client = mGameClientSet.getClient(index);
        if (client != nullptr && client->getStatus() != GameClient::S_Disconnected)
            notifyPlayerActiveKeyStatus(client->getClientID());
    }
}

void Worldhost::notifyPlayerActiveKeyStatus(Engine::Int32 clientID) {
    if (clientID == -1) return;
    S2CActiveKeyStatus status;
    status.mProtocol = S2C_ActiveKeyStatus;
    status.mStatus = mIsOpenActiveKey ? 1 : 0;
    (void)sendToConnection(clientID, &status, sizeof(status));
}
