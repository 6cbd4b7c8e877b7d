/*
 * Builds battle descriptions from short arguments, turns them into the bytes that a battle starts
 * from, and stands in for the outbox to keep what the battle sends. A test nests role, player and
 * game, passes the result through bytes to Game::startup, and later looks up the recorded messages
 * by client and id. The small readers at the end pull numbers out of those messages. The recorder
 * replaces the process-wide outbox, so it has to exist before the first message is sent.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Projects/Public/BattleGameDefine.h"
#include "Projects/Skirmhost/BattleOutbox.h"

// Building blocks of the battle tests: descriptions as the world server writes them, and an
// outbox that records what a battle sends instead of sending it.

namespace kit {

// Current HP goes into its own field, while the maximum is battle attribute 0. The two are
// independent: role(1, 10) is a hero with 10 of 1000 HP.
inline BattleGame::RoleDesc role(int actorClass, int hp, int maxHP = 1000, int weapon = 0,
                                 int equipSet = 0) {
    BattleGame::RoleDesc r;
    r.mClass = actorClass;
    r.mCurHP = hp;
    r.mWeaponID = weapon;
    r.mEquipSetID = equipSet;
    r.mBattleAttributes[0] = maxHP;
    return r;
}

// The camp given here must match the camp list that game puts the participant in, as neither
// function checks it. A participant without a class 1 hero has to pass curClass.
inline BattleGame::PlayerDesc player(const std::string& uuid, int camp,
                                     std::vector<BattleGame::RoleDesc> roles, int curClass = 1) {
    BattleGame::PlayerDesc p;
    p.mUUID = uuid;
    p.mName = "name-" + uuid;
    p.mGuildName = "guild-" + uuid;
    p.mCampID = camp;
    p.mCurActorClass = curClass;
    p.mRoles = std::move(roles);
    return p;
}

// Camps in the given order, keyed 0, 1, ... as a writer keys them.
inline BattleGame::GameDesc game(int mapID, int initCamp,
                                 std::vector<std::vector<BattleGame::PlayerDesc>> camps) {
    BattleGame::GameDesc g;
    g.mMapID = mapID;
    g.mInitCampID = initCamp;
    for (size_t i = 0; i < camps.size(); ++i) {
        BattleGame::CampDesc& camp = g.mCamps[static_cast<int>(i)];
        camp.mCampID = static_cast<int>(i);
        // Keyed by UUID: a second participant with the same UUID in one camp replaces the first.
        for (const BattleGame::PlayerDesc& p : camps[i]) camp.mPlayers[p.mUUID] = p;
    }
    return g;
}

inline std::string bytes(const BattleGame::GameDesc& g) {
    std::vector<char> buffer(65536);
    Engine::Int32 offset = 0;
    // Writes at most 65536 bytes and moves offset to the end of what was written. A failure is
    // reported without stopping the test, because ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(BattleGame::serializeGame(g, buffer.data(), 65536, offset));
    return std::string(buffer.data(), static_cast<size_t>(offset));
}

inline std::string bytes(const BattleGame::PlayerDesc& p) {
    std::vector<char> buffer(65536);
    Engine::Int32 offset = 0;
    EXPECT_TRUE(BattleGame::serializePlayer(p, buffer.data(), 65536, offset));
    return std::string(buffer.data(), static_cast<size_t>(offset));
}

// Records every message; registers itself as the process's outbox while it lives.
class RecordingOutbox : public BattleOutbox {
public:
    RecordingOutbox() {
        // The outbox found here comes back in the destructor, so nested recorders must go in the
        // reverse order of their creation.
        mPrevious = BattleOutbox::getInstance();
        BattleOutbox::setInstance(this);
    }
    ~RecordingOutbox() override { BattleOutbox::setInstance(mPrevious); }

    bool sendDataToClient(Engine::Int32 clientID, const char* data, Engine::Int32 length) override {
        // The bytes are copied, so the sender may reuse its buffer. Success is reported for any
        // client id, connected or not.
        toClients.emplace_back(clientID, std::string(data, static_cast<size_t>(length)));
        return true;
    }
    bool sendDataToManager(const char* data, Engine::Int32 length) override {
        toManager.emplace_back(data, static_cast<size_t>(length));
        return true;
    }
    bool sendDataForSync(Engine::Int32 worldhostID, Engine::Int32 gameIndex, const char* data,
                         Engine::Int32 length) override {
        // World 7 with game 42 is kept under 7042. The key stays unambiguous while game indexes
        // are below 1000.
        syncs.emplace_back(worldhostID * 1000 + gameIndex, std::string(data, length));
        return true;
    }
    void shutdownClient(Engine::Int32 clientID) override { closed.push_back(clientID); }
    Engine::UInt64 getCurServerFrame() const override { return frame; }

    // Message ids sent to one client, in order.
    std::vector<int> idsTo(Engine::Int32 clientID) const {
        std::vector<int> ids;
        for (const auto& m : toClients) {
            // The first byte is the message id. The cast keeps ids above 127 positive where char
            // is signed.
            if (m.first == clientID) ids.push_back(static_cast<unsigned char>(m.second[0]));
        }
        return ids;
    }
    std::vector<std::string> messagesTo(Engine::Int32 clientID, int id) const {
        std::vector<std::string> out;
        for (const auto& m : toClients) {
            if (m.first == clientID && static_cast<unsigned char>(m.second[0]) == id) {
                out.push_back(m.second);
            }
        }
        return out;
    }
    std::vector<std::string> managerMessages(int id) const {
        std::vector<std::string> out;
        for (const std::string& m : toManager) {
            if (static_cast<unsigned char>(m[0]) == id) out.push_back(m);
        }
        return out;
    }
    // Forgets the recorded traffic but leaves frame and the registration as they are.
    void reset() {
        toClients.clear();
        toManager.clear();
        syncs.clear();
        closed.clear();
    }

    std::vector<std::pair<Engine::Int32, std::string>> toClients;
    std::vector<std::string> toManager;
    std::vector<std::pair<Engine::Int32, std::string>> syncs;  // (world * 1000 + game, doc)
    std::vector<Engine::Int32> closed;
    Engine::UInt64 frame = 0;  // the frame the recorder reports as running

private:
    BattleOutbox* mPrevious = nullptr;
};

// Copies four bytes in the machine's own order, since a field behind a one-byte id is not aligned.
// The caller must make sure that offset + 4 does not pass the end of the string.
inline Engine::Int32 i32At(const std::string& s, size_t offset) {
    Engine::Int32 v = 0;
    std::memcpy(&v, s.data() + offset, 4);
    return v;
}

inline float f32At(const std::string& s, size_t offset) {
    float v = 0;
    std::memcpy(&v, s.data() + offset, 4);
    return v;
}

}  // namespace kit
