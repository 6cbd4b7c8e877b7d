#pragma once

#include <memory>

#include "Engine/Types.h"

namespace Engine {
namespace DB {

class DatabaseImpl;
class Statement;

// One MySQL connection. Not thread safe: a connection, its statements and their result
// sets belong to the one thread that uses them. Nothing reconnects by itself: once
// isConnected() turns false the owner calls connect() again.
class Database {
public:
    // Stores the settings; does not connect.
    Database(const char* hostname, const char* username, const char* password, const char* database,
             int hostport);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // False when already connected (the connection is kept) or when no address of the host
    // accepts the connection.
    [[nodiscard]] bool connect();
    // Pings the server on every 1000th call; false at once after a statement of this
    // connection failed because the connection was lost.
    bool isConnected();
    // Runs a plain query; no result is read.
    bool execute(const char* sql);
    // A prepared statement, released by Statement::release() before this connection goes;
    // null when the text does not prepare.
    Statement* prepareStatement(const char* sql);

    // The connection's last error as the client library reports it.
    Int32 getErrNo();
    const char* getError();
    // True for the errors that mean the connection itself is gone (server gone away, lost
    // connection, killed, shutting down), as opposed to a failing statement.
    static bool isConnectionError(Int32 errNo);

    const char* getHostname();
    const char* getUsername();
    // For reconnecting only; never log it.
    const char* getPassword();
    const char* getDatabase();

    // Closes the connection and frees its buffers; afterwards every call answers false,
    // null, -1 or "". The destructor does the same.
    void release();

private:
    std::unique_ptr<DatabaseImpl> mImpl;
};

}  // namespace DB
}  // namespace Engine
