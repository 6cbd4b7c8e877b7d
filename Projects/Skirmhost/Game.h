#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Public/BattleGameDefine.h"
#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/ICombatGame.h"
#include "Projects/Skirmhost/Map/Vector2.h"
#include "Projects/Skirmhost/Player.h"

class Map;
class BattleSkillObject;

// One battle that the broker placed on this server, living in a slot of the GameSet from the
// start request until the broker confirms its end. Main thread only, under
// Skirmhost::mGameClientsMutex (or inside the broker pump). Times are values of
// BattleGame::Tools::curTime() in ms.
class Game final : public ICombatGame {
public:
    enum Status {
        S_Init = 0,      // built, waiting for the participants to load
        S_Play = 1,      // running
        S_Over = 2,      // ended by gameOver
        S_Finished = 3,  // reported to the broker, waiting to be freed
    };

    // How long the battle waits for every participant to load before it starts anyway.
    static constexpr Engine::Int64 kLoadWaitMs = 60000;
    static constexpr Engine::Int32 kDefaultProtectedTime = 5000;
    static constexpr Engine::Int32 kDefaultReviveTime = 11000;
    // How long a refused cast keeps further refusals from being repeated to the client.
    static constexpr Engine::Int64 kCantCastNotifyMs = 500;
    // A stop farther than this from the server's position walks on to the reported position.
    static constexpr float kStopCorrectionDistance = 1.0f;
    // Messages with variable parts are built in buffers of this size.
    static constexpr size_t kMessageBufferSize = 102400;
    static constexpr size_t kGameInitBufferSize = 1048576;

    Game();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void clear();
    // Builds the battle from a serialized description; false when it cannot be read within
    // `length` bytes.
    [[nodiscard]] bool startup(const char* data, Engine::Int32 length);
    void gameStart();
    void gameOver(Engine::Int32 winCampID);
    // elapsedTime: battle time of this frame, in ms.
    void update(Engine::Int32 elapsedTime);
    void updatePerSecond(Engine::Int64 elapsedTime);
    bool isIdle() const;
    // The frame's walk asks for a battle's memory a few battles before its update, in the
    // order each read needs the one before: the battle's own state, then its participant
    // and actor lists, then the participants, then their current actors.
    void prefetchState() const;
    void prefetchLists() const;
    void prefetchParticipants() const;
    void prefetchCurrentActors() const;
    Engine::Int64 getIdleTime() const { return mGameIdleTime; }

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    Engine::Int32 getGameIndex() const { return mGameIndex; }
    void setGameIndex(Engine::Int32 gameIndex) { mGameIndex = gameIndex; }
    Engine::Int32 getWorldhostID() const { return mWorldhostID; }
    void setWorldhostID(Engine::Int32 id) { mWorldhostID = id; }
    Status getStatus() const { return mStatus; }
    void setStatus(Status status) { mStatus = status; }
    Map* getMap() const override { return mMap; }
    const BattleGame::GameDesc& getGameDesc() const { return mGameDesc; }

    Engine::Int32 addPlayer(Engine::Int32 campID, BattleGame::PlayerDesc& playerDesc,
                            const Vector2& position, Engine::Int64 protectedTime);
    bool removePlayer(Engine::Int32 index, bool sendMessage);
    Engine::Int32 addActor(Engine::Int32 campID, Player* player, BattleGame::RoleDesc& roleDesc);
    void removeActor(Engine::Int32 index);
    Player* getPlayer(Engine::Int32 index);
    Player* getPlayerByUUID(const std::string& uuid);
    Engine::Int32 getPlayerIndex(const std::string& uuid) const;
    Actor* getActor(Engine::Int32 index) override {
        return index >= 0 && static_cast<size_t>(index) < mActorTable.size()
                   ? mActorTable[static_cast<size_t>(index)].get()
                   : nullptr;
    }
    const std::vector<Actor*>& getAllActors() override { return mActors; }
    const std::map<Engine::Int32, Player>& getAllPlayers() const { return mPlayers; }
    bool isPlayerWaitingRevive(const std::string& uuid) const;
    // The game slot a uuid was last added to, -1 when none (process-wide).
    static Engine::Int32 getGameIndexByUUID(const std::string& uuid);

