/*
 * Keeps a logged-in connection to the GM tool server and serves the frames that arrive on it.
 * startup connects and logs in before it starts the thread, because login and run would otherwise
 * compete for the same incoming data. From then on run drains frames under mClientMutex,
 * serveFrame chooses by the first byte, serveCommand records the request and calls its handler,
 * and sendResponse sends the answer. When the connection drops, netCallback starts a thread that
 * runs reconnect, which puts a new connection into mClient under the same mutex. Clearing
 * mIsRunning ends the receive loop and keeps a late reconnect from installing its link.
 */
#include "Projects/GMClient/GMClient.h"

#include <cstring>
#include <vector>

#include "Engine/Net/Client.h"
#include "Engine/ScopedLock.h"
#include "Engine/Timer.h"
#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/GMClient/GMProtocolData.h"

namespace {

// Pause of the receive loop between two batches (ms).
constexpr Engine::UInt64 kReceivePauseMs = 1;

// Copies at most N - 1 bytes and terminates.
template <size_t N>
void copyTerminated(char (&field)[N], const char* text) {
    if (text == nullptr) text = "";
    // The scan stops at N - 1, so a 70-character name in a 64-byte field keeps its first 63 bytes
    // and the terminator lands at index 63.
    const size_t length = strnlen(text, N - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

}  // namespace

GMClient::GMClient()
    : LinkClient("GMClient", "GM server", kBufferSize, &GMClient::netCallback),
      mServerID(-1),
      mServerName{} {}

// The threads use members and virtual methods of this object, so they must end before any of it is
// destroyed.
GMClient::~GMClient() { shutdown(); }

bool GMClient::startup(Engine::Int32 serverID, const char* serverName, const char* hostname,
                       Engine::Int32 hostport) {
    {
        Engine::ScopedLock lock(mClientMutex);
        // Returning before the id and name are written keeps the values the existing link logged
        // in with.
        if (mClient) return false;
        mServerID = serverID;
        copyTerminated(mServerName, serverName);
    }
    if (!connectFirst(hostname, hostport)) return false;
    if (!login()) {
        mLogger.error("Login to GM server failed.");
        return false;
    }
    // Set before the thread starts, because run tests it at once and would return if it still read
    // false.
    mIsRunning = true;
    if (!start()) {
        mIsRunning = false;
        mLogger.error("Start GM client thread failed.");
        return false;
    }
    return true;
}

bool GMClient::login() {
    // Held until the answer arrives or the wait ends, so reconnect cannot replace the connection
    // that loginOver uses by reference.
    Engine::ScopedLock lock(mClientMutex);
    return mClient && loginOver(*mClient);
}

// Works on the connection it is given, not on mClient, because reconnect logs in on one that is
// not installed yet.
bool GMClient::loginOver(Engine::Net::Client& client) {
    mLogger.log("Waiting for GM server...");
    GMC2SLogin request;
    // Clears the name bytes after the terminator too, so no leftover stack contents go out with
    // the record.
    std::memset(&request, 0, sizeof(request));
    request.mProtocol = GMC2S_Login;
    request.mServerID = mServerID;
    copyTerminated(request.mServerName, mServerName);
    if (!client.sendData(&request, sizeof(request))) return false;
    // A silent GM server must not hold the start-up, and the world lock, forever.
    return awaitLogin(&client, GMS2C_Login, static_cast<Engine::Int32>(sizeof(GMS2CLogin)),
                      [this](const char* data, Engine::Int32) {
                          GMS2CLogin answer;
                          std::memcpy(&answer, data, sizeof(answer));
                          switch (answer.mResult) {
                              case kGMLoginAccepted:
                                  mLogger.log("Logined to GM server.");
                                  return true;
                              case kGMLoginIdRepeat:
                                  mLogger.error("Login to GM server failed because of id repeat.");
                                  return false;
                              case kGMLoginRefused:
                                  mLogger.error("Login to GM server failed...");
                                  return false;
                              // An unlisted result counts as a refusal, so only kGMLoginAccepted
                              // lets the login succeed.
                              default:
                                  return false;
                          }
                      });
}

void GMClient::run() {
    Engine::Timer timer;
    while (mIsRunning && !isStop()) {
        {
            // Released before the sleep, which gives reconnect and shutdown their chance to take
            // the mutex between batches.
            Engine::ScopedLock lock(mClientMutex);
            Engine::Int32 length = 0;
            // Without a connection the body is skipped and the thread just sleeps, so it survives
            // a reconnect. The length test also guarantees serveFrame at least one byte to read.
            for (const char* data = mClient ? mClient->recvData(length) : nullptr;
                 data != nullptr && length > 0 && mClient;
                 data = mClient ? mClient->recvData(length) : nullptr) {
                serveFrame(data, length);
            }
        }
        timer.sleep(kReceivePauseMs);
    }
}

void GMClient::serveFrame(const char* data, Engine::Int32 length) {
    switch (static_cast<Engine::UInt8>(data[0])) {
        case GMS2C_Command:
            serveCommand(data, length);
            break;
        case GMS2C_HeartBeat:
            // A heartbeat is the protocol byte alone; a longer frame with this id gets no answer.
            if (length == static_cast<Engine::Int32>(sizeof(GMHeartBeat))) {
                mLogger.log("Get a heartbeat test.");
                const GMHeartBeat beat{GMC2S_HeartBeat};
                (void)mClient->sendData(&beat, sizeof(beat));
            }
            break;
        default:
            break;
    }
}

void GMClient::serveCommand(const char* data, Engine::Int32 length) {
    GMS2CCommand command;
    // A frame under 73 bytes cannot hold the header and is dropped before the copy. After that,
    // header and body must add up to the frame: 100 bytes pass with a body length of 27, but not
    // with 26 or 28. The sum is 64-bit, so a huge length cannot wrap round to a match.
    if (length < static_cast<Engine::Int32>(sizeof(command))) return;
    std::memcpy(&command, data, sizeof(command));
    // The body must fill the frame exactly; a negative length never does.
    if (command.mJsonDataLength < 0 ||
        static_cast<Engine::Int64>(sizeof(command)) + command.mJsonDataLength != length) {
        return;
    }
    // The wire field may use all 64 bytes without a terminator, hence the extra byte.
    char serial[kGMTextSize + 1];
    std::memcpy(serial, command.mSerialID, kGMTextSize);
    serial[kGMTextSize] = '\0';
    const std::string body(data + sizeof(command), static_cast<size_t>(command.mJsonDataLength));
    const GMAction action = static_cast<GMAction>(command.mAction);
    // Stored before the handler is called, because the handler receives a pointer to this stored
    // entry.
    addRequest(serial, action, body.c_str());
    GMClientHandler* handler = getHandler(action);
    if (handler == nullptr) {
        mLogger.error("Action %d has not handler.", static_cast<int>(command.mAction));
        (void)sendResponse(serial, GMR_NoHandler, "{}");
        return;
    }
    (void)handler->handle(getRequest(serial), this);
}

GMClientHandler* GMClient::getHandler(GMAction action) {
    auto found = mHandlers.find(action);
    if (found != mHandlers.end()) return found->second.get();
    std::unique_ptr<GMClientHandler> handler = GMClientHandlerFactory::getInstance().create(action);
    // A failed lookup is not cached, so an action registered later is still found.
    if (!handler) return nullptr;
    // Read before the move below, which leaves handler empty.
    GMClientHandler* borrowed = handler.get();
    mHandlers[action] = std::move(handler);
    return borrowed;
}

// The pointer refers to a map node, so adding other requests does not move it. sendResponse erases
// entries, so a handler must finish with the request before it answers.
GMRequest* GMClient::getRequest(const char* serialID) {
    Engine::ScopedLock lock(mMutexGMRequests);
    const auto found = mGMRequests.find(serialID ? serialID : "");
    return found == mGMRequests.end() ? nullptr : &found->second;
}

void GMClient::addRequest(const char* serialID, GMAction action, const char* requestData) {
    GMRequest request;
    request.mAction = action;
    request.mSerialID = serialID ? serialID : "";
    request.mRequestData = requestData ? requestData : "";
    // Taken only after the record is built, which keeps the string copies outside the lock.
    Engine::ScopedLock lock(mMutexGMRequests);
    mGMRequests[request.mSerialID] = request;
}

bool GMClient::sendResponse(const char* serialID, GMResult result, const char* jsonString) {
    const std::string json = jsonString ? jsonString : "";
    GMC2SCommand header;
    std::memset(&header, 0, sizeof(header));
    header.mProtocol = GMC2S_Command;
    copyTerminated(header.mSerialID, serialID);
    header.mResult = result;
    header.mJsonDataLength = static_cast<Engine::Int32>(json.size());
    // Header and JSON go out in one send, as one frame: the answer "{}" makes 70 + 2 = 72 bytes.
    std::string frame(reinterpret_cast<const char*>(&header), sizeof(header));
    frame += json;
    const bool sent =
        mClient && mClient->sendData(frame.data(), static_cast<Engine::Int32>(frame.size()));
    // Taken after the send, so this mutex is not held across the network call. A failed send
    // reaches the erase too.
    Engine::ScopedLock lock(mMutexGMRequests);
    mGMRequests.erase(header.mSerialID);
    return sent;
}

void GMClient::netCallback(void* param, Engine::Int32 event) {
    // GMClient has two bases whose addresses may differ, so the void pointer must first go back to
    // the exact type reconnect registers, LinkClient*, and only then down to GMClient.
    LinkClient* base = static_cast<LinkClient*>(param);
    if (base == nullptr || event != Engine::Net::CE_Disconnected) return;
    GMClient* link = static_cast<GMClient*>(base);
    // A loss during the first login therefore starts no reconnect thread; startup simply fails.
    if (!link->mIsRunning) return;
    // Raised on the GM thread for the installed link.
    (void)link->startReconnectThread(new GMSReconnectThread(link));
}

void GMClient::reconnect() {
    if (!mIsRunning) return;
    {
        // The mutex covers only this close and the later install, so a slow connect or login does
        // not block the GM thread.
        Engine::ScopedLock lock(mClientMutex);
        closeConnection(mClient);
    }
    // The new link raises no events until it is installed, so a loss during the login cannot
    // start a second reconnect.
    for (std::unique_ptr<Engine::Net::Client> client = connectRetrying(false); client;
         client = connectRetrying(false)) {
        mLogger.log("Connected to GM server.");
        // Logged in before it is installed, so the GM thread cannot take the answer.
        if (loginOver(*client)) {
            Engine::ScopedLock lock(mClientMutex);
            // shutdown clears the flag before it takes the mutex, so a login that completes late
            // is closed here instead of being installed.
            if (!mIsRunning) {
                closeConnection(client);
                return;
            }
            client->setCallback(static_cast<LinkClient*>(this), &GMClient::netCallback);
            mClient = std::move(client);
            return;
        }
        closeConnection(client);
        if (!pauseBeforeRetry()) return;
    }
}

void GMClient::shutdown() {
    // Both flags change first so that the loops can end. stop is called without mClientMutex,
    // because run needs that mutex to finish its batch, and the connection is closed last, when
    // neither thread can use it.
    mIsRunning = false;
    mShuttingDown = true;
    if (isRunning()) stop();
    // The GM thread has stopped: nothing else touches the reconnect thread now.
    stopReconnectThread();
    Engine::ScopedLock lock(mClientMutex);
    closeConnection(mClient);
}
