/*
 * Manages a fixed pool in which mRoomsIndex hands out places and mRooms holds the data at the same
 * index. initRooms has to come first, since createRoom fails without a pool. A new room is listed
 * in mActiveRooms until startSyn moves it to mFightRooms, and removeRoom takes it out of both and
 * returns its index. mRoomByUUID records creators only, which is how leaveRoom tells a creator,
 * whose leaving ends the room, from other players.
 */
#include "Projects/Worldhost/Scenes/RoomMgr.h"

#include <cstring>
#include <new>

#include "Projects/Worldhost/Character/PlayerSet.h"

void Room::clear() {
    mIndex = -1;
    mCreatorUUID[0] = '\0';
    mCreatorName[0] = '\0';
    mOtherUUID[0] = '\0';
    mOtherName[0] = '\0';
}

void Room::copy(char (&field)[64], const char* text) {
    if (text == nullptr) text = "";
    const size_t length = strnlen(text, sizeof(field) - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

RoomMgr* RoomMgr::mInstance = nullptr;

RoomMgr::RoomMgr() : mLogger("RoomMgr") { mInstance = this; }

RoomMgr::~RoomMgr() {
    clearRooms();
    if (mInstance == this) mInstance = nullptr;
}

RoomMgr* RoomMgr::getInstance() { return mInstance; }

bool RoomMgr::initRooms(Engine::Int32 count) {
    if (count <= 0) return false;
    clearRooms();
    // With nothrow a failed allocation gives a null pointer, which the test below turns into a
    // plain false with both halves of the pool dropped.
    mRooms.reset(new (std::nothrow) Room[static_cast<size_t>(count)]);
    mRoomsIndex.reset(new (std::nothrow) Engine::MultiList<int>(count, 1));
    if (!mRooms || !mRoomsIndex) {
        clearRooms();
        return false;
    }
    mMaxRooms = count;
    return true;
}

void RoomMgr::clearRooms() {
    mMaxRooms = 0;
    mRooms.reset();
    mRoomsIndex.reset();
    mActiveRooms.clear();
    mFightRooms.clear();
    mRoomByUUID.clear();
}

bool RoomMgr::isValid(Engine::Int32 roomIndex) const {
    return mRooms && roomIndex >= 0 && roomIndex < mMaxRooms;
}

bool RoomMgr::inUse(Engine::Int32 roomIndex) const {
    // A cleared room has index -1, so it can never match its own place.
    return isValid(roomIndex) && mRooms[roomIndex].getIndex() == roomIndex;
}

bool RoomMgr::isLoaded(const char* uuid) const {
    if (mIsLoaded) return mIsLoaded(uuid);
    PlayerSet* players = PlayerSet::getInstance();
    return players != nullptr && players->getPlayerByUUID(uuid) != nullptr;
}

Room* RoomMgr::getRoom(Engine::Int32 roomIndex) {
    return inUse(roomIndex) ? &mRooms[roomIndex] : nullptr;
}

Engine::Int32 RoomMgr::createRoom(const char* uuid) {
    if (!mRooms || !mRoomsIndex || uuid == nullptr) return -1;
    // A creator whose room is still in use cannot strand it by opening another.
    auto owned = mRoomByUUID.find(uuid);
    if (owned != mRoomByUUID.end() && inUse(owned->second)) return -1;
    const Engine::Int32 index = mRoomsIndex->create(0, false);
    // An index outside the pool is taken to mean that no room is free.
    if (!isValid(index)) return -1;
    Room& room = mRooms[index];
    room.clear();
    room.setIndex(index);
    room.setCreatorUUID(uuid);
    mActiveRooms[index] = 0;
    // The key is the room's stored copy of the uuid, the same text removeRoom looks up later.
    mRoomByUUID[room.getCreatorUUID()] = index;
    return index;
}

Error RoomMgr::joinRoom(Engine::Int32 roomIndex, const char* uuid) {
    if (uuid == nullptr) return Err_Unknown;
    // Someone who still owns a room cannot join one, his own included.
    if (mRoomByUUID.count(uuid) > 0) return Err_Cannot;
    if (!isValid(roomIndex)) return Err_Unknown;
    // A room whose fight has started is still in use but no longer listed as active, so it too
    // answers Err_NotExist.
    if (!inUse(roomIndex) || mActiveRooms.count(roomIndex) == 0) return Err_NotExist;
    Room& room = mRooms[roomIndex];
    if (room.getOtherUUID()[0] != '\0') return Err_NotEnouthSpace;
    room.setOtherUUID(uuid);
    mActiveRooms[roomIndex] = 1;
    return Err_Ok;
}

Error RoomMgr::leaveRoom(Engine::Int32 roomIndex, const char* uuid) {
    if (!inUse(roomIndex) || uuid == nullptr) return Err_Unknown;
    auto owned = mRoomByUUID.find(uuid);
    if (owned != mRoomByUUID.end()) {
        if (owned->second != roomIndex) return Err_Unknown;
        removeRoom(roomIndex);
        return Err_Ok;
    }
    Room& room = mRooms[roomIndex];
    // With both players in memory the room opens again with its second seat free, even out of a
    // running fight: it goes from mFightRooms back to mActiveRooms. Otherwise the whole room is
    // released.
    if (isLoaded(room.getCreatorUUID()) && isLoaded(uuid)) {
        room.setOtherUUID("");
        room.setOtherName("");
        mFightRooms.erase(roomIndex);
        mActiveRooms[roomIndex] = 0;
        return Err_Ok;
    }
    removeRoom(roomIndex);
    return Err_Unknown;
}

Error RoomMgr::startSyn(Engine::Int32 roomIndex) {
    if (!inUse(roomIndex)) return Err_Unknown;
    const Room& room = mRooms[roomIndex];
    auto active = mActiveRooms.find(roomIndex);
    // Both seats must be taken. A second start finds the room gone from mActiveRooms and gets
    // Err_Cannot.
    if (active == mActiveRooms.end() || active->second != 1 || room.getCreatorUUID()[0] == '\0' ||
        room.getOtherUUID()[0] == '\0') {
        return Err_Cannot;
    }
    mActiveRooms.erase(active);
    mFightRooms[roomIndex] = 0;
    return Err_Ok;
}

Error RoomMgr::endSyn(Engine::Int32 roomIndex) {
    // Ending a room that is already released counts as success, so both clients may report the
    // end.
    if (!inUse(roomIndex)) return Err_Ok;
    mFightRooms.erase(roomIndex);
    removeRoom(roomIndex);
    return Err_Ok;
}

void RoomMgr::removeRoom(Engine::Int32 roomIndex) {
    if (!inUse(roomIndex)) return;
    Room& room = mRooms[roomIndex];
    mActiveRooms.erase(roomIndex);
    mFightRooms.erase(roomIndex);
    // The creator's uuid has to be read before clear empties it. The index is compared so that an
    // entry pointing to another room survives.
    auto owned = mRoomByUUID.find(room.getCreatorUUID());
    if (owned != mRoomByUUID.end() && owned->second == roomIndex) mRoomByUUID.erase(owned);
    room.clear();
    mRoomsIndex->remove(roomIndex);
}
