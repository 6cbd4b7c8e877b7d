// The login state machine: login and re-login requests, verification answers, queued player
// loads, character creation, and the account registry the creation rules rely on.

#include <cstring>
#include <ctime>
#include <string>

#include "Engine/StringUtils.h"
#include "Engine/Utf8Text.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Login/LoginBudget.h"
#include "Projects/Worldhost/Login/LoginRecords.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Loads started by one frame at most.
constexpr Engine::Int32 kLoadsPerFrame = 50;
// Longest acceptable player name, in bytes.
constexpr size_t kMaxNameBytes = 18;
// Time a kicked connection keeps to receive its notice before it is closed (ms).
constexpr Engine::UInt64 kKickLingerMs = 1000;
// Separator of the channel part and the user id in an account.
constexpr char kAccountUidSeparator = ';';

// True when the message waits for a later frame (no room left, or older ones wait);
// otherwise it spends one unit of the budget and is served now.
bool deferLoginWork(LoginBudget& budget, GameClient* client, const char* data, int length) {
    if (!budget.hasDeferred() && budget.hasRoom()) {
        budget.spend();
        return false;
    }
    // A second message of a connection whose first still waits is dropped.
    (void)budget.defer(client->getClientID(), data, length);
    return true;
}

}  // namespace

LoginBudget& loginBudgetOf(const Worldhost& world) { return *world.mLoginBudget; }

void Worldhost::processClientProtocols_Connected(GameClient* client, const char* data, int length) {
    switch (static_cast<Engine::UInt8>(data[0])) {
        case C2S_Login:
            processLoginRequest(client, data, length);
            break;
        case C2S_ReLogin:
            if (!deferLoginWork(loginBudgetOf(*this), client, data, length))
                processReLoginRequest(client, data, length);
            break;
        default:
            break;
    }
}

void Worldhost::processClientProtocols_Logined(GameClient* client, const char* data, int length) {
    if (static_cast<Engine::UInt8>(data[0]) == C2S_Create &&
        !deferLoginWork(loginBudgetOf(*this), client, data, length))
        processCreateRequest(client, data, length);
}

bool Worldhost::processProtocol_ReLogin(GameClient* client, const char* data, int length) {
    if (!deferLoginWork(loginBudgetOf(*this), client, data, length))
        processReLoginRequest(client, data, length);
    return true;
}

void Worldhost::processLoginRequest(GameClient* client, const char* data, int length) {
    C2SLogin request;
    bool sized = length >= static_cast<int>(sizeof(request));
    if (sized) {
        std::memcpy(&request, data, sizeof(request));
        // Both lengths from 0 up, and the whole message exactly as announced.
        const Engine::Int64 expected = static_cast<Engine::Int64>(sizeof(request)) +
                                       request.mIdentifyCodeLength +
                                       request.mDeviceDescriptionLength;
        sized = request.mIdentifyCodeLength >= 0 && request.mDeviceDescriptionLength >= 0 &&
                expected == length;
    }
    if (!sized) {
        if (allowClientLog("C2SLogin", client->getClientID()))
            mLogger.error("Login protocol from client size error");
        return;
    }
    if (!isValidServerID(request.mServerID)) return;

    const char* code = data + sizeof(request);
    const std::string identifyCode(code, static_cast<size_t>(request.mIdentifyCodeLength));
    // The description goes into operation-log rows as it is kept: bytes that are not UTF-8
    // would make the database refuse those rows, and a cut inside a character as well.
    const std::string description = Engine::Utf8Text::valid(
        code + request.mIdentifyCodeLength, static_cast<size_t>(request.mDeviceDescriptionLength),
        static_cast<size_t>(GameClient::kDeviceDescriptionSize - 1));
    mAuthClient.requestAuth(client->getClientID(), request.mAccountType, identifyCode.c_str());
    client->setServerID(request.mServerID);
    client->setStatus(GameClient::S_Logining);
    client->setAccountType(request.mAccountType);
    // Recorded only; a type this server does not know reads as unknown.
    const bool knownDevice = request.mDeviceType >= GameClient::DT_Unknown &&
                             request.mDeviceType <= GameClient::DT_XBOX360;
    client->setDeviceType(knownDevice ? static_cast<GameClient::DeviceType>(request.mDeviceType)
                                      : GameClient::DT_Unknown);
    client->setDeviceDescription(description.c_str());
}

