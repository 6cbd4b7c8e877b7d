/*
 * Reads the configuration, starts a verification system for each usable channel, opens the
 * listener and then relays between the two: login frames become queued codes, and finished results
 * become answers. One update pass sleeps on the wake signal, sends the finished answers and then
 * drains the frames that each client has waiting. The client id and request index travel with a
 * code and come back in its result, which is how an answer finds its link. The network thread
 * changes the client map under a lock and wakes the main thread.
 */
#include "Projects/Gatehost/Gatehost.h"

#include <json/json.h>

#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Engine/FileUtils.h"
#include "Engine/Net/Server.h"
#include "Engine/ScopedLock.h"
#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthSystemHandler.h"
#include "Projects/Gatehost/ProtocolData.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Configuration defaults (section Main of gh.config).
constexpr int kDefaultServicePort = 8000;
constexpr int kDefaultMaxClients = 100;
constexpr int kDefaultAuthWorkerNum = 5;
constexpr char kDefaultAuthHandlerName[] = "Internal";
constexpr char kDefaultOptions[] = "gh.json";
constexpr char kDefaultAllowedPeers[] = "127.0.0.1";
// The value of a connected world server in mClients.
constexpr int kPeerConnected = 1;
// Debug mode and unverified channels are on only for exactly this value.
constexpr int kSwitchOn = 1;

// Largest options file read; the verifiers' options are a few hundred bytes.
constexpr std::size_t kMaxOptionsFileSize = 16 * 1024 * 1024;

}  // namespace

Gatehost* Gatehost::mInstance = nullptr;

Gatehost::Gatehost(const char* configPath)
    : mConfigPath(configPath ? configPath : "gh.config"), mLogger("Gatehost") {
    // Each construction replaces the pointer, so getInstance returns the latest object; the
    // destructor sets it back to null.
    mInstance = this;
}

Gatehost::~Gatehost() {
    mInstance = nullptr;
    // The listener goes first so that no callback runs while the systems stop.
    mServer.reset();
    // Workers may notify mWake until their system is gone. It is still alive here, because members
    // are destroyed only after this body.
    for (auto& entry : mAuthSystems) entry.second.reset();
    mAuthSystems.clear();
}

Gatehost* Gatehost::getInstance() { return mInstance; }

// Settings that cannot work end the start before any worker or listener exists. An unreadable
// options file or a channel that does not start is tolerated, as long as one channel is left.
bool Gatehost::startup(int, char**) {
    Engine::ConfigFile config;
    if (!config.load(mConfigPath.c_str())) {
        mLogger.error("Load %s failed.", mConfigPath.c_str());
        return false;
    }
    mServicePort = config.getInteger("Main", "ServicePort", kDefaultServicePort);
    mMaxClients = config.getInteger("Main", "MaxClients", kDefaultMaxClients);
    mAuthWorkerNum = config.getInteger("Main", "AuthWorkerNum", kDefaultAuthWorkerNum);
    const std::string handlerNames =
        config.getString("Main", "AuthHandlerName", kDefaultAuthHandlerName);
    mIsDebug = config.getInteger("Main", "Debug", 0) == kSwitchOn;
    const std::string optionsPath = config.getString("Main", "Options", kDefaultOptions);
    mAllowUnverified = config.getInteger("Main", "AllowUnverified", 0) == kSwitchOn;

    std::vector<std::string> peers;
    Engine::StringUtils::splitString(config.getString("Main", "AllowedPeers", kDefaultAllowedPeers),
                                     ",", peers);
    mAllowedPeers.clear();
    for (std::string& peer : peers) {
        // Strips blanks around an entry: for " host " first is 1 and last is 4, so substr(1, 4)
        // gives "host". An entry of blanks alone finds no first character and is skipped.
        const std::size_t first = peer.find_first_not_of(" \t");
        const std::size_t last = peer.find_last_not_of(" \t");
        if (first != std::string::npos)
            mAllowedPeers.push_back(peer.substr(first, last - first + 1));
    }
    mMaxUnsentBytes =
        config.getInteger("Main", "MaxUnsentBytes", Engine::Net::Server::kDefaultMaxUnsentBytes);

    // The port is kept as an int up to this test, so that 70000 is rejected here instead of
    // wrapping to 4464 in the cast in startListener.
    if (mServicePort <= 0 || mServicePort > std::numeric_limits<Engine::UInt16>::max()) {
        mLogger.error("ServicePort %d is not a TCP port.", mServicePort);
        return false;
    }
    if (mMaxClients < 1) {
        mLogger.error("MaxClients %d must be at least 1.", mMaxClients);
        return false;
    }
    if (mMaxUnsentBytes < 1) {
        mLogger.error("MaxUnsentBytes %d must be at least 1.", mMaxUnsentBytes);
        return false;
    }

    // An empty object, not null, so that verifiers find an object to read from even when the
    // options file could not be used.
    Json::Value options(Json::objectValue);
    if (!readOptions(optionsPath.c_str(), options)) mLogger.error("Read options failed.");

    mLogger.log("Start auth system...");
    const int started = startAuthSystems(config, handlerNames, options);
    mLogger.log("Start AuthType Num :%d", started);
    // Tests the map and not the count, which can be higher when a key is listed twice.
    if (mAuthSystems.empty()) {
        mLogger.error("No auth system found.");
        return false;
    }

    // The listener opens last, so mAuthSystems is complete before the first login frame can arrive
    // and does not change while frames are handled.
    if (!startListener()) return false;
    mLogger.log("Startup ok.");
    return true;
}

