// The operators' script console (a second listener, loopback only, behind a secret) and the
// client's cheat report.

#include <Python.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "Engine/ScopedLock.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Relative to the working directory: runDebugCode writes it, getDebugResult reads and removes it.
constexpr const char* kDebugResultFile = "PythonResult.txt";
constexpr const char* kDebugBindAddress = "127.0.0.1";
constexpr Engine::Int32 kDebugMaxPackSize = 2097152;
constexpr Engine::Int32 kDebugMaxSendSize = 1048576;
constexpr Engine::Int32 kDebugMaxRecvSize = 512000;
// In seconds, counted from the connect time that netDebugCallback stores.
constexpr Engine::Int64 kDebugClientLifetime = 600;
// First byte of a secret or script frame, and of each reply to one.
constexpr Engine::UInt8 kDebugRequest = 0;
// One reply frame holds the two reply bytes and the output; the frame's own length field
// comes out of the same bound.
constexpr size_t kMaxDebugOutput = static_cast<size_t>(Engine::Net::Server::kMaxPackData) - 4;
// One id byte and the four-byte text length that processProtocol_Cheat reads.
constexpr Engine::Int32 kCheatHeaderSize = 5;
// A refused connection is closed a while after its answer, so that the answer reaches it.
constexpr Engine::Int64 kRefusedCloseDelayMs = 1000;

// A clock that never steps back, so a change of the system time cannot shorten or stretch the
// delay before a refused connection is closed.
Engine::Int64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The text of a request or secret frame: from byte 1 to the first zero byte or the end.
std::string frameText(const char* data, Engine::Int32 length) {
    // A frame of the id byte alone gives an empty text, which neither matches a secret nor runs as
    // a script.
    if (length <= 1) return std::string();
    const size_t size = static_cast<size_t>(length - 1);
    return std::string(data + 1, strnlen(data + 1, size));
}

// Compares in a time that depends on the secret's length only.
bool secretMatches(const std::string& given, const std::string& secret) {
    // Without this an empty text would match an unset secret, as the loop would compare nothing.
    if (secret.empty()) return false;
    // The lengths have to count on their own: for the secret "abc" and the text "abcd" the loop
    // finds no difference, and only this starting 1 refuses it.
    unsigned int diff = given.size() == secret.size() ? 0u : 1u;
    for (size_t i = 0; i < secret.size(); ++i) {
        const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0u;
        diff |= g ^ static_cast<unsigned char>(secret[i]);
    }
    return diff == 0;
}

// Flushes one of the interpreter's streams (sys.stdout, sys.stderr); errors are dropped.
void flushPythonStream(const char* name) {
    PyObject* stream = PySys_GetObject(name);  // borrowed
    if (stream != nullptr && stream != Py_None) {
        PyObject* result = PyObject_CallMethod(stream, "flush", nullptr);
        Py_XDECREF(result);
    }
    // A failed flush leaves a Python exception set, which would otherwise surface in the next
    // interpreter call.
    PyErr_Clear();
}

