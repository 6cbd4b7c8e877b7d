/*
 * Brings up a world server with one connected client and a ready buyer, and lets shop tests push
 * messages in and read replies and log entries back. SetUp fills the pools, starts the listener,
 * connects the client and then ties that connection number to both the player and the game client.
 * Messages enter through handle, replies come back over the socket through receive, and log
 * records gather in mLogs by way of an observer.
 */
#include "ShopWorld.h"

#include "Projects/Worldhost/support/WorldhostProbe.h"

namespace {

constexpr Engine::Int32 kMaxPackSize = 204800;
constexpr Engine::Int32 kMaxSendSize = 102400;
constexpr Engine::Int32 kMaxRecvSize = 10240;
constexpr Engine::Int32 kClientBufferSize = 1024 * 1024;
constexpr Engine::Int32 kOpenSlots = 20;

}  // namespace

void ShopWorld::SetUp() {
    // The observer holds this, so TearDown has to clear it before the fixture is gone.
    setDbLogObserver([this](const DbLogRecord& record) { mLogs.push_back(record); });
    ASSERT_TRUE(mItems.initItems(kPoolSize));
    ASSERT_TRUE(mRoles.initRoles(kPoolSize));
    ASSERT_TRUE(mPlayers.initPlayers(kPoolSize));

    WorldhostProbe probe(mApp);
    ASSERT_TRUE(mListener.start(probe, 2, kMaxPackSize, kMaxSendSize, kMaxRecvSize));
    mClient.reset(new Engine::Net::Client(kClientBufferSize, kClientBufferSize, true));
    const Engine::Int32 connection = mListener.connect(*mClient, kWaitMs);
    ASSERT_NE(-1, connection);

    mBuyer = mPlayers.getPlayer(mPlayers.addBlankPlayer(1, "buyer-uuid", "buyer-account", "Buyer"));
    ASSERT_NE(nullptr, mBuyer);
    mBuyer->setLevel(30);
    for (Engine::Int32 slot = 0; slot < kOpenSlots; ++slot) mBuyer->setBagLocked(slot, false);
    mBuyer->setClientID(connection);
    mGameClient.setClientID(connection);
    mGameClient.setPlayerIndex(mBuyer->getIndex());
}

void ShopWorld::TearDown() {
    mApp.onShutdown();
    // Cleared after onShutdown, so that records logged while the server shuts down still reach
    // mLogs.
    setDbLogObserver(nullptr);
}

std::string ShopWorld::writeTable(const std::string& name, const std::string& header,
                                  const std::vector<std::string>& rows) {
    std::string text = header + "\n";
    for (const std::string& row : rows) text += row + "\n";
    return mDir.write(name, text);
}

bool ShopWorld::handle(const std::string& message) { return handle(mGameClient, message); }

bool ShopWorld::handle(GameClient& client, const std::string& message) {
    return WorldhostProbe(mApp).handle(&client, message.data(), static_cast<int>(message.size()));
}

std::string ShopWorld::receive(int waitMs) { return GameListener::receive(*mClient, waitMs); }

std::vector<DbLogRecord> ShopWorld::logsOf(Engine::Int32 type) const {
    std::vector<DbLogRecord> found;
    for (const DbLogRecord& record : mLogs) {
        if (record.mType == type) found.push_back(record);
    }
    return found;
}
