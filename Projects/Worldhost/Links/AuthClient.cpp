/*
 * Passes login checks to the account server and collects its verdicts. requestAuth() only queues;
 * update() reads the answers that came in and then sends the queue, both under mClientMutex, and
 * hasResponse() hands the answers out one by one. When the connection is lost, netCallback()
 * starts a thread that runs reconnect(), which swaps in a new connection under the same mutex. The
 * queues are used without that thread, so requests survive a lost connection.
 */
#include "Projects/Worldhost/Links/AuthClient.h"

#include <cstring>

#include "Engine/Net/Client.h"
#include "Engine/ScopedLock.h"
#include "Engine/Timer.h"
#include "Projects/Gatehost/ProtocolData.h"

namespace {

// Copies at most N - 1 bytes and terminates.
template <size_t N>
void copyTerminated(char (&field)[N], const char* bytes, size_t length) {
    // One byte is kept for the terminator: 100 bytes into a 64-byte field leave 63 and the NUL.
    if (length > N - 1) length = N - 1;
    std::memcpy(field, bytes, length);
    field[length] = '\0';
}

}  // namespace

AuthClient::AuthClient()
    : LinkClient("AuthClient", "account server", kBufferSize, &AuthClient::netCallback) {}

AuthClient::~AuthClient() { shutdown(); }

bool AuthClient::startup(const char* hostname, Engine::Int32 hostport) {
    if (!connectFirst(hostname, hostport)) return false;
    // Until this is set, update() and reconnect() return at once.
    mIsRunning = true;
    return true;
}

void AuthClient::update() {
    if (!mIsRunning) return;
    Engine::ScopedLock lock(mClientMutex);
    if (!mClient) return;
    receiveAnswers();
    // A connection the peer has closed keeps the requests until the reconnect replaces it.
    if (mClient && mClient->isConnected()) sendRequests();
}

bool AuthClient::isConnected() {
    Engine::ScopedLock lock(mClientMutex);
    return mClient && mClient->isConnected();
}

// The caller must hold mClientMutex, since the reconnect thread may replace mClient.
void AuthClient::receiveAnswers() {
    Engine::Int32 length = 0;
    for (const char* data = mClient->recvData(length); data != nullptr && length > 0;
         data = mClient->recvData(length)) {
        if (static_cast<Engine::UInt8>(data[0]) != AS2C_Login) continue;
        AS2CLogin answer;
        // The size is checked before the copy, so a short frame is never read past its end.
        bool sized = length >= static_cast<Engine::Int32>(sizeof(answer));
        if (sized) {
            std::memcpy(&answer, data, sizeof(answer));
            // A negative extra length could make a short frame pass the exact test.
            sized = answer.mExtraDataLength >= 0 &&
                    static_cast<Engine::Int64>(sizeof(answer)) + answer.mExtraDataLength == length;
        }
        if (!sized) {
            mLogger.error("Login protocol from account server size error.");
            continue;
        }
        // Lower case within the 64-byte field only, up to its NUL.
        for (size_t i = 0; i < sizeof(answer.mUsername) && answer.mUsername[i] != '\0'; ++i) {
            char& c = answer.mUsername[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        Response response;
        response.mClientID = answer.mIndex;
        response.mChannel = answer.mChannel;
        // strnlen stops at the field's end, because a name that fills all 64 bytes has no NUL; its
        // last byte is then cut.
        copyTerminated(response.mAccount, answer.mUsername,
                       strnlen(answer.mUsername, sizeof(answer.mUsername)));
        // The extra data follows the record directly; anything beyond 511 bytes is cut.
        copyTerminated(response.mExtraLoginData, data + sizeof(answer),
                       static_cast<size_t>(answer.mExtraDataLength));
        mResponses.push_back(response);
    }
}

void AuthClient::sendRequests() {
    std::string message;
    while (!mRequests.empty() && mClient) {
        const Request& request = mRequests.front();
        AC2SLogin header;
        header.mProtocol = AC2S_Login;
        header.mIndex = request.mClientID;
        header.mAuthType = static_cast<Engine::Int8>(request.mAccountType);
        header.mIdentifyCodeLength = static_cast<Engine::Int32>(request.mIdentifyCode.size());
        message.assign(reinterpret_cast<const char*>(&header), sizeof(header));
        message += request.mIdentifyCode;
        if (!mClient->sendData(message.data(), static_cast<Engine::Int32>(message.size()))) {
            mLogger.error("Send login protocol failed, retry next loop.");
            return;
        }
        // A request leaves the queue only after its send succeeded, so a failed one stays first
        // and the order is kept.
        mRequests.pop_front();
    }
}

void AuthClient::requestAuth(Engine::Int32 clientID, Engine::Int32 accountType,
                             const char* identifyCode) {
    Request request;
    request.mClientID = clientID;
    request.mAccountType = accountType;
    // A null code is sent as an empty one, with length 0 in the header.
    request.mIdentifyCode = identifyCode ? identifyCode : "";
    mRequests.push_back(std::move(request));
}

bool AuthClient::hasResponse(Response& response) {
    if (mResponses.empty()) return false;
    response = mResponses.front();
    mResponses.pop_front();
    return true;
}

void AuthClient::netCallback(void* param, Engine::Int32 event) {
    // The pointer goes back to LinkClient first and only then down to AuthClient, since a void
    // pointer may only be cast back to the type it came from.
    LinkClient* link = static_cast<LinkClient*>(param);
    if (link == nullptr || event != Engine::Net::CE_Disconnected) return;
    // While a reconnect runs the link has no connection to lose, so a loss seen now is of
    // the connection it has just installed.
    AuthClient* self = static_cast<AuthClient*>(link);
    (void)self->startReconnectThread(new GHReconnectThread(self));
}

// Runs on the reconnect thread. The mutex is held to close the old connection and to install the
// new one, but not while connecting, so update() is not held up and just finds no client.
void AuthClient::reconnect() {
    if (!mIsRunning) return;
    {
        Engine::ScopedLock lock(mClientMutex);
        closeConnection(mClient);
    }
    std::unique_ptr<Engine::Net::Client> client = connectRetrying(true);
    if (!client) return;
    Engine::ScopedLock lock(mClientMutex);
    // shutdown() may have cleared the flag while the attempt ran; the new connection is then
    // closed instead of installed.
    if (!mIsRunning) {
        closeConnection(client);
        return;
    }
    mClient = std::move(client);
    mLogger.log("Connected to account server.");
}

void AuthClient::shutdown() {
    mIsRunning = false;
    mShuttingDown = true;
    // Waits for a reconnect under way: it sees the flag within one attempt.
    stopReconnectThread();
    // Taken only after the thread has ended: reconnect() needs this mutex to finish, so waiting
    // while holding it would deadlock.
    Engine::ScopedLock lock(mClientMutex);
    closeConnection(mClient);
}
