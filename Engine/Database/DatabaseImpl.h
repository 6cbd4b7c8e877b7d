#pragma once

#include <mysql.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Database/DBTypes.h"
#include "Engine/Types.h"

namespace Engine {
namespace DB {

class StatementImpl;

// The connection behind Database. Same thread as its Database.
class DatabaseImpl {
public:
    DatabaseImpl(const char* hostname, const char* username, const char* password,
                 const char* database, int hostport);
    ~DatabaseImpl();
    DatabaseImpl(const DatabaseImpl&) = delete;
    DatabaseImpl& operator=(const DatabaseImpl&) = delete;

    bool connect();
    bool isConnected();
    bool execute(const char* sql);
    std::unique_ptr<StatementImpl> prepareStatement(const char* sql);

    Int32 getErrNo() const { return mLastErrNo; }
    const char* getError() const { return mLastError.c_str(); }
    const char* getHostname() const { return mHostname.c_str(); }
    const char* getUsername() const { return mUsername.c_str(); }
    const char* getPassword() const { return mPassword.c_str(); }
    const char* getDatabase() const { return mDatabase.c_str(); }

    // Called by the statements of this connection with every error they meet: a lost
    // connection marks the connection down so that the owner reconnects, and becomes the
    // connection's last error.
    void noteError(Int32 errNo, const char* text);
    // Counts the client handles this connection has had; a statement of an earlier handle
    // (prepared before a reconnection) can no longer speak for the connection.
    UInt32 getHandleGeneration() const { return mHandleGeneration; }
    // The client library reads one result at a time per connection: before another
    // statement (or a plain query) talks to the server, the results that the last executed
    // statement left unread are drained, and its result-set handles read as empty.
    void activate(StatementImpl* statement);
    // True when the server has closed this idle connection (or sent something nobody asked
    // for): the socket is readable or hung up before a request goes out. The connection is
    // then marked down, so that a request found this way is known not to have been sent.
    bool closedByServer();
    void forget(StatementImpl* statement);

    // Every connection: compressed protocol and several statements per query.
    static constexpr unsigned long kClientFlags = CLIENT_COMPRESS | CLIENT_MULTI_STATEMENTS;
    // isConnected() pings the server once per this many calls.
    static constexpr Int32 kPingInterval = 1000;
    // The parameter area shared by the statements of a connection, in bytes.
    static constexpr UInt32 kParamAreaSize = kParamAreaBytes;
    // How long after a successful preparation closedByServer() takes the connection as open.
    static constexpr std::chrono::microseconds kFreshPrepare{1000};
    // Seconds a connection attempt to one address may take.
    static constexpr unsigned int kConnectTimeoutSeconds = 5;

private:
    // Closes a handle that was used and makes a fresh one with the connection options.
    void resetHandle();
    bool tryAddress(const char* address);
    void recordError(Int32 errNo, const char* text);

    // Set at construction
    const std::string mHostname;
    const std::string mUsername;
    const std::string mPassword;
    const std::string mDatabase;
    const Int32 mHostport;
    ConsoleLogger mConsole;

    // Owning thread only
    MYSQL* mApi = nullptr;
    bool mApiUsed = false;
    // The current handle completed a connection (statements can be prepared on it).
    bool mHandleConnected = false;
    UInt32 mHandleGeneration = 0;
    StatementImpl* mActiveStatement = nullptr;
    bool mConnected = false;
    Int32 mPingCounter = 0;
    std::vector<char> mStatementBuffer;
    UInt32 mStatementBufferLength = kParamAreaSize;
    Int32 mLastErrNo = 0;
    std::string mLastError;
    std::chrono::steady_clock::time_point mLastPrepared;
};

}  // namespace DB
}  // namespace Engine
