#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Net/Client.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/GameListener.h"
#include "support/ScratchDir.h"

// A world server whose game listener (127.0.0.1, ephemeral port) serves one client, bound
// to the player Buyer (level 30, 20 open bag slots), with the test's own pools, catalogue
// and VIP tables (made after the server, so they take the singletons). No interpreter runs.
// Every operation-log entry is recorded.
class ShopWorld : public ::testing::Test {
protected:
    static const Engine::Int32 kPoolSize = 32;

    void SetUp() override;
    void TearDown() override;

    // A tab-separated table in the scratch folder: the header, then the rows.
    std::string writeTable(const std::string& name, const std::string& header,
                           const std::vector<std::string>& rows);
    // The message through the Playing-state dispatch table; false when it was dropped.
    bool handle(const std::string& message);
    bool handle(GameClient& client, const std::string& message);
    // The next message at the client's end, empty when none comes within waitMs.
    std::string receive(int waitMs = kWaitMs);
    // The operation-log entries of a type, in order.
    std::vector<DbLogRecord> logsOf(Engine::Int32 type) const;

    static const int kWaitMs = 5000;
    static const int kQuietMs = 200;

    // The world server first: its components register, then the test's replace them. The
    // listener outlives it.
    GameListener mListener;
    Worldhost mApp;
    ScratchDir mDir;
    ItemTemplateSet mCatalogue;
    ItemSet mItems;
    RoleSet mRoles;
    PlayerSet mPlayers;
    VipManager mVip;
    std::unique_ptr<Engine::Net::Client> mClient;
    GameClient mGameClient;
    Player* mBuyer = nullptr;
    std::vector<DbLogRecord> mLogs;
};