int Gatehost::startAuthSystems(const Engine::ConfigFile& config, const std::string& handlerNames,
                               Json::Value& options) {
    std::vector<std::string> keys;
    Engine::StringUtils::splitString(handlerNames, ",", keys);
    int started = 0;
    for (const std::string& key : keys) {
        const AuthType type = convertAuthTypeFromName(key.c_str());
        if (type == AT_Unknown) {
            mLogger.error("Unknown auth handler name '%s'.", key.c_str());
            continue;
        }
        // With the key Internal the URL is read from VerifyUrl_Internal, or in debug mode from
        // VerifyUrl_Debug_Internal with no fallback to the first. A channel whose URL is absent or
        // empty is skipped without a log line.
        const std::string urlKey = (mIsDebug ? "VerifyUrl_Debug_" : "VerifyUrl_") + key;
        const std::string url = config.getString("VerifyUrl", urlKey.c_str(), "");
        if (url.empty()) continue;
        // Decided before the system is made, so a channel that is not allowed never gets workers.
        if (!AuthSystemHandlerFactory::getInstance()->verifiesCodes(key.c_str())) {
            if (!mAllowUnverified) {
                mLogger.error(
                    "Auth system %s accepts codes unchecked; it starts only with "
                    "AllowUnverified = 1.",
                    key.c_str());
                continue;
            }
            mLogger.error("Auth system %s runs unverified: it accepts codes unchecked.",
                          key.c_str());
        }
        auto system = std::make_unique<AuthSystem>();
        // Must come before startup, which starts the workers: a result finished early would
        // otherwise have no signal to wake the main thread with.
        system->setResultSignal(&mWake);
        if (!system->startup(mAuthWorkerNum, key.c_str(), url.c_str(), mIsDebug, options))
            continue;  // destroying it stops the workers it started
        mLogger.log("Found auth system: %s.", key.c_str());
        // For a key listed twice this destroys the earlier system once the new one is running, and
        // any codes it still holds go with it.
        mAuthSystems[type] = std::move(system);
        ++started;
    }
    return started;
}

bool Gatehost::readOptions(const char* path, Json::Value& options) {
    // A directory, an unreadable or an oversized file reads as a missing one; nothing is
    // thrown out of here.
    std::string text;
    if (!Engine::FileUtils::readWholeFile(path, text, kMaxOptionsFileSize)) return false;

    Json::Value parsed;
    std::string errors;
    bool ok = false;
    try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = true;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        ok = reader->parse(text.data(), text.data() + text.size(), &parsed, &errors);
    } catch (const std::exception& e) {
        // An exception is reported like a syntax error: ok is still false, so the branch below
        // logs its text.
        errors = e.what();
    }
    if (!ok) {
        // The file holds keys: name the error, never the content.
        mLogger.error("jsonReader.parse failed: '%s'.", errors.c_str());
        return false;
    }
    if (!parsed.isObject()) {
        mLogger.error("Options file %s is not a JSON object.", path);
        return false;
    }
    // Written only after all checks have passed, so a failed read leaves the caller's value as it
    // was.
    options = parsed;
    return true;
}

bool Gatehost::startListener() {
    mLogger.log("Start service...");
    mServer = std::make_unique<Engine::Net::Server>(mMaxClients, kMaxPackSize, kMaxSendSize,
                                                    kMaxRecvSize, false, true);
    // The callback, the peer list and the unsent limit are all set before startService, so they
    // hold from the first connection on.
    mServer->setCallback(this, &Gatehost::netCallback);
    // Peers outside the list are turned away at accept, before they take a slot.
    if (!mServer->setAllowedPeers(mAllowedPeers)) mLogger.error("AllowedPeers has bad entries.");
    mServer->setMaxUnsentBytes(mMaxUnsentBytes);
    // The cast loses nothing, because startup has limited the port to 1 to 65535.
    return mServer->startService(static_cast<unsigned short>(mServicePort));
}

