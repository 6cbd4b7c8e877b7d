#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine/Net/Client.h"
#include "Projects/Worldhost/Character/RoleTemplateSet.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/GameListener.h"
#include "support/Bytes.h"
#include "support/CharacterWorld.h"

// The world server comes first: its own components register as singletons, and the test's
// pools and tables, made after it, take their place. The listener outlives it.
class OnlineWorldServer {
protected:
    GameListener mListener;
    Worldhost mApp;
};

// The character model beside a world server whose game listener (127.0.0.1, ephemeral port)
// has one client connected; mGameClient is that connection's record, bound to no player
// until bindPlayer. Role templates are written into the scratch folder by writeRoleTemplates.
class OnlineWorld : public OnlineWorldServer, public CharacterWorld {
protected:
    static const int kWaitMs = 5000;
    // How long a test listens before it takes silence for no reply.
    static const int kQuietMs = 200;

    void SetUp() override;
    void TearDown() override;

    // Binds the test's connection to the player (client and player record).
    void bindPlayer(Player* player);
    // Template rows "id job level" with every attribute at level * 10, for the levels of
    // each job; loads them into mTemplates.
    void writeRoleTemplates(const std::vector<std::vector<Engine::Int32>>& levelsByJob);

    // The next message, empty when none comes within waitMs.
    std::string receive(int waitMs = kWaitMs);
    // Every message that arrives until none has come for kQuietMs.
    std::vector<std::string> receiveAll();
    // Runs the Playing-state handler of the message's id for mGameClient.
    void dispatch(const std::string& message);

    // The 11-byte modified-attribute notice.
    static std::string notice(Engine::Int32 type, Engine::Int32 value, Engine::Int32 absValue);

    RoleTemplateSet mTemplates;
    std::unique_ptr<Engine::Net::Client> mClient;
    GameClient mGameClient;
};
