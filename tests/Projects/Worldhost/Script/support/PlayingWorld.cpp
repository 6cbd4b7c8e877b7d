/*
 * Builds a running world with one real client connection for a test, and takes it down again.
 * SetUp starts the scripts, the server object with its probe, the pools and a network listener,
 * then connects a client end and finds the slot it was given. A test then adds a player and binds
 * that slot to it. TearDown goes from the client end back to the scripts.
 */
#include "support/PlayingWorld.h"

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/ProtocolData.h"

namespace {

// Sizes of the game-client listener.
constexpr Engine::Int32 kMaxPackSize = 204800;
constexpr Engine::Int32 kMaxSendSize = 102400;
constexpr Engine::Int32 kMaxRecvSize = 10240;
// No keep-alive round within a test.
constexpr Engine::UInt64 kPingTime = 600000;

}  // namespace

void PlayingWorld::SetUp() {
    ASSERT_TRUE(startScripts(sampleScriptRoot()));
    ASSERT_TRUE(PythonEngine::initPyObjs());
    mApp = std::make_unique<Worldhost>();
    mProbe = std::make_unique<WorldhostProbe>(*mApp);
    configure();
    mApp->setFrameClock(&mClock);
    mClock.mNow = kStart;
    mProbe->setStartTime(kStart);
    mProbe->setMaxClients(kPoolSize);
    mProbe->setPingTime(kPingTime);
    ASSERT_TRUE(mProbe->clients().startup(kPoolSize));
    ASSERT_TRUE(initPools());

    std::unique_ptr<Engine::Net::Server> server(
        new Engine::Net::Server(kPoolSize, kMaxPackSize, kMaxSendSize, kMaxRecvSize, false, true));
    server->setCallback(mApp.get(), &Worldhost::netCallback);
    // Port 0 lets the system pick a free port, so the real number can be read only after the
    // start.
    ASSERT_TRUE(server->startService(0));
    mPort = server->getListenPort();
    mProbe->setServer(std::move(server));
    mProbe->setRunning(true);

    mEnd = std::make_unique<ClientEnd>();
    ASSERT_TRUE(mEnd->connect(mPort));
    const S2CPing greeting{S2C_Ping, kProtocolVersion};
    // The callback keeps draining the server's side while the client end waits, so both advance
    // within the test. The greeting has to match byte for byte.
    ASSERT_EQ(mEnd->receiveRunning([&] { mProbe->drainClients(); }),
              std::string(reinterpret_cast<const char*>(&greeting), sizeof(greeting)));
    // The slot number is not known here. With a single client connected, its slot is the first one
    // with a client ID of 0 or more.
    for (Engine::Int32 index = 0; index < kPoolSize && mSlot == nullptr; ++index) {
        GameClient* slot = mProbe->clients().getClient(index);
        if (slot != nullptr && slot->getClientID() >= 0) mSlot = slot;
    }
    ASSERT_NE(mSlot, nullptr);
    setDbLogObserver([this](const DbLogRecord& record) { mLogs.push_back(record); });
}

void PlayingWorld::TearDown() {
    // The observer captures this fixture, so it is detached before anything else goes.
    setDbLogObserver({});
    mEnd.reset();
    // The probe is null when SetUp failed early, since TearDown runs in that case too.
    if (mProbe) mProbe->setRunning(false);
    mProbe.reset();
    mApp.reset();
    ScriptFixture::TearDown();
}

bool PlayingWorld::initPools() {
    return PlayerSet::getInstance()->initPlayers(kPoolSize) &&
           RoleSet::getInstance()->initRoles(kPoolSize) &&
           ItemSet::getInstance()->initItems(mItemPoolSize);
}

// The uuid and account are derived from the name, so each player of a test needs a name of its
// own: the pool refuses a repeated one.
Player* PlayingWorld::addPlayer(const char* name) {
    PlayerSet* players = PlayerSet::getInstance();
    const std::string uuid = std::string("uuid-") + name;
    const std::string account = std::string("account-") + name;
    Player* player =
        players->getPlayer(players->addBlankPlayer(1, uuid.c_str(), account.c_str(), name));
    EXPECT_NE(player, nullptr) << name;
    return player;
}

void PlayingWorld::bindClient(Player* player) {
    ASSERT_NE(player, nullptr);
    // The link is kept on both sides: the slot stores the player's index and uuid, and the player
    // stores the slot's client ID.
    mSlot->setPlayerIndex(player->getIndex());
    mSlot->setPlayerUUID(player->getUUID());
    mSlot->setStatus(GameClient::S_Playing);
    player->setClientID(mSlot->getClientID());
}
