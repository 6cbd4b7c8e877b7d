#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/ScriptFixture.h"

// A world server on the sample scripts whose game listener (127.0.0.1, ephemeral port) serves
// one game client, connected and greeted; the test makes its players and binds the client to
// one of them. Player, role and client pools hold kPoolSize, the item pool four times as
// many (unless initPools makes others). The operation logs written meanwhile are kept in
// mLogs; replies are read at the client's end as a client reads them.
class PlayingWorld : public ScriptFixture {
protected:
    static constexpr Engine::UInt64 kStart = 1000000;

    void SetUp() override;
    void TearDown() override;

    // Steps of SetUp a test world may change: configure runs as soon as the world and its
    // probe exist (before the clocks and sizes are set; it may set mItemPoolSize), initPools
    // makes the object pools.
    virtual void configure() {}
    virtual bool initPools();

    // A blank player in memory (uuid-<name>, account-<name>, server 1): his bag slots stay
    // locked until the test opens them.
    Player* addPlayer(const char* name);
    // Binds the client to the player in the Playing state.
    void bindClient(Player* player);

    FakeClock mClock;
    std::unique_ptr<Worldhost> mApp;
    std::unique_ptr<WorldhostProbe> mProbe;
    std::unique_ptr<ClientEnd> mEnd;
    GameClient* mSlot = nullptr;
    Engine::UInt16 mPort = 0;
    std::vector<DbLogRecord> mLogs;
    Engine::Int32 mItemPoolSize = 4 * kPoolSize;
};
