#include "Projects/Worldhost/Scenes/RoomMgr.h"

RoomMgr* RoomMgr::mInstance = nullptr;

RoomMgr::RoomMgr() { mInstance = this; }

RoomMgr::~RoomMgr() {
    if (mInstance == this) mInstance = nullptr;
}

RoomMgr* RoomMgr::getInstance() { return mInstance; }

bool RoomMgr::initRooms(Engine::Int32 count) {
    if (count <= 0) return false;
    mRoomCount = count;
    return true;
}
