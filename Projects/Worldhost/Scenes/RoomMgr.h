#pragma once

#include "Engine/Types.h"

// The room pool of two-player rooms. Main thread only.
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

private:
    static RoomMgr* mInstance;

    Engine::Int32 mRoomCount = 0;
};