void Worldhost::processAuth() {
    LoginBudget& budget = loginBudgetOf(*this);
    // Re-logins and creations that waited go first, oldest first, each served as the drain
    // would serve it now: one whose connection moved on (closed, or no longer in a state that
    // takes it) is dropped.
    LoginBudget::Deferred waiting;
    while (budget.hasDeferred() && budget.hasRoom() && budget.takeDeferred(waiting)) {
        GameClient* client = mGameClientSet.getClientByClientID(waiting.mClientID);
        if (client == nullptr) continue;
        const GameClient::Status status = client->getStatus();
        const char* data = waiting.mMessage.data();
        const int length = static_cast<int>(waiting.mMessage.size());
        const Engine::UInt8 id = static_cast<Engine::UInt8>(data[0]);
        if (id == C2S_ReLogin &&
            (status == GameClient::S_Connected || status == GameClient::S_Playing)) {
            budget.spend();
            processReLoginRequest(client, data, length);
        } else if (id == C2S_Create && status == GameClient::S_Logined) {
            budget.spend();
            processCreateRequest(client, data, length);
        }
    }
    // Verification answers that do not fit stay queued in the link, in their order.
    AuthClient::Response response;
    while (budget.hasRoom() && mAuthClient.hasResponse(response)) {
        budget.spend();
        applyAuthResponse(response);
    }
}

void Worldhost::applyAuthResponse(const AuthClient::Response& response) {
    GameClient* client = mGameClientSet.getClientByClientID(response.mClientID);
    if (client == nullptr || client->getStatus() == GameClient::S_Disconnected) return;
    // An account that is not plain text is refused as an unverified one: it would reach log
    // lines, names and statements of its own (bytes that are not UTF-8 fail every save).
    if (response.mAccount[0] == '\0' ||
        !Engine::StringUtils::isPlainText(response.mAccount,
                                          strnlen(response.mAccount, sizeof(response.mAccount)))) {
        client->setStatus(GameClient::S_Connected);
        sendPlayerLoginResult(client, false, false, false);
        return;
    }
    Player* player = mPlayerSet.getPlayerByAccount(response.mAccount, client->getServerID());
    if (player == nullptr) {
        client->setAccount(response.mAccount);
        const char* name = getAccountName(response.mAccount, client->getServerID());
        if (name != nullptr) {
            queueForLoad(client, name);
        } else {
            sendPlayerLoginResult(client, true, false, false);
            client->setStatus(GameClient::S_Logined);
        }
        return;
    }
    if (player->isForbiddenLogin()) {
        sendPlayerLoginResult(client, false, true, true);
        client->setStatus(GameClient::S_Connected);
        return;
    }
    if (player->getClientID() != -1 && player->getClientID() != client->getClientID())
        takeOverPlayer(player, client, true);
    client->setSessionID(mSessionManager.addAccount(player->getAccount(), client->getServerID()));
    bindPlayer(client, player);
}