// Empties the interpreter's buffers and then those of C, so that pending bytes go to the
// descriptors in place at that moment. runDebugCode relies on this on both sides of its
// redirection.
void flushAllStreams() {
    flushPythonStream("stdout");
    flushPythonStream("stderr");
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // namespace

// False means only that the address or port could not be taken; a console that is switched off or
// has no secret counts as success.
bool Worldhost::openDebugConsole(Engine::Int32 openDebug, Engine::Int32 port,
                                 Engine::Int32 maxClients, const std::string& secret) {
    if (openDebug != 1) return true;
    if (secret.empty()) {
        mLogger.log("Debug console stays closed: [Debug] Secret is not set.");
        return true;
    }
    {
        // Stored before the service starts, under the mutex that processDebugClientProtocols holds
        // when it compares, so the first frame already meets the secret.
        Engine::ScopedLock lock(mDebugClientsMutex);
        mDebugSecret = secret;
    }
    mDebugServer.reset(new Engine::Net::Server(maxClients, kDebugMaxPackSize, kDebugMaxSendSize,
                                               kDebugMaxRecvSize, false, true));
    if (!mDebugServer->setBindAddress(kDebugBindAddress)) return false;
    // Set before the service starts, so that no connect event is missed.
    mDebugServer->setCallback(this, &Worldhost::netDebugCallback);
    if (!mDebugServer->startService(static_cast<Engine::UInt16>(port))) {
        mLogger.error("Debug console cannot listen on %s:%d.", kDebugBindAddress, port);
        return false;
    }
    mLogger.log("Debug console listens on %s:%d.", kDebugBindAddress, port);
    return true;
}

// Keeps the sets of console clients in step with the connections; param is the Worldhost that
// openDebugConsole registered.
void Worldhost::netDebugCallback(void* param, Engine::Int32 clientID, Engine::Int32 event) {
    if (param == nullptr) return;
    Worldhost* app = static_cast<Worldhost*>(param);
    Engine::ScopedLock lock(app->mDebugClientsMutex);
    if (!app->isRunning()) {
        // Accepted before the frames run: never served, closed by the first pass.
        if (event == Engine::Net::SE_Connected) app->mEarlyDebugClients.insert(clientID);
        // One that left by itself needs no closing, so the first pass must not find its id.
        if (event == Engine::Net::SE_Disconnected) app->mEarlyDebugClients.erase(clientID);
        return;
    }
    if (event == Engine::Net::SE_Connected) {
        // The entry does two jobs: processDebugClientProtocols reads only from clients listed
        // here, and closeStaleDebugClients measures their age from this time.
        app->mAvaliableDebugClients[clientID] = static_cast<Engine::Int32>(std::time(nullptr));
        app->mLogger.log("==========================");
        app->mLogger.log("Debug client %d connected.", clientID);
        app->mLogger.log("==========================");
    } else if (event == Engine::Net::SE_Disconnected) {
        // The id leaves every set, so a later connection given the same id would not inherit an
        // admission or a refusal.
        app->mEarlyDebugClients.erase(clientID);
        app->mAdmittedDebugClients.erase(clientID);
        app->mRefusedDebugClients.erase(clientID);
        app->mAvaliableDebugClients.erase(clientID);
        app->mLogger.log("Debug client %d disconnected.", clientID);
    }
}

// One pass over the console: closes early and long-refused connections, then serves the frames of
// the others. A client's first frame must carry the secret; after that, each request frame is run
// as a script.
void Worldhost::processDebugClientProtocols() {
    Engine::ScopedLock lock(mDebugClientsMutex);
    if (!mDebugServer) return;
    for (const Engine::Int32 clientID : mEarlyDebugClients)
        (void)mDebugServer->shutdownClient(clientID);
    mEarlyDebugClients.clear();
    const Engine::Int64 nowMs = steadyMs();
    // Entries stay until the disconnect event erases them, so frames that still arrive are
    // dropped. A client refused at 5000 ms is closed by the first pass at 6000 ms or later.
    for (const auto& refused : mRefusedDebugClients) {
        if (nowMs - refused.second >= kRefusedCloseDelayMs)
            (void)mDebugServer->shutdownClient(refused.first);
    }

    for (const auto& entry : mAvaliableDebugClients) {
        const Engine::Int32 clientID = entry.first;
        Engine::Int32 length = 0;
        // Takes all frames waiting for this client, so the secret and a script sent right behind
        // it can be served in one pass.
        for (char* data = mDebugServer->recvData(clientID, length); data != nullptr && length > 0;
             data = mDebugServer->recvData(clientID, length)) {
            if (mRefusedDebugClients.count(clientID) != 0) continue;  // read and dropped
            const bool isRequest = static_cast<Engine::UInt8>(data[0]) == kDebugRequest;
            const std::string text = isRequest ? frameText(data, length) : std::string();
            if (mAdmittedDebugClients.count(clientID) == 0) {
                if (isRequest && secretMatches(text, mDebugSecret)) {
                    mAdmittedDebugClients.insert(clientID);
                    const Engine::UInt8 admitted[2] = {kDebugRequest, 1};
                    (void)mDebugServer->sendDataDirect(clientID, admitted, sizeof(admitted));
                    // The secret's frame is used up here; falling through would run the secret as
                    // a script.
                    continue;
                }
                // A first frame of another kind is refused just like a wrong secret.
                const Engine::UInt8 refused[2] = {kDebugRequest, 0};
                (void)mDebugServer->sendDataDirect(clientID, refused, sizeof(refused));
                mLogger.error("Debug client %d from %s:%d refused: wrong secret.", clientID,
                              mDebugServer->getClientIP(clientID),
                              static_cast<int>(mDebugServer->getClientPeerPort(clientID)));
                // A refused frame runs nothing; the connection is closed once the answer
                // has had time to leave.
                mRefusedDebugClients[clientID] = nowMs;
                continue;
            }
            if (!isRequest) continue;
            mLogger.log("Run debug script from client %s:%d.", mDebugServer->getClientIP(clientID),
                        static_cast<int>(mDebugServer->getClientPort(clientID)));
            // True means the script was started, not that it succeeded: an exception in it still
            // gives a reply of 1, with the traceback in the output.
            if (runDebugCode(text.c_str())) {
                std::string result = getDebugResult();
                if (result.size() > kMaxDebugOutput) {
                    mLogger.error("Debug output of %zu bytes cut to %zu for client %d.",
                                  result.size(), kMaxDebugOutput, clientID);
                    result.resize(kMaxDebugOutput);
                }
                const Engine::UInt8 ran[2] = {kDebugRequest, 1};
                (void)mDebugServer->packData(clientID, ran, sizeof(ran));
                (void)mDebugServer->packData(clientID, result.data(),
                                             static_cast<Engine::Int32>(result.size()));
                (void)mDebugServer->sendData(clientID);
            } else {
                const Engine::UInt8 notRun[2] = {kDebugRequest, 0};
                (void)mDebugServer->sendDataDirect(clientID, notRun, sizeof(notRun));
            }
        }
    }
}

// Points the process's stdout and stderr at the result file while the script runs, then puts them
// back. Working on descriptors catches output of C code as well as Python's. Each failure before
// the run undoes what was already changed and returns false.
bool Worldhost::runDebugCode(const char* str) {
    if (str == nullptr || str[0] == '\0' || !Py_IsInitialized()) return false;
    PyErr_Clear();
    // Output buffered earlier must leave before the switch, or it would turn up in the script's
    // result.
    flushAllStreams();
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    auto closeSaved = [&] {
        if (savedOut >= 0) ::close(savedOut);
        if (savedErr >= 0) ::close(savedErr);
    };
    if (savedOut < 0 || savedErr < 0) {
        closeSaved();
        return false;
    }
    const int file = ::open(kDebugResultFile, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The mode given to open counts only when the file is created; fchmod also narrows one that
    // already existed.
    if (file < 0 || ::fchmod(file, 0600) != 0) {
        if (file >= 0) ::close(file);
        closeSaved();
        return false;
    }
    if (::dup2(file, STDOUT_FILENO) < 0) {
        ::close(file);
        closeSaved();
        return false;
    }
    // Stdout is already redirected at this point, so a failure here has to restore it as well.
    if (::dup2(file, STDERR_FILENO) < 0) {
        (void)::dup2(savedOut, STDOUT_FILENO);
        ::close(file);
        closeSaved();
        return false;
    }
    (void)PyRun_SimpleString(str);
    // Has to come before the descriptors are restored: what is still buffered would otherwise miss
    // the file and go to the process's own output.
    flushAllStreams();
    (void)::dup2(savedOut, STDOUT_FILENO);
    (void)::dup2(savedErr, STDERR_FILENO);
    ::close(file);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    closeSaved();
    return true;
}

// Returns the output with each line ended by CR LF, including a last line that had no newline:
// "a\nb" becomes "a\r\nb\r\n". The file is removed, so a result can be fetched once.
std::string Worldhost::getDebugResult() {
    std::string result;
    std::ifstream in(kDebugResultFile, std::ios::binary);
    if (!in) return result;
    std::string line;
    while (std::getline(in, line)) result += line + "\r\n";
    in.close();
    std::remove(kDebugResultFile);
    return result;
}

// Age runs from the connect, whatever the client has done since; now must be in seconds on the
// std::time scale. One connected at 1000 stays at 1600 and is closed at 1601.
void Worldhost::closeStaleDebugClients(Engine::Int64 now) {
    Engine::ScopedLock lock(mDebugClientsMutex);
    if (!mDebugServer) return;
    for (const auto& entry : mAvaliableDebugClients) {
        if (now - static_cast<Engine::Int64>(entry.second) <= kDebugClientLifetime) continue;
        mLogger.log("Debug client %d disconnected.", entry.first);
        (void)mDebugServer->shutdownClient(entry.first);
    }
}

// Logs the text a client reports and answers with the bare message id. False, with no reply, for a
// malformed message or a connection without a player.
bool Worldhost::processProtocol_Cheat(GameClient* client, const char* data, int length) {
    if (client == nullptr || data == nullptr || length < kCheatHeaderSize) return false;
    Engine::Int32 textLength = 0;
    // Copied because the length starts at byte 1, where a direct Int32 read could be misaligned.
    std::memcpy(&textLength, data + 1, sizeof(textLength));
    // The sum is made in 64 bits, so a huge announced length cannot wrap round to a match. A text
    // of 3 bytes needs a message of exactly 8.
    if (textLength < 0 || static_cast<Engine::Int64>(length) !=
                              kCheatHeaderSize + static_cast<Engine::Int64>(textLength))
        return false;
    if (mPlayerSet.getPlayer(client->getPlayerIndex()) == nullptr) return false;
    const std::string text =
        Engine::StringUtils::logText(data + kCheatHeaderSize, static_cast<size_t>(textLength));
    mLogger.error("===%s===", text.c_str());
    const Engine::UInt8 reply = S2C_Cheat;
    if (mServer) (void)mServer->sendDataDirect(client->getClientID(), &reply, sizeof(reply));
    return true;
}
