/*
 * Puts a thin shell around DatabaseImpl, which holds the client handle and does the work. Calls on
 * an object pass through mImpl, and the null test in front gives a fixed answer once release() has
 * emptied it.
 */
#include "Engine/Database/Database.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include "CreateImpl.h"
#include "Engine/Database/DatabaseImpl.h"
#include "Engine/Database/Statement.h"
#include "Engine/Database/StatementImpl.h"

namespace Engine {
namespace DB {

Database::Database(const char* hostname, const char* username, const char* password,
                   const char* database, int hostport)
    : mImpl(createImpl<DatabaseImpl>(hostname, username, password, database, hostport)) {}

Database::~Database() = default;

bool Database::connect() { return mImpl ? mImpl->connect() : false; }

bool Database::isConnected() { return mImpl ? mImpl->isConnected() : false; }

bool Database::execute(const char* sql) { return mImpl ? mImpl->execute(sql) : false; }

Statement* Database::prepareStatement(const char* sql) {
    if (!mImpl) return nullptr;
    // The implementation receives this connection's DatabaseImpl and its shared parameter buffer
    // as plain pointers, so the statement must not outlive either.
    std::unique_ptr<StatementImpl> impl = mImpl->prepareStatement(sql);
    if (!impl) return nullptr;
    return new Statement(std::move(impl));
}

Int32 Database::getErrNo() { return mImpl ? mImpl->getErrNo() : -1; }

const char* Database::getError() { return mImpl ? mImpl->getError() : ""; }

// DatabaseImpl marks itself down only for codes listed here, and connect() refuses while it is
// still marked up. CR_SERVER_GONE_ERROR thus opens the way to reconnecting, while a duplicate-key
// error falls to default and keeps the connection.
bool Database::isConnectionError(Int32 errNo) {
    switch (errNo) {
        case CR_CONNECTION_ERROR:
        case CR_CONN_HOST_ERROR:
        case CR_SERVER_GONE_ERROR:
        case CR_SERVER_LOST:
        case CR_SERVER_LOST_EXTENDED:
        case ER_CONNECTION_KILLED:
        case ER_SERVER_SHUTDOWN:
            return true;
        default:
            return false;
    }
}

const char* Database::getHostname() { return mImpl ? mImpl->getHostname() : ""; }

const char* Database::getUsername() { return mImpl ? mImpl->getUsername() : ""; }

const char* Database::getPassword() { return mImpl ? mImpl->getPassword() : ""; }

const char* Database::getDatabase() { return mImpl ? mImpl->getDatabase() : ""; }

void Database::release() { mImpl.reset(); }

}  // namespace DB
}  // namespace Engine