void Worldhost::processReLoginRequest(GameClient* client, const char* data, int length) {
    C2SReLogin request;
    if (length != static_cast<int>(sizeof(request))) return;
    std::memcpy(&request, data, sizeof(request));
    const std::string sessionID(request.mSessionID,
                                strnlen(request.mSessionID, sizeof(request.mSessionID)));
    Engine::Int32 serverID = 0;
    const char* account = mSessionManager.getAccount(sessionID.c_str(), serverID);
    Player* player = account ? mPlayerSet.getPlayerByAccount(account, serverID) : nullptr;
    if (player == nullptr) {
        sendPlayerLoginResult(client, false, false, false);
        return;
    }
    if (player->isForbiddenLogin()) {
        sendPlayerLoginResult(client, false, true, true);
        client->setStatus(GameClient::S_Connected);
        return;
    }
    // A playing connection that comes back for another player leaves its own first.
    Player* current = mPlayerSet.getPlayer(client->getPlayerIndex());
    if (client->getStatus() == GameClient::S_Playing && current != nullptr && current != player &&
        current->getClientID() == client->getClientID()) {
        handlePlayerOffline(current);
    }
    if (player->getClientID() != -1 && player->getClientID() != client->getClientID())
        takeOverPlayer(player, client, false);
    client->setSessionID(sessionID);
    bindPlayer(client, player);
}

void Worldhost::takeOverPlayer(Player* player, GameClient* client, bool kick) {
    const Engine::Int32 oldID = player->getClientID();
    if (kick && mServer) {
        const S2CKick notice{S2C_Kick};
        (void)mServer->sendDataDirect(oldID, &notice, sizeof(notice));
    }
    handlePlayerOffline(player);
    GameClient* old = mGameClientSet.getClientByClientID(oldID);
    if (old != nullptr) {
        old->setStatus(GameClient::S_Disconnected);
        old->setPlayerUUID("");
        old->setPlayerIndex(-1);
        old->setAccount("");
        if (mServer) {
            const std::string oldIP = mServer->getClientIP(oldID);
            const std::string newIP = mServer->getClientIP(client->getClientID());
            mLogger.log("Kick client[%s] by client[%s].", oldIP.c_str(), newIP.c_str());
        }
    }
    if (!mServer) return;
    if (kick && old != nullptr) {
        // Closing at once would drop the notice still on its way out: the frame's drain
        // closes the connection once it has had kKickLingerMs to leave.
        mClosingClients[oldID] = clockNow() - mServerStartTime + kKickLingerMs;
    } else {
        mServer->shutdownClient(oldID);
    }
}

void Worldhost::bindPlayer(GameClient* client, Player* player) {
    client->setStatus(GameClient::S_Playing);
    client->setAccount(player->getAccount());
    client->setIcon(player->getIcon());
    client->setName(player->getName());
    client->setPlayerUUID(player->getUUID());
    client->setPlayerIndex(player->getIndex());
    player->setClientID(client->getClientID());
    sendPlayerLoginResult(client, true, true, false);
    handlePlayerOnline(player);
}

void Worldhost::queueForLoad(GameClient* client, const char* name) {
    sendWaiting(client->getClientID(), static_cast<Engine::Int32>(mWaitingClients.size()));
    client->setName(name);
    mWaitingClients.push_back(client->getClientID());
}

void Worldhost::processWaiting() {
    if (mWaitingClients.empty() ||
        static_cast<Engine::Int32>(mLoadingClients.size()) >= mMaxLoading)
        return;
    for (Engine::Int32 started = 0; started < kLoadsPerFrame && !mWaitingClients.empty();
         ++started) {
        const Engine::Int32 clientID = mWaitingClients.front();
        mWaitingClients.pop_front();
        mLoadingClients[clientID] = 0;
        GameClient* client = mGameClientSet.getClientByClientID(clientID);
        if (client == nullptr) continue;
        if (!queueOfflinePlayerLoad(client->getName(), OPLO_ForLogin, clientID, 0, 0, 0)) {
            // Nothing would ever answer: the login ends as a failed load.
            mLogger.error("Load player [%s] for login failed.",
                          Engine::StringUtils::logText(client->getName()).c_str());
            mLoadingClients.erase(clientID);
            sendPlayerLoginResult(client, false, false, false);
            client->setStatus(GameClient::S_Connected);
            continue;
        }
        client->setStatus(GameClient::S_Loading);
        if (client->getSessionID().empty())
            client->setSessionID(
                mSessionManager.addAccount(client->getAccount(), client->getServerID()));
        sendWaiting(clientID, kWaitingLoading);
    }
}