void Gatehost::netCallback(void* param, int clientID, int event) {
    Gatehost* self = static_cast<Gatehost*>(param);
    if (!self) return;
    {
        // The lock covers only the change to the map. It is released before the notify, so the
        // woken main thread does not run into it.
        Engine::ScopedLock lock(self->mMutexClients);
        if (event == Engine::Net::SE_Connected)
            self->mClients[clientID] = kPeerConnected;
        else if (event == Engine::Net::SE_Disconnected)
            self->mClients.erase(clientID);
    }
    self->mWake.notify();
}

bool Gatehost::update() {
    // Traffic 40 ms ago gives a sleep of at most 1 ms, traffic 100 ms ago or more one of at most
    // 20 ms. mLastTrafficMs starts at 0, so the first pass counts as idle.
    const Engine::UInt64 sinceTraffic = mTimer.now() - mLastTrafficMs;
    bool traffic = mWake.waitFor(sinceTraffic < kBusySpanMs ? kBusyPollMs : kIdlePollMs);
    if (answerResults()) traffic = true;
    {
        // Held through the whole loop, since netCallback could otherwise insert or erase a client
        // during the iteration. The frame handlers run under it too, so slow work in them holds up
        // connection events.
        Engine::ScopedLock lock(mMutexClients);
        if (mServer) {
            for (const auto& client : mClients) {
                // One recvData call yields one frame, so a client is read until nothing is left
                // before the next one has its turn.
                for (;;) {
                    int length = 0;
                    const char* data =
                        static_cast<const char*>(mServer->recvData(client.first, length));
                    if (!data || length <= 0) break;
                    traffic = true;
                    // The frame is used up before the next recvData call: the handlers copy the
                    // request out and keep no pointer into data.
                    handleFrame(client.first, data, length);
                }
            }
        }
    }
    if (traffic) mLastTrafficMs = mTimer.now();
    return true;
}

bool Gatehost::answerResults() {
    // Sized to match the map, so that list number i belongs to the system at position i in both
    // loops below.
    mTaken.resize(mAuthSystems.size());
    size_t total = 0;
    size_t index = 0;
    // Results that finish after this line wait for the next pass. The count returned must equal
    // the number of results put into the list, because the loop below ends only when total has
    // come down to zero.
    for (auto& entry : mAuthSystems) total += entry.second->takeResults(mTaken[index++]);
    if (total == 0) return false;
    // The order of one result per channel per round, as many rounds as needed.
    while (total > 0) {
        // With 3, 1 and 2 results for channels A, B and C the answers go out as A B C, then A C,
        // then A. A long backlog in one channel therefore does not hold up the others.
        index = 0;
        for (auto& entry : mAuthSystems) {
            std::list<AuthSystem::Result>& taken = mTaken[index++];
            if (taken.empty()) continue;
            answerResult(entry.first, taken.front());
            taken.pop_front();
            --total;
        }
    }
    return true;
}

// Nothing is stopped here; the destructor takes down the listener and the systems.
void Gatehost::onShutdown() {}

void Gatehost::handleFrame(int clientID, const char* data, int length) {
    // The first byte names the kind of frame. Reading it relies on update passing on only frames
    // of at least one byte.
    const Engine::UInt8 protocol = static_cast<Engine::UInt8>(data[0]);
    if (protocol == AC2S_Login)
        handleLogin(clientID, data, length);
    else if (protocol == AC2S_Logout)
        handleLogout(clientID, data, length);
    // Anything else is not of this link: dropped.
}

void Gatehost::handleLogin(int clientID, const char* data, int length) {
    if (length < static_cast<int>(sizeof(AC2SLogin))) return;
    AC2SLogin request;
    // Copied out instead of cast, because the receive buffer need not be aligned for the struct.
    // The length test above keeps the copy inside the frame.
    std::memcpy(&request, data, sizeof(request));
    if (request.mIdentifyCodeLength < 0) return;
    // Added in 64 bits, so a length near the int limit cannot overflow. A code length of 10 needs
    // a frame of exactly sizeof(AC2SLogin) + 10 bytes; anything shorter or longer is dropped
    // without an answer, which also keeps the code read below within the frame.
    const Engine::Int64 expected =
        static_cast<Engine::Int64>(sizeof(AC2SLogin)) + request.mIdentifyCodeLength;
    if (expected != length) return;
    mLogger.log("Got a request to login.");

    const AuthType type = static_cast<AuthType>(static_cast<Engine::Int32>(request.mAuthType));
    // The channel number comes from the wire and may match no AuthType. The lookup settles it: a
    // number without a started system is refused at once, with the same number sent back.
    auto it = mAuthSystems.find(type);
    if (it == mAuthSystems.end()) {
        sendRefusal(clientID, request.mIndex, type);
        return;
    }
    // The code goes on as zero-terminated text, so it ends at its first zero byte.
    const std::string code(data + sizeof(AC2SLogin), request.mIdentifyCodeLength);
    // No answer is sent here; it follows in a later pass through answerResult, which uses the
    // clientID and index given along.
    it->second->authIdentifyCode(code.c_str(), clientID, request.mIndex);
}

