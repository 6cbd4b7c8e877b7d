#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Projects/Worldhost/Scenes/RoomMgr.h"

namespace {

// A pool of ten rooms whose players are "in memory" unless listed as purged.
struct Rooms {
    RoomMgr mgr;
    std::set<std::string> purged;
    Rooms() {
        EXPECT_TRUE(mgr.initRooms(10));
        mgr.setLoadedCheck([this](const char* uuid) { return purged.count(uuid) == 0; });
    }
    Engine::Int32 state(Engine::Int32 index) const {
        auto it = mgr.getActiveRooms().find(index);
        return it == mgr.getActiveRooms().end() ? -1 : it->second;
    }
};

TEST(RoomMgr, SeatsStartsAndLeavesFollowTheRoomRules) {
    Rooms r;
    RoomMgr& m = r.mgr;
    EXPECT_EQ(&m, RoomMgr::getInstance());
    ASSERT_EQ(0, m.createRoom("A"));
    struct Step {
        const char* what;
        Error got;
        Error want;
    };
    const Step steps[] = {
        {"B joins A's room", m.joinRoom(0, "B"), Err_Ok},
        {"C finds it full", m.joinRoom(0, "C"), Err_NotEnouthSpace},
        {"A owns a room", m.joinRoom(5, "A"), Err_Cannot},
        {"index -1", m.joinRoom(-1, "X"), Err_Unknown},
        {"index 10", m.joinRoom(10, "X"), Err_Unknown},
        {"free room 5", m.joinRoom(5, "X"), Err_NotExist},
        {"free room start", m.startSyn(5), Err_Unknown},
        {"start the full room", m.startSyn(0), Err_Ok},
        {"join a started room", m.joinRoom(0, "D"), Err_NotExist},
        {"end of a free room", m.endSyn(7), Err_Ok},
    };
    for (const Step& s : steps) EXPECT_EQ(s.want, s.got) << s.what;
    EXPECT_EQ(-1, r.state(0)) << "a started room is not listed";

    // B leaves the started room while both are on the server: open again, seat free.
    EXPECT_EQ(Err_Ok, m.leaveRoom(0, "B"));
    EXPECT_EQ(0, r.state(0));
    EXPECT_STREQ("", m.getRoom(0)->getOtherUUID());
    EXPECT_EQ(Err_Cannot, m.startSyn(0)) << "second seat free";
    EXPECT_EQ(Err_Ok, m.joinRoom(0, "D"));
    EXPECT_EQ(1, r.state(0));

    // D leaves after A was purged: the room closes and D is told Err_Unknown.
    r.purged.insert("A");
    EXPECT_EQ(Err_Unknown, m.leaveRoom(0, "D"));
    EXPECT_EQ(nullptr, m.getRoom(0));
    EXPECT_TRUE(m.getActiveRooms().empty());
}

TEST(RoomMgr, TheEleventhRoomWaitsForAReleasedOne) {
    Rooms r;
    RoomMgr& m = r.mgr;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(i, m.createRoom(("P" + std::to_string(i)).c_str()));
    EXPECT_EQ(-1, m.createRoom("late"));
    // Leaving a room one does not own while owning another changes nothing.
    EXPECT_EQ(Err_Unknown, m.leaveRoom(4, "P3"));
    ASSERT_NE(nullptr, m.getRoom(4));
    EXPECT_EQ(Err_Ok, m.leaveRoom(3, "P3"));
    EXPECT_EQ(nullptr, m.getRoom(3));
    EXPECT_EQ(3, m.createRoom("late"));
}

TEST(RoomMgr, ACreatorWhoseRoomIsInUseGetsNoSecondRoom) {
    Rooms r;
    RoomMgr& m = r.mgr;
    ASSERT_EQ(0, m.createRoom("A"));
    EXPECT_EQ(-1, m.createRoom("A"));
    EXPECT_EQ(1u, m.getActiveRooms().size());
    // Once released, the creator may open a new one.
    ASSERT_EQ(Err_Ok, m.leaveRoom(0, "A"));
    EXPECT_EQ(0, m.createRoom("A"));
    // A started room that ends is free again, with its creator.
    ASSERT_EQ(Err_Ok, m.joinRoom(0, "B"));
    ASSERT_EQ(Err_Ok, m.startSyn(0));
    EXPECT_EQ(Err_Ok, m.endSyn(0));
    EXPECT_EQ(nullptr, m.getRoom(0));
    EXPECT_EQ(0, m.createRoom("A"));
}

}  // namespace