void Worldhost::applyLoginLoad(const GameDB::OfflinePlayerInfo& info) {
    const Engine::Int32 clientID = info.mParams[0];
    Player* player = mPlayerSet.getPlayer(info.mPlayerIndex);
    GameClient* client = mGameClientSet.getClientByClientID(clientID);
    if (client == nullptr) {
        // The client left meanwhile: the player ends off line in memory.
        if (info.mIsOk && player != nullptr) {
            handlePlayerLoaded(player);
            handlePlayerOnline(player);
            handlePlayerOffline(player);
        }
        return;
    }
    // Finished: it no longer counts against MaxLoading, whatever the outcome. The loads a
    // frame starts are bounded already, so their answers are served at once but take their
    // share of the frame's login budget.
    mLoadingClients.erase(clientID);
    loginBudgetOf(*this).spend();
    if (!info.mIsOk) {
        sendPlayerLoginResult(client, false, false, false);
        client->setStatus(GameClient::S_Connected);
        return;
    }
    if (player == nullptr) {
        sendPlayerLoginResult(client, true, false, false);
        client->setStatus(GameClient::S_Logined);
        return;
    }
    if (player->isForbiddenLogin()) {
        sendPlayerLoginResult(client, false, true, true);
        client->setStatus(GameClient::S_Connected);
        return;
    }
    if (player->getClientID() != -1 && player->getClientID() != clientID)
        takeOverPlayer(player, client, true);
    client->setStatus(GameClient::S_Playing);
    client->setPlayerUUID(player->getUUID());
    client->setPlayerIndex(player->getIndex());
    sendPlayerLoginResult(client, true, true, false);
    player->setClientID(clientID);
    handlePlayerLoaded(player);
    handlePlayerOnline(player);
}

void Worldhost::processCreateRequest(GameClient* client, const char* data, int length) {
    C2SCreate request;
    if (length != static_cast<int>(sizeof(request))) {
        if (allowClientLog("C2SCreate", client->getClientID()))
            mLogger.error("Create protocol from client size error");
        return;
    }
    std::memcpy(&request, data, sizeof(request));
    request.mName[sizeof(request.mName) - 1] = '\0';
    const char* name = request.mName;
    if (mPlayerSet.getPlayerByName(name) != nullptr) {
        sendPlayerCreateResult(client, kCreateNameTaken);
        return;
    }
    if (!isNameAcceptable(name)) {
        sendPlayerCreateResult(client, kCreateNameRefused);
        return;
    }
    if (isNameUsed(name)) {
        sendPlayerCreateResult(client, kCreateNameTaken);
        return;
    }
    const std::string account = client->getAccount();
    const char* registered = getAccountName(account.c_str(), client->getServerID());
    if (registered != nullptr) {
        // The account already owns a player here: load it instead.
        queueForLoad(client, registered);
        return;
    }
    client->setName(name);
    client->setIcon(request.mIcon);
    Player* player =
        mPlayerSet.getPlayer(mPlayerSet.addPlayer(client->getServerID(), account.c_str(), name));
    if (player == nullptr) {
        sendPlayerCreateResult(client, kCreateNoSlot);
        return;
    }
    client->setPlayerUUID(player->getUUID());
    client->setPlayerIndex(player->getIndex());
    client->setStatus(GameClient::S_Playing);
    const Engine::Int32 now = static_cast<Engine::Int32>(calendarNow());
    player->setSceneID(mInitSceneID);
    player->setBattleID(mInitBattleID);
    player->setCreateTime(now);
    player->setLogoutTime(now);
    player->setClientID(client->getClientID());
    player->setChannel(client->getAccountType());
    player->setIcon(client->getIcon());
    mVipManager.resetBuyNum(player);
    player->initRandom();

    (void)mActiveKeyManager.playercreate(account.c_str(), accountUid(account).c_str());
    handlePlayerCreated(player);
    handlePlayerOnline(player);
    player->saveAllToDB();
    sendPlayerCreateResult(client, kCreateOk);
    addAccount(account.c_str(), name, player->getOldServerID());
}