    void actorMoveTo(Actor* actor, const Vector2& curPosition, const Vector2& targetPosition);
    void actorJustMoveTo(Actor* actor, const Vector2& curPosition, const Vector2& targetPosition);
    void actorStopMove(Actor* actor, const Vector2& curPosition) override;
    void addSkillObject(BattleSkillObject* obj) override { mSkillObjects.insert(obj); }
    // The object leaves the battle at the start of its next frame.
    void removeSkillObject(BattleSkillObject* obj) override {
        mSkillObjectsRemoveNextFrame.insert(obj);
    }
    const std::set<BattleSkillObject*>& getSkillObjects() const { return mSkillObjects; }

    void sendDataToAllPlayer(const char* data, Engine::Int32 length);
    void sendDataToPlayer(Engine::Int32 clientID, const char* data, Engine::Int32 length);
    void notifyCreatePlayer(Engine::Int32 playerIndex, const BattleGame::PlayerDesc& desc,
                            const std::vector<Engine::Int32>& clients);
    void notifyRemovePlayer(Engine::Int32 playerIndex);
    void notifySwitchActor(Engine::Int32 playerIndex, Engine::Int32 actorClass);
    void notifyCastSkill(Engine::Int32 playerIndex, Engine::Int32 skillID, const Vector2& position,
                         const Vector2& direction);
    void notifyDamage(Engine::Int32 casterIndex, Engine::Int32 targetIndex, Engine::Int32 skillID,
                      Engine::Int32 curHP, Engine::Int32 damage, bool critical) override;
    void notifyHeal(Engine::Int32 casterIndex, Engine::Int32 targetIndex, Engine::Int32 skillID,
                    Engine::Int32 curHP, Engine::Int32 heal, bool critical) override;
    void notifyDefenseState(Engine::Int32 casterIndex, Engine::Int32 targetIndex,
                            Engine::Int32 state) override;
    void notifyGameData(const std::vector<Engine::Int32>& clients);
    void notifyCooldown(Engine::Int32 playerIndex, Engine::Int32 actorClass, Engine::Int32 skillID,
                        Engine::Int32 cooldownTime) override;
    void notifyNeedRevive(Engine::Int32 playerIndex, Engine::Int64 timeLeft);
    void notifyWHRemovePlayer(Engine::Int32 playerIndex);
    void notifyActorDead(Engine::Int32 casterIndex, Engine::Int32 targetIndex,
                         Engine::Int32 actorClass) override;
    // The frame of the running server program, 0 when there is none.
    Engine::Int64 getCurServerFrame() const override;
    void recordKiller(Engine::Int32 killerPlayerIndex, Engine::Int32 victimPlayerIndex) override;

    // Requests from the broker and from the participants' connections (GameRequests.cpp).
    void playerOnline(const std::string& uuid, Engine::Int32 clientID);
    void playerOffline(const std::string& uuid);
    void playerLoaded(const std::string& uuid);
    void playerMoveTo(const std::string& uuid, const Vector2& curPosition,
                      const Vector2& targetPosition);
    void playerStopMove(const std::string& uuid, const Vector2& curPosition);
    void playerSwitchActor(const std::string& uuid, Engine::Int32 actorClass);
    void playerCastSkill(const std::string& uuid, Engine::Int32 skillID, const Vector2& curPosition,
                         const Vector2& direction);
    bool playerJoinGame(Engine::Int32 campID, const BattleGame::PlayerDesc& playerDesc);
    void playerKick(const std::string& uuid);
    bool playerQuitGame(const std::string& uuid);
    bool playerRevive(const std::string& uuid);
    bool playerAddBuff(const std::string& uuid, Engine::Int32 buffID, Engine::Int32 percent,
                       Engine::Int32 duration);

