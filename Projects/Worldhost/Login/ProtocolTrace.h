#pragma once

#include <ctime>
#include <string>
#include <unordered_map>

#include "Engine/Types.h"

// The per-player protocol trace: one file per login session under a trace folder, one line
// per message a playing client sends. Files are readable by the server's user only. Main
// thread only.
class ProtocolTrace {
public:
    // folder ends with "/" ("./PLogs/" in production).
    explicit ProtocolTrace(std::string folder);

    // Appends the line of one message to the file of (account, sessionStart). A folder or
    // file that cannot be made skips the line.
    void write(const char* account, std::time_t sessionStart, const char* data,
               Engine::Int32 length);

    // The file for an account's session: the account reduced to letters, digits, "_", "-"
    // and "@" (anything else becomes "_"), a dash and the session start in local time.
    std::string fileName(const char* account, std::time_t sessionStart) const;
    // The line of one message (with its "\r\n") at local time now. The session id of a
    // re-login is shown as its MD5, never in clear.
    static std::string formatLine(std::time_t now, const char* data, Engine::Int32 length);
    static std::string safeAccount(const char* account);

    // When a connection's trace began: the first call stores now. Each connection is one
    // login session of its player and so gets a file of its own.
    std::time_t sessionStart(Engine::Int32 clientID, std::time_t now);
    // Forgets a closed connection.
    void forget(Engine::Int32 clientID) { mSessionStarts.erase(clientID); }

private:
    // Set at construction
    const std::string mFolder;
    std::unordered_map<Engine::Int32, std::time_t> mSessionStarts;
};