void Gatehost::handleLogout(int clientID, const char* data, int length) {
    if (length != static_cast<int>(sizeof(AC2SLogout))) return;
    AC2SLogout notice;
    std::memcpy(&notice, data, sizeof(notice));
    mLogger.log("Got a request to logout.");
    AS2CLogout answer;
    answer.mProtocol = AS2C_Logout;
    answer.mIndex = notice.mIndex;
    // No record of logins is kept here, so a logout of the right size is acknowledged without a
    // lookup.
    answer.mResult = kAuthResultVerified;
    mServer->sendDataDirect(clientID, &answer, sizeof(answer));
    // The name may fill its field with no terminating zero; strnlen stops at kAuthUsernameSize and
    // so never reads past the field.
    const std::string account = Engine::StringUtils::logText(
        notice.mUsername, strnlen(notice.mUsername, kAuthUsernameSize));
    mLogger.log("Account %s logout.", account.c_str());
}

void Gatehost::sendRefusal(int clientID, int index, int channel) {
    AS2CLogin answer;
    // Clears the name field and any padding, so that no leftover stack bytes go out with the
    // answer.
    std::memset(&answer, 0, sizeof(answer));
    answer.mProtocol = AS2C_Login;
    answer.mIndex = index;
    answer.mResult = kAuthResultRefused;
    answer.mChannel = channel;
    answer.mExtraDataLength = 0;
    if (mServer) mServer->sendDataDirect(clientID, &answer, sizeof(answer));
}

void Gatehost::answerResult(AuthType channel, const AuthSystem::Result& result) {
    // The log lines below carry this digest in place of the code itself.
    const std::string code = traceDigest(result.mIdentifyCode);
    if (result.mResult == AuthSystem::RT_Ok) {
        // An account that does not fit the field whole is refused: cutting it could make two
        // accounts one.
        if (result.mAccount.size() >= static_cast<std::size_t>(kAuthUsernameSize) ||
            result.mAccount.find('\0') != std::string::npos) {
            sendRefusal(result.mClientID, result.mAuthClientID, result.mChannel);
            mLogger.log("Account of identifyCode %s does not fit %d bytes; refused.", code.c_str(),
                        kAuthUsernameSize - 1);
            return;
        }
        AS2CLogin answer;
        std::memset(&answer, 0, sizeof(answer));
        answer.mProtocol = AS2C_Login;
        answer.mIndex = result.mAuthClientID;
        answer.mResult = kAuthResultVerified;
        answer.mChannel = result.mChannel;
        // The size test leaves at least one byte of the field free, and the memset has made it
        // zero, so the name is terminated without a further write.
        std::memcpy(answer.mUsername, result.mAccount.data(), result.mAccount.size());
        answer.mExtraDataLength = static_cast<Engine::Int32>(result.mExtraData.size());
        if (mServer) {
            // The answer and its extra data are packed as two pieces, in this order, before one
            // sendData call. mExtraDataLength tells the receiver how many bytes follow the struct;
            // with 0 nothing more is packed.
            mServer->packData(result.mClientID, &answer, sizeof(answer));
            if (!result.mExtraData.empty())
                mServer->packData(result.mClientID, result.mExtraData.data(),
                                  static_cast<int>(result.mExtraData.size()));
            mServer->sendData(result.mClientID);
        }
        mLogger.log("Account %s login.", Engine::StringUtils::logText(result.mAccount).c_str());
        return;
    }
    // The world server gets the same refusal for every result other than RT_Ok; the reason goes
    // only to the log.
    sendRefusal(result.mClientID, result.mAuthClientID, result.mChannel);
    if (result.mResult == AuthSystem::RT_AuthFailed)
        mLogger.log("IdentifyCode %s is invalid.", code.c_str());
    else if (result.mResult == AuthSystem::RT_NetworkFailed)
        mLogger.log("Network for auth system %s error. Can't check identifyCode %s.",
                    convertAuthTypeToName(channel), code.c_str());
    else
        mLogger.log("System error for identifyCode %s.", code.c_str());
}