bool Worldhost::isNameAcceptable(const char* name) {
    // No control character: a name is written into log lines and stored rows.
    const size_t length = std::strlen(name);
    return length <= kMaxNameBytes && !mNameFilter.check(name) &&
           Engine::StringUtils::isPlainText(name, length) && name[0] != '0' && name[0] != '\0';
}

std::string Worldhost::accountUid(const std::string& account) {
    const size_t separator = account.find(kAccountUidSeparator);
    if (separator == std::string::npos ||
        account.find(kAccountUidSeparator, separator + 1) != std::string::npos) {
        return account;
    }
    return account.substr(separator + 1);
}

void Worldhost::sendPlayerLoginResult(GameClient* client, bool logined, bool created,
                                      bool forbidden) {
    if (!mServer || client == nullptr) return;
    S2CLogin header{S2C_Login, static_cast<Engine::Int8>(logined ? 1 : (forbidden ? 2 : 0)),
                    static_cast<Engine::Int8>(created ? 1 : 0), 0, 0};
    std::string message;
    std::string tail;
    if (logined) {
        const char* extra = client->getExtraLoginData();
        const size_t extraLength = strnlen(extra, GameClient::kExtraLoginDataSize);
        header.mExtraDataLength = static_cast<Engine::Int32>(extraLength);
        header.mSessionIDLength = static_cast<Engine::Int32>(client->getSessionID().size());
        tail.assign(extra, extraLength);
        tail += client->getSessionID();
    }
    message.assign(reinterpret_cast<const char*>(&header), sizeof(header));
    message += tail;
    (void)mServer->sendDataDirect(client->getClientID(), message.data(),
                                  static_cast<Engine::Int32>(message.size()));
}

void Worldhost::sendPlayerCreateResult(GameClient* client, int result) {
    if (!mServer || client == nullptr) return;
    const S2CCreate answer{S2C_Create, static_cast<Engine::Int8>(result)};
    (void)mServer->sendDataDirect(client->getClientID(), &answer, sizeof(answer));
}

void Worldhost::sendWaiting(Engine::Int32 clientID, Engine::Int32 position) {
    if (!mServer) return;
    const S2CWaiting waiting{S2C_Waiting, position};
    (void)mServer->sendDataDirect(clientID, &waiting, sizeof(waiting));
}

void Worldhost::sendWaitingPlaces() {
    if (!mServer) return;
    Engine::Int32 place = 0;
    for (const Engine::Int32 clientID : mWaitingClients) {
        const S2CWaiting waiting{S2C_Waiting, ++place};
        (void)mServer->sendDataDirect(clientID, &waiting, sizeof(waiting));
    }
}

void Worldhost::addAccount(const char* account, const char* name, Engine::Int32 oldServerID) {
    mAllAccounts[account].mNames[oldServerID] = name;
    mAllNames.insert(name);
    addServerID(oldServerID);
}

const Worldhost::AccountInfo* Worldhost::getAccount(const char* account) const {
    auto found = mAllAccounts.find(account);
    return found == mAllAccounts.end() ? nullptr : &found->second;
}

const char* Worldhost::getAccountName(const char* account, Engine::Int32 serverID) const {
    const AccountInfo* info = getAccount(account);
    if (info == nullptr) return nullptr;
    const auto found = info->mNames.find(serverID);
    return found == info->mNames.end() ? nullptr : found->second.c_str();
}

void Worldhost::addServerID(Engine::Int32 serverID) { mValidServerIDs[serverID] = 0; }

bool Worldhost::isValidServerID(Engine::Int32 serverID) const {
    return mValidServerIDs.count(serverID) != 0;
}
