#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Include/MultiList.h"
#include "Projects/Public/Error.h"

// One two-seat room: its creator holds the first seat, another player may take the second.
// In use while mIndex equals its place in the pool; a seat is free while its uuid is empty.
class Room {
public:
    Room() { clear(); }

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    const char* getCreatorUUID() const { return mCreatorUUID; }
    void setCreatorUUID(const char* uuid) { copy(mCreatorUUID, uuid); }
    const char* getCreatorName() const { return mCreatorName; }
    void setCreatorName(const char* name) { copy(mCreatorName, name); }
    const char* getOtherUUID() const { return mOtherUUID; }
    void setOtherUUID(const char* uuid) { copy(mOtherUUID, uuid); }
    const char* getOtherName() const { return mOtherName; }
    void setOtherName(const char* name) { copy(mOtherName, name); }
    // Frees the room: index -1, all texts empty.
    void clear();

private:
    // Copies at most 63 bytes and terminates.
    static void copy(char (&field)[64], const char* text);

    Engine::Int32 mIndex;
    char mCreatorUUID[64];
    char mCreatorName[64];
    char mOtherUUID[64];
    char mOtherName[64];
};

// The pool of two-seat rooms in which two players' clients synchronise a fight through the
// world server: create, list, join, leave, start and release. Main thread only.
class RoomMgr {
public:
    RoomMgr();
    ~RoomMgr();
    RoomMgr(const RoomMgr&) = delete;
    RoomMgr& operator=(const RoomMgr&) = delete;

    // The component while it exists, else null.
    static RoomMgr* getInstance();

    // Makes count rooms; false when it cannot.
    [[nodiscard]] bool initRooms(Engine::Int32 count);
    // Frees the pool and forgets every room.
    void clearRooms();

    // A new room for its creator: its index, or -1 when no room is free or the creator's own
    // room is still in use.
    Engine::Int32 createRoom(const char* uuid);
    Error joinRoom(Engine::Int32 roomIndex, const char* uuid);
    Error leaveRoom(Engine::Int32 roomIndex, const char* uuid);
    Error startSyn(Engine::Int32 roomIndex);
    Error endSyn(Engine::Int32 roomIndex);
    void removeRoom(Engine::Int32 roomIndex);
    // The room in use at the index, or null.
    Room* getRoom(Engine::Int32 roomIndex);
    // Open rooms: index -> 0 while the second seat is free, 1 when full.
    const std::map<Engine::Int32, Engine::Int32>& getActiveRooms() const { return mActiveRooms; }

    // Test seam: whether a player of the uuid is in memory (by default the player set).
    void setLoadedCheck(std::function<bool(const char*)> check) { mIsLoaded = std::move(check); }

private:
    bool isValid(Engine::Int32 roomIndex) const;
    bool inUse(Engine::Int32 roomIndex) const;
    bool isLoaded(const char* uuid) const;

    static RoomMgr* mInstance;

    std::unique_ptr<Room[]> mRooms;
    Engine::Int32 mMaxRooms = 0;
    std::unique_ptr<Engine::MultiList<int>> mRoomsIndex;
    Engine::ConsoleLogger mLogger;
    std::map<Engine::Int32, Engine::Int32> mActiveRooms;
    std::map<Engine::Int32, Engine::Int32> mFightRooms;
    std::map<std::string, Engine::Int32> mRoomByUUID;
    std::function<bool(const char*)> mIsLoaded;
};
