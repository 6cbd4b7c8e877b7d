#pragma once

#include <map>
#include <string>

#include "Engine/Types.h"
#include "Projects/Public/BattleGameDefine.h"
#include "Projects/Skirmhost/Map/Vector2.h"

class Game;

// One participant of one battle: an account character with its heroes (one Actor each), of
// which one, the current actor, is in play. Held by value in its Game. Main thread only.
class Player {
public:
    Player() = default;

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    const std::string& getUUID() const { return mUUID; }
    void setUUID(const std::string& uuid) { mUUID = uuid; }
    const std::string& getName() const { return mName; }
    void setName(const std::string& name) { mName = name; }
    const std::string& getGuildName() const { return mGuildName; }
    void setGuildName(const std::string& name) { mGuildName = name; }
    void setGame(Game* game) { mGame = game; }
    BattleGame::PlayerDesc* getDesc() const { return mDesc; }
    void setDesc(BattleGame::PlayerDesc* desc) { mDesc = desc; }
    Engine::Int32 getClientID() const { return mClientID; }
    void setClientID(Engine::Int32 clientID) { mClientID = clientID; }
    Engine::Int32 getCampID() const { return mCampID; }
    void setCampID(Engine::Int32 campID) { mCampID = campID; }
    bool isLoaded() const { return mLoaded; }
    void setLoaded(bool loaded) { mLoaded = loaded; }
    const std::string& getKillerName() const { return mKillerName; }
    void setKillerName(const std::string& name) { mKillerName = name; }
    const std::string& getKillerGuildName() const { return mKillerGuildName; }
    void setKillerGuildName(const std::string& name) { mKillerGuildName = name; }
    const Vector2& getPosition() const { return mPosition; }
    void setPosition(const Vector2& position) { mPosition = position; }
    // Actor index of the current actor, -1 when none.
    Engine::Int32 getCurActor() const { return mCurActorIndex; }
    // Actor class -> actor index.
    const std::map<Engine::Int32, Engine::Int32>& getAllActors() const { return mActors; }

    void processOnline() {}
    void processOffline() { mLoaded = false; }
    void addActor(Engine::Int32 actorClass, Engine::Int32 actorIndex) {
        mActors[actorClass] = actorIndex;
    }
    // Makes the living hero of that class current; false (nothing changed) when there is none.
    bool switchToActor(Engine::Int32 actorClass);
    // Makes the living hero of lowest class current, or leaves none.
    void switchToValidActor();
    bool isAllActorDead() const;
    // Once per frame while the battle plays: only the current actor advances.
    void update(Engine::Int32 elapseTime);
    void updatePerSecond();
    // Asks for the fields every frame reads, ahead of the frame's walk.
    void prefetch() const {
        __builtin_prefetch(&mIndex);
        __builtin_prefetch(&mLoaded);
    }

private:
    // What the frame reads of every participant comes first, together (see prefetch()).
    Engine::Int32 mIndex = -1;
    Engine::Int32 mCurActorIndex = -1;
    Game* mGame = nullptr;
    Vector2 mPosition;
    bool mLoaded = false;
    Engine::Int32 mClientID = -1;
    Engine::Int32 mCampID = -1;
    BattleGame::PlayerDesc* mDesc = nullptr;  // inside the battle's description, not owned
    std::string mUUID;
    std::string mName;
    std::string mGuildName;
    std::map<Engine::Int32, Engine::Int32> mActors;
    std::string mKillerName;
    std::string mKillerGuildName;
};