    // Contest and spawn points (GameContest.cpp).
    Vector2 getCampRefreshPoint(Engine::Int32 campID);
    Vector2 randomRefreshPoint() const;
    void processContest();
    // The contest-status document as it is sent to the world server (ends with a line feed).
    std::string buildStatusDocument();
    void appendStatusDocument(std::string& out);
    Engine::Int32 getCurContestCampID() const { return mCurContestCampID; }
    Engine::Int32 getCurContestProgress() const { return mCurContestProgress; }
    Engine::Int32 getCurOccupationalCampID() const { return mCurOccupationalCampID; }
    Engine::Int32 getMaxContestPoint() const { return mMaxContestPoint; }
    Engine::Int32 getContestPointPerInterval() const { return mContestPointPerInterval; }
    const Vector2& getContestPoint() const { return mContestPoint; }
    float getContestArenaSize() const { return mContestArenaSize; }
    Engine::Int32 getProtectedTime() const { return mProtectedTime; }
    const std::vector<Vector2>& getRefreshPoints() const { return mRefreshPoints; }

private:
    void applyMapSettings();
    // Drops the released objects from the battle and hands them back for reuse.
    void dropRemovedSkillObjects();
    void releaseSkillObjects();
    std::vector<Engine::Int32> connectedClients() const;
    void buildGameInit(std::vector<char>& out) const;

    // What the frame reads of every battle comes first, together (see prefetchState()).
    Status mStatus = S_Init;
    Engine::Int32 mIndex = -1;
    Engine::Int32 mDefaultReviveTime = kDefaultReviveTime;
    Engine::Int64 mGameIdleTime = 0;
    Engine::Int64 mGameWaitTime = 0;
    // The same participants in ascending index, walked every frame.
    std::vector<Player*> mPlayerOrder;
    // Participant index -> participant, null once removed; a battle never reuses an index.
    std::vector<Player*> mPlayerByIndex;
    // Actor index -> actor, null once removed; a battle never reuses an index.
    std::vector<std::unique_ptr<Actor>> mActorTable;
    std::map<Engine::Int32, Player> mPlayers;
    std::map<std::string, Engine::Int64> mWaitingRevive;  // uuid -> deadline
    std::set<BattleSkillObject*> mSkillObjects;           // owned by the skill-object manager
    std::set<BattleSkillObject*> mSkillObjectsRemoveNextFrame;
    std::vector<BattleSkillObject*> mSkillObjectsToUpdate;  // the frame's copy, storage kept
    Engine::ConsoleLogger mLogger;
    Engine::Int32 mWorldhostID = -1;
    Engine::Int32 mGameIndex = -1;
    Engine::Int64 mGameStartTime = 0;
    Map* mMap = nullptr;  // from the map cache, not owned
    BattleGame::GameDesc mGameDesc;
    Engine::Int32 mPlayerIndexCounter = 0;
    std::unordered_map<std::string, Engine::Int32> mPlayersByUUID;  // every message asks it
    Engine::Int32 mActorIndexCounter = 0;
    std::vector<Actor*> mActors;         // the ones in play, in ascending index
    std::vector<Engine::Int32> mSendTo;  // a broadcast's connections
    std::vector<Vector2> mRefreshPoints;
    std::map<Engine::Int32, Vector2> mRefreshPointsByCamp;
    Engine::Int32 mCurRefreshPointIndex = 0;
    Vector2 mContestPoint;
    float mContestArenaSize = 1.0f;
    Engine::Int32 mMaxContestPoint = 0;
    Engine::Int32 mContestPointPerInterval = 0;
    Engine::Int32 mCurContestCampID = -1;
    Engine::Int32 mCurContestProgress = 0;
    Engine::Int32 mCurOccupationalCampID = -1;
    Engine::Int32 mProtectedTime = kDefaultProtectedTime;

    // uuid -> game slot of the battle it was last added to; shared by every battle.
    static std::map<std::string, Engine::Int32> mGameIndexByUUID;
};
