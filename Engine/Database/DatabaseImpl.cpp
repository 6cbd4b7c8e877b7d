#include "Engine/Database/DatabaseImpl.h"

#include <arpa/inet.h>
#include <errmsg.h>
#include <mysqld_error.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "CreateImpl.h"
#include "Engine/Database/Database.h"
#include "Engine/Database/StatementImpl.h"

namespace Engine {
namespace DB {

namespace {

const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

DatabaseImpl::DatabaseImpl(const char* hostname, const char* username, const char* password,
                           const char* database, int hostport)
    : mHostname(orEmpty(hostname)),
      mUsername(orEmpty(username)),
      mPassword(orEmpty(password)),
      mDatabase(orEmpty(database)),
      mHostport(hostport),
      mConsole("Database"),
      mStatementBuffer(kParamAreaSize) {
    resetHandle();
}

DatabaseImpl::~DatabaseImpl() {
    if (mApi) mysql_close(mApi);
}

void DatabaseImpl::resetHandle() {
    if (mApi && !mApiUsed) return;
    if (mApi) mysql_close(mApi);
    mApi = mysql_init(nullptr);
    mApiUsed = false;
    mHandleConnected = false;
    ++mHandleGeneration;
    // Statements of the old handle can no longer reach the server.
    mActiveStatement = nullptr;
    if (!mApi) return;
    unsigned int timeout = kConnectTimeoutSeconds;
    mysql_options(mApi, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // The owner reconnects itself, so that it knows that session state was lost.
    my_bool reconnect = 0;
    mysql_options(mApi, MYSQL_OPT_RECONNECT, &reconnect);
}

void DatabaseImpl::recordError(Int32 errNo, const char* text) {
    mLastErrNo = errNo;
    mLastError = orEmpty(text);
    if (Database::isConnectionError(errNo)) mConnected = false;
}

void DatabaseImpl::noteError(Int32 errNo, const char* text) {
    if (Database::isConnectionError(errNo)) recordError(errNo, text);
}

bool DatabaseImpl::tryAddress(const char* address) {
    resetHandle();
    if (!mApi) {
        recordError(CR_OUT_OF_MEMORY, "Out of memory.");
        return false;
    }
    mApiUsed = true;
    if (!mysql_real_connect(mApi, address, mUsername.c_str(), mPassword.c_str(), mDatabase.c_str(),
                            static_cast<unsigned int>(mHostport), nullptr, kClientFlags)) {
        mLastErrNo = static_cast<Int32>(mysql_errno(mApi));
        mLastError = mysql_error(mApi);
        return false;
    }
    mHandleConnected = true;
    return true;
}

void DatabaseImpl::activate(StatementImpl* statement) {
    if (mActiveStatement && mActiveStatement != statement) mActiveStatement->drainResults();
    mActiveStatement = statement;
}

bool DatabaseImpl::closedByServer() {
    if (!mApi || !mHandleConnected) return true;
    // A statement prepared a moment ago was answered by the server on this connection: the
    // system call is saved (a connection lost in that moment fails its request instead of
    // running it again, never the other way round).
    if (std::chrono::steady_clock::now() - mLastPrepared < kFreshPrepare) return false;
    const my_socket socket = mysql_get_socket(mApi);
    if (socket < 0) return true;
    // Between requests every answer has been read, so nothing may be waiting: a readable
    // socket means the server closed it (killed, timed out, restarted).
    pollfd entry;
    entry.fd = socket;
    entry.events = POLLIN | POLLRDHUP;
    entry.revents = 0;
    if (poll(&entry, 1, 0) <= 0) return false;
    recordError(CR_SERVER_GONE_ERROR, "The server closed the connection.");
    return true;
}

void DatabaseImpl::forget(StatementImpl* statement) {
    if (mActiveStatement == statement) mActiveStatement = nullptr;
}

bool DatabaseImpl::connect() {
    if (mConnected) return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(mHostname.c_str(), nullptr, &hints, &addresses) != 0 || !addresses) {
        mConsole.error("Cannot resolve the domain name.");
        return false;
    }
    bool connected = false;
    // Every address in the resolver's order; IPv6 addresses are tried as well.
    for (addrinfo* entry = addresses; entry && !connected; entry = entry->ai_next) {
        char text[INET6_ADDRSTRLEN] = {0};
        const void* raw = nullptr;
        if (entry->ai_family == AF_INET) {
            raw = &reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr;
        } else if (entry->ai_family == AF_INET6) {
            raw = &reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr;
        }
        if (!raw || !inet_ntop(entry->ai_family, raw, text, sizeof(text))) continue;
        connected = tryAddress(text);
    }
    freeaddrinfo(addresses);
    if (!connected) return false;
    // utf8mb4, so that a 4-byte character in a name or text is stored instead of failing
    // the whole statement.
    mysql_query(mApi, "SET NAMES utf8mb4");
    mConnected = true;
    mPingCounter = 0;
    mLastErrNo = 0;
    mLastError.clear();
    return true;
}

bool DatabaseImpl::isConnected() {
    mPingCounter = (mPingCounter + 1) % kPingInterval;
    if (mConnected && mPingCounter == 0 && mysql_ping(mApi) != 0) {
        mLastErrNo = static_cast<Int32>(mysql_errno(mApi));
        mLastError = mysql_error(mApi);
        mConnected = false;
    }
    return mConnected;
}

bool DatabaseImpl::execute(const char* sql) {
    if (!sql || !mHandleConnected) return false;
    activate(nullptr);
    if (mysql_query(mApi, sql) != 0) {
        recordError(static_cast<Int32>(mysql_errno(mApi)), mysql_error(mApi));
        return false;
    }
    // Nothing is read, but results left on the wire would put the connection out of step.
    do {
        MYSQL_RES* result = mysql_store_result(mApi);
        if (result) mysql_free_result(result);
    } while (mysql_next_result(mApi) == 0);
    return true;
}

std::unique_ptr<StatementImpl> DatabaseImpl::prepareStatement(const char* sql) {
    if (!sql || !mHandleConnected) return nullptr;
    activate(nullptr);
    MYSQL_STMT* statement = mysql_stmt_init(mApi);
    if (!statement) {
        recordError(static_cast<Int32>(mysql_errno(mApi)), mysql_error(mApi));
        return nullptr;
    }
    if (mysql_stmt_prepare(statement, sql, static_cast<unsigned long>(std::strlen(sql))) != 0) {
        recordError(static_cast<Int32>(mysql_stmt_errno(statement)), mysql_stmt_error(statement));
        mConsole.error("Error: %s\n", mLastError.c_str());
        mysql_stmt_close(statement);
        return nullptr;
    }
    mLastPrepared = std::chrono::steady_clock::now();
    return createImpl<StatementImpl>(this, statement, mStatementBuffer.data(),
                                     mStatementBufferLength);
}

}  // namespace DB
}  // namespace Engine
